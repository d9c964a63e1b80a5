// An in-memory picture: 8-bit RGB pixels, row by row, and the resampling the thumbnails and
// views need.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace velview {

struct Raster {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3 bytes

    bool Empty() const { return width <= 0 || height <= 0; }
    void Allocate(int w, int h, std::uint8_t fill = 255);
};

// Resizes to w × h: area averaging when shrinking (each target pixel the mean of the source
// pixels it covers), bilinear when enlarging.
Raster Resize(const Raster& src, int w, int h);

// Reduces the colours to what a 16-bit (5-6-5) bitmap holds.
void QuantizeTo16Bit(Raster& r);

// The integer factor by which a w × h picture can shrink and still cover target × target
// (at least 1); 1 when no target is given (0).
int ReductionFactor(int w, int h, int targetW, int targetH);

// Shrinks a picture by an integer factor while its rows arrive one by one, top to bottom,
// each output pixel the mean of the square of source pixels it covers (the last row and
// column of squares may be cut short). Only the output and one row of sums are held, so a
// decoder can hand over a picture far larger than memory would take whole.
class BoxReducer {
public:
    BoxReducer(int sourceWidth, int sourceHeight, int factor);
    // The next source row: sourceWidth RGB pixels.
    void AddRow(const std::uint8_t* rgb);
    // The next source row as RGBA, shown on white where it is transparent.
    void AddRgbaRow(const std::uint8_t* rgba);
    // The reduced picture; complete once every source row was added.
    Raster Take() { return std::move(out_); }
    int Factor() const { return factor_; }

private:
    void EmitRow();
    int sourceWidth_, sourceHeight_, factor_;
    int row_ = 0;
    std::vector<std::uint64_t> sums_;
    std::vector<std::uint8_t> rgb_;  // AddRgbaRow's converted row
    Raster out_;
};

}  // namespace velview
