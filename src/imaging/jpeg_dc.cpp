#include "imaging/jpeg_dc.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace velview {
namespace {

struct HuffmanTable {
    bool defined = false;
    std::array<int, 18> maxCode{};  // per code length 1-16, -1 when none; [17] stops the search
    std::array<int, 17> firstValue{};
    std::array<int, 17> firstCode{};
    std::vector<std::uint8_t> values;
};

struct Component {
    int id = 0, h = 1, v = 1, table = 0;
    int gridW = 0, gridH = 0;      // blocks of the padded grid (whole MCUs)
    int blocksW = 0, blocksH = 0;  // blocks that hold picture (a non-interleaved scan's grid)
    int dcTable = 0;
    std::vector<std::int32_t> dc;  // one coefficient a block, unscaled by quantisation
};

class Reader {
public:
    explicit Reader(std::string_view b) : b_(b) {}
    std::size_t pos = 0;
    std::size_t Size() const { return b_.size(); }
    unsigned Byte() {
        if (pos >= b_.size()) throw JpegError("damaged JPEG: the data ends early");
        return static_cast<unsigned char>(b_[pos++]);
    }
    unsigned U16() {
        const unsigned hi = Byte();
        return (hi << 8) | Byte();
    }
    unsigned Peek(std::size_t at) const { return at < b_.size() ? static_cast<unsigned char>(b_[at]) : 0x100; }

private:
    std::string_view b_;
};

// Bits of entropy-coded data: stuffed zero bytes dropped, and zeros once a marker is reached.
class BitReader {
public:
    explicit BitReader(Reader& r) : r_(r) {}
    int Bit() {
        if (count_ == 0) Fill();
        --count_;
        return (buffer_ >> count_) & 1;
    }
    int Bits(int n) {
        int v = 0;
        for (int i = 0; i < n; ++i) v = (v << 1) | Bit();
        return v;
    }
    // At a restart: the next bits start after the RSTn marker.
    void Restart() {
        count_ = 0;
        atMarker_ = false;
        while (r_.pos + 1 < r_.Size() &&
               !(r_.Peek(r_.pos) == 0xFF && r_.Peek(r_.pos + 1) != 0 && r_.Peek(r_.pos + 1) != 0xFF))
            ++r_.pos;  // skips what a damaged interval left
        if (r_.Peek(r_.pos) == 0xFF && r_.Peek(r_.pos + 1) >= 0xD0 && r_.Peek(r_.pos + 1) <= 0xD7) r_.pos += 2;
    }
    // Leaves the reader on the marker that ends the scan.
    void SkipToMarker() {
        while (r_.pos + 1 < r_.Size()) {
            if (r_.Peek(r_.pos) == 0xFF) {
                const unsigned next = r_.Peek(r_.pos + 1);
                if (next != 0 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7)) return;
            }
            ++r_.pos;
        }
        r_.pos = r_.Size();
    }

private:
    void Fill() {
        buffer_ = 0;
        count_ = 8;
        if (atMarker_ || r_.pos >= r_.Size()) return;
        const unsigned c = r_.Peek(r_.pos);
        if (c == 0xFF) {
            const unsigned next = r_.Peek(r_.pos + 1);
            if (next == 0) {
                r_.pos += 2;
                buffer_ = 0xFF;
                return;
            }
            atMarker_ = true;  // a marker: zeros until the scan is left
            return;
        }
        ++r_.pos;
        buffer_ = c;
    }
    Reader& r_;
    unsigned buffer_ = 0;
    int count_ = 0;
    bool atMarker_ = false;
};

void DefineTable(HuffmanTable& t, const std::array<int, 17>& counts, std::vector<std::uint8_t> values) {
    t = HuffmanTable{};
    int code = 0, k = 0;
    for (int len = 1; len <= 16; ++len) {
        t.firstValue[len] = k;
        t.firstCode[len] = code;
        code += counts[len];
        k += counts[len];
        t.maxCode[len] = counts[len] ? code - 1 : -1;
        if (code > (1 << len)) throw JpegError("damaged JPEG: bad Huffman table");
        code <<= 1;
    }
    t.maxCode[17] = 0x7FFFFFFF;
    t.values = std::move(values);
    t.defined = true;
}

int Decode(BitReader& bits, const HuffmanTable& t) {
    if (!t.defined) throw JpegError("damaged JPEG: Huffman table missing");
    int code = bits.Bit();
    for (int len = 1; len <= 16; ++len) {
        if (t.maxCode[len] >= 0 && code <= t.maxCode[len]) {
            const std::size_t i = static_cast<std::size_t>(t.firstValue[len] + code - t.firstCode[len]);
            if (i >= t.values.size()) throw JpegError("damaged JPEG: bad Huffman code");
            return t.values[i];
        }
        code = (code << 1) | bits.Bit();
    }
    throw JpegError("damaged JPEG: bad Huffman code");
}

