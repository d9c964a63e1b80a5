// The element structure of PHOTO.XML in each edition: which children every grouping element
// holds, in which order, which of them are required and which may repeat. Edition 5 is
// PHOTO05.DTD as published; the others follow the document structures of the vocabulary.
#pragma once

#include <span>
#include <string_view>

namespace velview {

// One child of a grouping element; `alias` is a second name the same child may carry.
struct ChildRule {
    std::string_view name;
    bool required = false;
    bool repeats = false;
    std::string_view alias = {};
};

// A grouping element and its children in document order. Elements that have no rule of
// their own hold text only (#PCDATA).
struct ElementRule {
    std::string_view name;
    std::span<const ChildRule> children;
};

struct EditionStructure {
    const char* name;  // "PHOTO05.DTD", "PHOTO02.DTD（工事記録写真等撮影要領）" ...
    // Whether the required marks come from a published DTD; otherwise every element but the
    // sections is optional and only order and place are checked.
    bool fromDtd;
    std::span<const ElementRule> elements;  // the root "photodata" first
};

// The structure of a document version and variant class (as the reader tells them); version
// 0 (no document type) has none.
const EditionStructure* StructureOf(int dtdVersion, int dtdVariant);
// The rule of a grouping element, or null when the edition has none (a text element or an
// element the edition does not know).
const ElementRule* RuleOf(const EditionStructure& edition, std::string_view element);
// Whether the edition uses the element anywhere.
bool EditionUses(const EditionStructure& edition, std::string_view element);
// Whether any edition uses the element.
bool AnyEditionUses(std::string_view element);
// The grouping element that holds `element` in the edition (its first place), empty if none.
std::string_view ParentIn(const EditionStructure& edition, std::string_view element);

}  // namespace velview
