// The automatic choice of the standard for a loaded delivery, the same in the viewer and on
// the command line.
#pragma once

#include <optional>
#include <string>

#include "ent/ent_type_list.h"

namespace velview {

class TDBExpInp;

// For PHOTO.XML data: first the document type (the current standard is switched when it does
// not fit the edition), then the 適用要領基準 the delivery names (in its basic information or in
// INDEX_C.XML beside it). With `remember` a switch is stored as the user's current standard.
// Returns the message of the switch that decided, none when the standard stayed.
std::optional<std::string> MatchStandardToLoadedDelivery(const TDBExpInp& format, const TEntTypeList& list,
                                                         bool remember);

}  // namespace velview
