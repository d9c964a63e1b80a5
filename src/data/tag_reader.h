// A small tag-by-tag reader for the delivery XML files. It keeps a stack of open elements to
// notice structural breaks and hands out the text between two tags with the predefined
// entities resolved. The text it reads is UTF-8 (decoded from the file's encoding first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "data/load_problem.h"
#include "data/xml_outline.h"

namespace velview {

// How a delivery XML file is encoded, told from its byte-order mark and declaration.
enum class XmlEncoding { ShiftJis, Utf8 };
// A byte-order mark means UTF-8; so does a declaration naming utf-8 (in either quotes) or
// naming no encoding. A file that does not start with "<?xml" is Shift_JIS.
XmlEncoding DetectXmlEncoding(std::string_view bytes);

// The document text in UTF-8, and where its bytes could not be decoded.
struct DecodedXml {
    std::string text;
    XmlEncoding encoding = XmlEncoding::ShiftJis;
    std::vector<LoadProblem> problems;  // kind Encoding, with the line (no file name yet)
};
DecodedXml DecodeXmlBytes(std::string_view bytes);
// Reads and decodes a delivery XML file piece by piece, so that the raw bytes are never held
// whole besides the text. Throws IoError as ReadRegularFile does.
DecodedXml ReadXmlFile(const std::filesystem::path& file, std::uint64_t maxBytes);

// Replaces the five predefined entities ("&lt;", "&gt;", "&quot;", "&apos;", "&amp;") and
// character references ("&#9312;", "&#x2460;") in one pass, so "&amp;lt;" reads "&lt;". An
// "&" that starts neither stays as it is, and so does a reference to no character.
std::string ResolveEntities(std::string_view s);

class TTagReader {
public:
    void Open(std::string utf8Text);
    void Reset();
    // Records every element, declaration and text fault met from now on (null: none).
    void SetOutline(XmlOutline* outline) { outline_ = outline; }
    // Moves to the next tag; at the end of the text the tag is empty.
    void Next();
    // The tag's text between "<" and ">" (line breaks inside a tag read as blanks).
    const std::string& Tag() const { return tag_; }
    // The element name: the tag text before the first blank ("/name" for a closing tag).
    std::string_view Name() const { return name_; }
    // True when the tag names `endTag` ("/写真情報"), at the end of the text, or after a
    // structural break.
    bool AtEnd(std::string_view endTag) const;
    // The text between the previous tag and this one, entities resolved, line breaks dropped.
    std::string Text() const { return ResolveEntities(text_); }
    // Moves to the next tag; the element's text when that tag closes `name`, else empty.
    std::string ContentOf(std::string_view name);
    // The same without a copy: valid until the next move.
    std::string_view ContentView(std::string_view name);
    bool IsEmptyElement() const { return !tag_.empty() && tag_.back() == '/'; }
    bool IsClosing() const { return !tag_.empty() && tag_[0] == '/'; }
    bool StructureError() const { return structureError_; }
    // The 1-based line of the current tag, for messages.
    int Line() const { return tagLine_; }
    // The line the reader has reached (the last line at the end of the text).
    int ReachedLine() const { return line_; }
    // The innermost open element's name; empty when none is open.
    std::string_view OpenElement() const {
        return depth_ > 0 ? std::string_view(open_[depth_ - 1]) : std::string_view();
    }
    bool AtEndOfText() const { return pos_ >= doc_.size() && tag_.empty(); }

private:
    void Classify();
    std::string doc_;
    std::size_t pos_ = 0;
    int line_ = 1;
    int tagLine_ = 0;
    std::string tag_;
    std::string_view name_;
    std::string text_;
    std::string resolved_;
    std::vector<std::string> open_;  // names of the open elements (slots reused)
    std::size_t depth_ = 0;
    bool structureError_ = false;
    XmlOutline* outline_ = nullptr;
    bool afterStart_ = false;  // the previous tag opened an element (for the outline)
};

}  // namespace velview
