// libFuzzer target for the PHOTO.XML reader: the decoding of the file's bytes (either
// encoding), the tag reader and the reading of every edition's vocabulary must survive any
// bytes, within bounded memory and time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/ei_control.h"
#include "data/photo_xml_reader.h"
#include "data/tag_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static velview::TEIControl control;
    velview::DecodedXml doc = velview::DecodeXmlBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    velview::TDBExpInpXML xml(control);
    xml.ParseDocument(std::move(doc.text), "PHOTO.XML");
    // Every value read back, so that the records' bounds are exercised too.
    std::size_t total = 0;
    for (int n = 0; n < xml.Photos.Count(); ++n)
        if (const velview::TEIPctInfo* r = xml.Photos.At(n))
            for (int f = 0; f < velview::kFieldCount; ++f) total += r->GetField(f).size();
    for (int i = 1; i <= 10; ++i) total += xml.BaseInfo.Get(i).size();
    for (const auto& p : xml.Problems) total += velview::DescribeLoadProblem(p).size();
    return total == static_cast<std::size_t>(-1);
}
