// The outline of a delivery XML document as the tag reader met it: every element in document
// order with its depth and line, the declarations around the root, and the places where the
// text was not what XML allows. The reader keeps no tree; the structure checks rebuild what
// they need from this, after the load, at about 8 bytes an element.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velview {

struct XmlOutlineElement {
    std::uint32_t line = 0;
    std::uint16_t name = 0;  // see XmlOutline::Name
    std::uint8_t depth = 0;  // 0 for the root; deeper elements than 255 read 255
    std::uint8_t flags = 0;  // kEmptyElement, kHasAttributes
};

enum class XmlTextIssueKind : std::uint8_t {
    StrayText,         // text directly inside an element that holds elements
    TextOutsideRoot,   // text before or after the root element
    BadReference,      // "&" that starts no entity or character reference XML knows
    DoubleEscaped,     // "&amp;amp;", "&amp;lt;" ...: text escaped twice
    ElementAfterRoot,  // an element (or a closing tag) after the root element has closed
};

struct XmlTextIssue {
    std::uint32_t line = 0;
    std::uint32_t element = 0;  // index of the enclosing element; kNoElement outside the root
    XmlTextIssueKind kind = XmlTextIssueKind::StrayText;
    std::string text;  // the offending text, cut to a few dozen bytes
};

// A "<!...>" or "<?...>" tag outside the root element (the document type declaration, the
// XML declaration, a style-sheet instruction, a comment).
struct XmlDeclaration {
    std::uint32_t line = 0;
    bool afterRoot = false;
    std::string text;  // the tag's text, cut to 512 bytes
};

class XmlOutline {
public:
    static constexpr std::uint8_t kEmptyElement = 1;
    static constexpr std::uint8_t kHasAttributes = 2;
    static constexpr std::uint32_t kNoElement = 0xFFFFFFFF;
    // Distinct names kept; a document with more shares one id for the rest.
    static constexpr std::size_t kMaxNames = 4096;
    // Text issues kept; the rest are only counted.
    static constexpr std::size_t kMaxIssues = 10000;
    // Elements kept (80 MB of outline, some 200,000 photos of 50 elements); a document with
    // more is outlined up to there only.
    static constexpr std::size_t kMaxElements = std::size_t(10) << 20;

    XmlOutline();

    // --- written by the tag reader ---
    void Clear();
    // An element start (or an empty element) at `depth` (0 = the root).
    void Element(std::string_view name, int depth, int line, bool empty, bool attributes);
    void Declaration(std::string_view tag, int line);
    // Text between two tags at `depth` open elements; `ownText` when the tag that follows
    // closes the element that the previous tag opened (the element's own text).
    void Text(std::string_view text, int line, int depth, bool ownText);
    void Issue(XmlTextIssueKind kind, int line, int depth, std::string_view text);
    // The root's start tag as written ("photodata DTD_version=\"05\"").
    std::string rootTag;
    int rootLine = 0;
    bool rootClosed = false;

    // --- read by the checks ---
    const std::vector<XmlOutlineElement>& Elements() const { return elements_; }
    const std::vector<XmlTextIssue>& Issues() const { return issues_; }
    std::size_t IssuesLeftOut() const { return issuesLeftOut_; }
    // Whether elements were left out at kMaxElements (the outline ends early).
    bool Truncated() const { return truncated_; }
    const std::vector<XmlDeclaration>& Declarations() const { return declarations_; }
    std::string_view Name(std::uint16_t id) const { return names_[id]; }
    std::size_t NameCount() const { return names_.size(); }
    // The id of a name, or -1 when no element of that name was met.
    int Find(std::string_view name) const;

    // The elements of photo n (0-based): the n-th "写真情報" that is a child of the root and
    // not empty, as the reader makes one photo record of each. [first, end) of Elements().
    std::size_t PhotoCount() const { return photos_.size(); }
    std::pair<std::size_t, std::size_t> PhotoRange(std::size_t photo) const;
    // The photo an element belongs to, -1 outside every photo.
    int PhotoOf(std::size_t element) const;
    // The line of the k-th element `name` (k from 0) inside photo n; 0 when there is none.
    int LineOf(std::size_t photo, std::string_view name, int occurrence = 0) const;

private:
    std::uint16_t Intern(std::string_view name);
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::vector<XmlOutlineElement> elements_;
    std::vector<std::string> names_;
    std::unordered_map<std::string, std::uint16_t, NameHash, std::equal_to<>> ids_;
    std::vector<std::uint32_t> open_;       // element index per open depth
    std::vector<std::uint32_t> photos_;     // element index of each photo
    std::vector<std::uint32_t> photoEnds_;  // the element after each photo, once met
    std::uint16_t photoName_ = 0;           // the id of "写真情報"
    std::vector<XmlTextIssue> issues_;
    std::size_t issuesLeftOut_ = 0;
    bool truncated_ = false;
    std::vector<XmlDeclaration> declarations_;
};

}  // namespace velview
