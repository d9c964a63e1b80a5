#include "data/xml_outline.h"

#include <algorithm>
#include <cstring>

namespace velview {

namespace {

constexpr std::size_t kIssueText = 48;
constexpr std::size_t kDeclarationText = 512;

// A cut that never splits a UTF-8 character.
std::string Cut(std::string_view s, std::size_t max) {
    if (s.size() <= max) return std::string(s);
    std::size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return std::string(s.substr(0, n)) + "…";
}

bool Blank(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string_view::npos; }

constexpr std::string_view kEntities[] = {"amp;", "lt;", "gt;", "quot;", "apos;"};

// The length of a character reference "#123;" / "#x1F;" at s (after the "&"), 0 when none.
std::size_t CharacterReference(std::string_view s) {
    if (s.size() < 3 || s[0] != '#') return 0;
    const bool hex = s[1] == 'x';
    std::size_t i = hex ? 2 : 1;
    const std::size_t digits = i;
    while (i < s.size() && i < 12 &&
           ((s[i] >= '0' && s[i] <= '9') || (hex && ((s[i] >= 'a' && s[i] <= 'f') || (s[i] >= 'A' && s[i] <= 'F')))))
        ++i;
    return (i > digits && i < s.size() && s[i] == ';') ? i + 1 : 0;
}

}  // namespace

XmlOutline::XmlOutline() { Clear(); }

void XmlOutline::Clear() {
    elements_.clear();
    names_.clear();
    ids_.clear();
    open_.clear();
    photos_.clear();
    photoEnds_.clear();
    issues_.clear();
    issuesLeftOut_ = 0;
    truncated_ = false;
    declarations_.clear();
    rootTag.clear();
    rootLine = 0;
    rootClosed = false;
    // Id 0 stands for every name beyond the limit.
    names_.emplace_back("(その他の名前)");
    photoName_ = Intern("写真情報");
}

std::uint16_t XmlOutline::Intern(std::string_view name) {
    if (const auto hit = ids_.find(name); hit != ids_.end()) return hit->second;
    if (names_.size() >= kMaxNames) return 0;
    const auto id = static_cast<std::uint16_t>(names_.size());
    names_.emplace_back(name);
    ids_.emplace(std::string(name), id);
    return id;
}

int XmlOutline::Find(std::string_view name) const {
    const auto hit = ids_.find(name);
    return hit == ids_.end() ? -1 : hit->second;
}

void XmlOutline::Element(std::string_view name, int depth, int line, bool empty, bool attributes) {
    if (elements_.size() >= kMaxElements) {
        truncated_ = true;
        return;
    }
    XmlOutlineElement e;
    e.line = static_cast<std::uint32_t>(std::max(line, 0));
    e.name = Intern(name);
    e.depth = static_cast<std::uint8_t>(std::clamp(depth, 0, 255));
    e.flags = static_cast<std::uint8_t>((empty ? kEmptyElement : 0) | (attributes ? kHasAttributes : 0));
    const auto index = static_cast<std::uint32_t>(elements_.size());
    if (depth == 0 && rootLine == 0) rootLine = line;
    // An element at the root's level or the photos' ends the photo open before it; the ends are
    // kept so that finding an element's photo never walks the photo again.
    if (depth <= 1 && photoEnds_.size() < photos_.size()) photoEnds_.push_back(index);
    if (depth == 1 && !empty && e.name == photoName_) photos_.push_back(index);
    elements_.push_back(e);
    if (!empty && depth >= 0) {
        const auto d = static_cast<std::size_t>(depth);
        if (open_.size() <= d) open_.resize(d + 1, kNoElement);
        open_[d] = index;
    }
}

void XmlOutline::Declaration(std::string_view tag, int line) {
    if (declarations_.size() >= 64) return;
    declarations_.push_back({static_cast<std::uint32_t>(std::max(line, 0)), rootClosed, Cut(tag, kDeclarationText)});
}

void XmlOutline::Issue(XmlTextIssueKind kind, int line, int depth, std::string_view text) {
    if (issues_.size() >= kMaxIssues) {
        ++issuesLeftOut_;
        return;
    }
    // The innermost element open at the place; none outside the root.
    const std::uint32_t element = depth > 0 && static_cast<std::size_t>(depth) <= open_.size()
                                      ? open_[static_cast<std::size_t>(depth) - 1]
                                      : kNoElement;
    issues_.push_back({static_cast<std::uint32_t>(std::max(line, 0)), element, kind, Cut(text, kIssueText)});
}

void XmlOutline::Text(std::string_view text, int line, int depth, bool ownText) {
    if (!ownText && !Blank(text)) {
        Issue(depth == 0 ? XmlTextIssueKind::TextOutsideRoot : XmlTextIssueKind::StrayText, line, depth, text);
        return;
    }
    // References: only the five entities XML predefines and character references stand after
    // an "&"; "&amp;" followed by another of them is text that was escaped twice.
    for (std::size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1)) {
        const std::string_view rest = text.substr(at + 1);
        std::string_view entity;
        for (std::string_view e : kEntities)
            if (rest.substr(0, e.size()) == e) entity = e;
        if (entity.empty() && CharacterReference(rest) == 0) {
            Issue(XmlTextIssueKind::BadReference, line, depth, text.substr(at));
            return;
        }
        if (entity == "amp;") {
            const std::string_view after = rest.substr(entity.size());
            bool again = CharacterReference(after) > 0;
            for (std::string_view e : kEntities) again = again || after.substr(0, e.size()) == e;
            if (again) {
                Issue(XmlTextIssueKind::DoubleEscaped, line, depth, text);
                return;
            }
        }
    }
}

std::pair<std::size_t, std::size_t> XmlOutline::PhotoRange(std::size_t photo) const {
    if (photo >= photos_.size()) return {0, 0};
    return {photos_[photo], photo < photoEnds_.size() ? photoEnds_[photo] : elements_.size()};
}

int XmlOutline::PhotoOf(std::size_t element) const {
    // The last photo that starts at or before the element, if the element lies inside it.
    const auto it = std::upper_bound(photos_.begin(), photos_.end(), element);
    if (it == photos_.begin()) return -1;
    const std::size_t photo = static_cast<std::size_t>(it - photos_.begin()) - 1;
    const auto [first, end] = PhotoRange(photo);
    return element >= first && element < end ? static_cast<int>(photo) : -1;
}

int XmlOutline::LineOf(std::size_t photo, std::string_view name, int occurrence) const {
    const int id = Find(name);
    if (id < 0) return 0;
    const auto [first, end] = PhotoRange(photo);
    for (std::size_t i = first; i < end; ++i)
        if (elements_[i].name == id && occurrence-- == 0) return static_cast<int>(elements_[i].line);
    return 0;
}

}  // namespace velview
