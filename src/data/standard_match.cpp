#include "data/standard_match.h"

#include "data/construction_file.h"
#include "data/photo_xml_reader.h"
#include "ent/current_standard.h"

namespace velview {

std::optional<std::string> MatchStandardToLoadedDelivery(const TDBExpInp& format, const TEntTypeList& list,
                                                         bool remember) {
    const auto* xml = dynamic_cast<const TDBExpInpXML*>(&format);
    if (!xml) return std::nullopt;
    const DeliveryKind kind{xml->DtdVersion, xml->DtdVariant, xml->HasPhoto04Dtd};
    std::optional<std::string> message = MatchStandardToDelivery(kind, list, remember);
    if (auto byGuideline = MatchStandardToGuideline(kind, DeliveryGuideline(format), list, remember))
        message = std::move(byGuideline);
    return message;
}

}  // namespace velview
