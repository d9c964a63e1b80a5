// A progressive JPEG at an eighth of its size, from its DC coefficients alone. libjpeg keeps
// every coefficient of a progressive file until its last scan (about three bytes a pixel, half
// a gigabyte for a 12000-pixel photo) whatever the scale asked for; the DC scans come first and
// give the mean of every 8 × 8 block, which is all a thumbnail needs. Only those scans are
// decoded, and only one number a block is kept.
#pragma once

#include <string_view>

#include "imaging/jpeg_codec.h"
#include "imaging/raster.h"

namespace velview {

// The picture of a progressive JPEG (one grey or three YCbCr / RGB components, 8 bits) at
// 1/8 of its size, rounded up. Throws JpegError for any other kind of file, a damaged one or
// one beyond the limits.
Raster DecodeJpegDcOnly(std::string_view jpeg, const DecodeLimits& limits = {});

}  // namespace velview
