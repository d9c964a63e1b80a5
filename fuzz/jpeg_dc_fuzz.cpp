// libFuzzer target for the JPEG decoding of thumbnails: the DC-only decoder of large
// progressive files and the choice between it and libjpeg's scaled decode.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "imaging/jpeg_codec.h"
#include "imaging/jpeg_dc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view jpeg(reinterpret_cast<const char*>(data), size);
    const velview::DecodeLimits limits{4'000'000};
    std::size_t total = 0;
    try {
        total += velview::DecodeJpegDcOnly(jpeg, limits).rgb.size();
    } catch (const velview::JpegError&) {
    }
    try {
        total += velview::DecodeJpegToCover(jpeg, 16, 12, limits).rgb.size();
    } catch (const velview::JpegError&) {
    }
    return total == static_cast<std::size_t>(-1);
}