int Extend(int v, int s) { return v < (1 << (s - 1)) ? v - (1 << s) + 1 : v; }

std::uint8_t Clamp(double v) { return static_cast<std::uint8_t>(std::clamp(v + 0.5, 0.0, 255.0)); }

}  // namespace

Raster DecodeJpegDcOnly(std::string_view jpeg, const DecodeLimits& limits) {
    Reader r(jpeg);
    if (r.U16() != 0xFFD8) throw JpegError("not a JPEG file");
    std::array<HuffmanTable, 4> dcTables;
    std::array<int, 4> quant{};  // the DC value of each quantisation table
    std::array<bool, 4> quantDefined{};
    std::vector<Component> comps;
    int width = 0, height = 0, hMax = 1, vMax = 1, mcusX = 0, mcusY = 0;
    unsigned restartInterval = 0;
    bool adobeRgb = false;
    constexpr int kMaxDcScans = 16;
    int dcScans = 0;
    for (;;) {
        // Markers may be preceded by fill bytes.
        unsigned marker = r.Byte();
        if (marker != 0xFF) throw JpegError("damaged JPEG: marker expected");
        while ((marker = r.Byte()) == 0xFF) {
        }
        if (marker == 0xD9) break;                       // EOI
        if (marker >= 0xD0 && marker <= 0xD7) continue;  // a stray RSTn
        const std::size_t start = r.pos;
        const unsigned len = r.U16();
        if (len < 2 || start + len > r.Size()) throw JpegError("damaged JPEG: segment beyond the data");
        const std::size_t end = start + len;
        if (marker == 0xC2) {
            if (!comps.empty()) throw JpegError("damaged JPEG: two frames");
            if (r.Byte() != 8) throw JpegError("only 8-bit JPEG files are decoded this way");
            height = static_cast<int>(r.U16());
            width = static_cast<int>(r.U16());
            const unsigned n = r.Byte();
            if (width <= 0 || height <= 0) throw JpegError("damaged JPEG: no pixels");
            if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > limits.maxPixels)
                throw JpegError("JPEG too large to decode");
            if (n != 1 && n != 3) throw JpegError("only grey and three-component JPEG files are decoded this way");
            for (unsigned i = 0; i < n; ++i) {
                Component c;
                c.id = static_cast<int>(r.Byte());
                const unsigned hv = r.Byte();
                c.h = static_cast<int>(hv >> 4);
                c.v = static_cast<int>(hv & 15);
                c.table = static_cast<int>(r.Byte());
                if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4 || c.table > 3)
                    throw JpegError("damaged JPEG: bad component");
                hMax = std::max(hMax, c.h);
                vMax = std::max(vMax, c.v);
                comps.push_back(c);
            }
            mcusX = (width + 8 * hMax - 1) / (8 * hMax);
            mcusY = (height + 8 * vMax - 1) / (8 * vMax);
            for (Component& c : comps) {
                c.gridW = mcusX * c.h;
                c.gridH = mcusY * c.v;
                c.blocksW = ((width * c.h + hMax - 1) / hMax + 7) / 8;
                c.blocksH = ((height * c.v + vMax - 1) / vMax + 7) / 8;
                c.dc.assign(static_cast<std::size_t>(c.gridW) * static_cast<std::size_t>(c.gridH), 0);
            }
        } else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            throw JpegError("only progressive Huffman JPEG files are decoded this way");
        } else if (marker == 0xC4) {
            while (r.pos < end) {
                const unsigned tc = r.Byte();
                std::array<int, 17> counts{};
                int total = 0;
                for (int l = 1; l <= 16; ++l) total += counts[l] = static_cast<int>(r.Byte());
                if (r.pos + static_cast<std::size_t>(total) > end || total > 256)
                    throw JpegError("damaged JPEG: bad Huffman table");
                std::vector<std::uint8_t> values(static_cast<std::size_t>(total));
                for (auto& v : values) v = static_cast<std::uint8_t>(r.Byte());
                if ((tc >> 4) == 0 && (tc & 15) < 4) DefineTable(dcTables[tc & 15], counts, std::move(values));
            }
        } else if (marker == 0xDB) {
            while (r.pos < end) {
                const unsigned pq = r.Byte();
                const unsigned id = pq & 15;
                if (id > 3) throw JpegError("damaged JPEG: bad quantisation table");
                const bool wide = (pq >> 4) != 0;
                if (r.pos + (wide ? 128u : 64u) > end) throw JpegError("damaged JPEG: bad quantisation table");
                quant[id] = static_cast<int>(wide ? r.U16() : r.Byte());
                quantDefined[id] = true;
                r.pos += wide ? 126 : 63;
            }
        } else if (marker == 0xDD) {
            restartInterval = r.U16();
        } else if (marker == 0xEE && len >= 14 && jpeg.substr(start + 2, 5) == "Adobe") {
            adobeRgb = static_cast<unsigned char>(jpeg[start + 13]) == 0;
        } else if (marker == 0xDA) {
            if (comps.empty()) throw JpegError("damaged JPEG: scan before the frame");
            const unsigned ns = r.Byte();
            if (ns < 1 || ns > comps.size()) throw JpegError("damaged JPEG: bad scan");
            std::vector<Component*> inScan;
            for (unsigned i = 0; i < ns; ++i) {
                const int id = static_cast<int>(r.Byte());
                const unsigned tables = r.Byte();
                auto it = std::find_if(comps.begin(), comps.end(), [&](const Component& c) { return c.id == id; });
                if (it == comps.end()) throw JpegError("damaged JPEG: scan of an unknown component");
                it->dcTable = static_cast<int>((tables >> 4) & 3);
                inScan.push_back(&*it);
            }
            const unsigned ss = r.Byte(), se = r.Byte(), a = r.Byte();
            const int ah = static_cast<int>(a >> 4), al = static_cast<int>(a & 15);
            if (r.pos != end) throw JpegError("damaged JPEG: bad scan header");
            BitReader bits(r);
            // A real file has a few DC scans; a file of thousands would cost a pass over every
            // block each.
            if (ss != 0 || se != 0 || al > 13 || ++dcScans > kMaxDcScans) {
                bits.SkipToMarker();  // AC scans add detail a block's mean does not need
                continue;
            }
            std::array<int, 4> pred{};
            unsigned mcu = 0;
            auto block = [&](Component& c, std::size_t at, std::size_t slot) {
                std::int32_t& coef = c.dc[at];
                if (ah == 0) {
                    const int s = Decode(bits, dcTables[static_cast<std::size_t>(c.dcTable)]);
                    if (s > 15) throw JpegError("damaged JPEG: bad DC difference");
                    // Real DC values have 11 bits; a damaged file must not overflow the sum.
                    pred[slot] = std::clamp(pred[slot] + (s ? Extend(bits.Bits(s), s) : 0), -65536, 65536);
                    coef = static_cast<std::int32_t>(static_cast<std::uint32_t>(pred[slot]) << al);
                } else if (bits.Bit()) {
                    coef |= 1 << al;
                }
            };
            auto restart = [&] {
                if (restartInterval == 0 || ++mcu % restartInterval != 0) return;
                bits.Restart();
                pred = {};
            };
            if (inScan.size() == 1) {
                Component& c = *inScan[0];
                for (int by = 0; by < c.blocksH; ++by)
                    for (int bx = 0; bx < c.blocksW; ++bx) {
                        block(c, static_cast<std::size_t>(by) * c.gridW + bx, 0);
                        restart();
                    }
            } else {
                for (int my = 0; my < mcusY; ++my)
                    for (int mx = 0; mx < mcusX; ++mx) {
                        for (std::size_t k = 0; k < inScan.size(); ++k) {
                            Component& c = *inScan[k];
                            for (int v = 0; v < c.v; ++v)
                                for (int h = 0; h < c.h; ++h)
                                    block(c,
                                          static_cast<std::size_t>(my * c.v + v) * c.gridW +
                                              static_cast<std::size_t>(mx * c.h + h),
                                          k);
                        }
                        restart();
                    }
            }
            bits.SkipToMarker();
            continue;
        }
        r.pos = end;
    }
    if (comps.empty()) throw JpegError("damaged JPEG: no frame");
    for (const Component& c : comps)
        if (!quantDefined[static_cast<std::size_t>(c.table)])
            throw JpegError("damaged JPEG: quantisation table missing");

    // Each block's mean: the DC coefficient times its quantisation step, over 8, plus 128.
    Raster out;
    const int ow = (width + 7) / 8, oh = (height + 7) / 8;
    out.Allocate(ow, oh);
    auto sample = [&](const Component& c, int x, int y) {
        const int bx = std::min(c.gridW - 1, x * c.h / hMax), by = std::min(c.gridH - 1, y * c.v / vMax);
        return static_cast<double>(c.dc[static_cast<std::size_t>(by) * c.gridW + bx]) *
                   quant[static_cast<std::size_t>(c.table)] / 8.0 +
               128.0;
    };
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x) {
            std::uint8_t* px = &out.rgb[(static_cast<std::size_t>(y) * ow + x) * 3];
            if (comps.size() == 1) {
                px[0] = px[1] = px[2] = Clamp(sample(comps[0], x, y));
                continue;
            }
            const double c0 = sample(comps[0], x, y), c1 = sample(comps[1], x, y), c2 = sample(comps[2], x, y);
            if (adobeRgb) {
                px[0] = Clamp(c0);
                px[1] = Clamp(c1);
                px[2] = Clamp(c2);
            } else {
                px[0] = Clamp(c0 + 1.402 * (c2 - 128));
                px[1] = Clamp(c0 - 0.344136 * (c1 - 128) - 0.714136 * (c2 - 128));
                px[2] = Clamp(c0 + 1.772 * (c1 - 128));
            }
        }
    return out;
}

}  // namespace velview
