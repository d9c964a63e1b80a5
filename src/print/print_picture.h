// The picture of a printed photo at the size its box needs: JPEG decoded at the reduced scale
// that still covers the box (never whole), an SVG photo rendered whole with its blackboard
// and annotations, the first frame of a video, other pictures loaded and reduced.
#pragma once

#include <QImage>
#include <QSize>
#include <filesystem>

namespace velview::print {

// The size a picture of `source` takes in a box of `box` pixels: fitted keeping its aspect,
// or the box itself when stretched.
QSize FittedSize(QSize source, QSize box, bool stretch);

// The picture of `file` for a box of `box` device pixels, at most that size (a null image
// when the file cannot be read). Renditions go to files in `workFolder` named after `cell`,
// which are removed again before this returns.
QImage LoadPrintPicture(const std::filesystem::path& file, QSize box, bool stretch,
                        const std::filesystem::path& workFolder, int cell);

// The JPEG scale (1, 2, 4 or 8) whose decode still covers `needed` from a `source` frame.
int JpegScaleFor(QSize source, QSize needed);

}  // namespace velview::print
