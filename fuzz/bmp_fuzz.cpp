// libFuzzer target for the BMP decoder, at full size and shrunk while read: no read outside
// the bytes given, whatever the headers say.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "imaging/image_decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Pictures of a few megapixels are enough to reach every path.
    const velview::DecodeLimits limits{4'000'000};
    std::size_t total = 0;
    for (const velview::ReduceTo reduce : {velview::ReduceTo{}, velview::ReduceTo{16, 12}}) {
        try {
            total += velview::DecodeBmp(bytes, limits, reduce).raster.rgb.size();
        } catch (const velview::ImageError&) {
        }
    }
    return total == static_cast<std::size_t>(-1);
}
