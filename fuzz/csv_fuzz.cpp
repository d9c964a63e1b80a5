// libFuzzer target for the photo-information CSV files: both readers ("撮記堂.csv" and
// "写真情報.csv") and the field scanner they share must survive any bytes.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "data/csv_readers.h"
#include "data/ei_control.h"
#include "data/kstring.h"

namespace {
// The scanner on its own: numbers and quoted texts in the order the input's first byte picks.
std::size_t Scan(std::string_view line, unsigned order) {
    velview::TKstring k(line);
    std::size_t total = 0;
    for (unsigned step = 0; k.HasMore() && step < 4096; ++step) {
        if ((order >> (step % 8)) & 1)
            total += static_cast<std::size_t>(k.NextNumber() & 1);
        else
            total += k.NextQuoted().size();
    }
    return total + velview::DecodeListField(line).size();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static velview::TEIControl control;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::size_t total = 0;
    {
        velview::TDBExpInpVel vel(control);
        try {
            vel.ReadBytes(bytes, "撮記堂.csv");
        } catch (const std::exception&) {
        }
        for (int n = 0; n < vel.Photos.Count(); ++n)
            for (int f = 0; f < velview::kFieldCount; ++f) total += vel.Photos.Items(n).GetField(f).size();
    }
    {
        velview::TDBExpInpCSV csv(control);
        try {
            csv.ReadBytes(bytes, "写真情報.csv");
        } catch (const std::exception&) {
        }
        total += static_cast<std::size_t>(csv.Photos.Count());
    }
    const std::size_t eol = bytes.find('\n');
    total += Scan(bytes.substr(0, eol == std::string_view::npos ? bytes.size() : eol), size ? data[0] : 0u);
    return total == static_cast<std::size_t>(-1);
}
