// Renditions that run in a helper process (the first page of a PDF, the first frame of an
// MP4): the libraries involved parse complex files, so they run with memory and time limits
// in a process of their own, and a file that hangs or crashes them costs only that process.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "imaging/raster.h"

namespace velview {

enum class RenditionKind { PdfPage, VideoFrame };

struct RenditionLimits {
    int maxWidth = 1280, maxHeight = 1280;  // the rendition fits inside this size
    int seconds = 20;                       // wall time before the helper is stopped
    std::uint64_t memoryBytes = std::uint64_t(1) << 30;
};

// The rendition as a picture; throws ImageError naming why it could not be made. The helper
// runs in a process group of its own; at its time limit, and whenever it ends, the whole group
// is killed, so that nothing it started outlives it. A file whose rendition failed (with this
// helper, at this size and modification time) is not tried again in this process.
Raster RenderInHelper(RenditionKind kind, const std::filesystem::path& file, const RenditionLimits& limits = {});

// Caps the wall time that helper runs which gave no picture may take in all, for one batch
// command: a run never outlasts what is left, and once it is used up no helper is started any
// more (ImageError). Zero, the default, sets no cap.
void SetRenditionFailureBudget(std::chrono::milliseconds total);
// Forgets the files whose rendition failed and restores the budget (a reload, tests).
void ForgetFailedRenditions();

// Where the helper program lies: beside this program, or set explicitly (tests, tools).
std::filesystem::path RenderHelperPath();
void SetRenderHelperPath(std::filesystem::path path);

}  // namespace velview
