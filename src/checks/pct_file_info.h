// The file information of a photo: kind, size, pixel count, shooting and file times and the
// tamper status, with the texts the file views show.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "checks/authenticity.h"

namespace velview {

struct TPctFileInfo {
    std::string sizeText;
    std::string pixelText;    // "4000 × 3000 （1200万画素）", "（約…）" when not whole
    double shootingTime = 0;  // Exif DateTimeOriginal, 0 when absent
    double fileTime = 0;      // last-write time (local)
    std::string typeName;     // "JPEG イメージファイル", else "XYZファイル"
    AuthenticityStatus authenticity;
    int width = 0, height = 0;
    bool filled = false;
};

// Gathers the information of a file; `filled` stays false when the file cannot be read.
TPctFileInfo GatherFileInfo(const std::filesystem::path& file, bool withAuthenticity = true);

// The four texts the file information list, its CSV and its printout show of a file: the
// shooting time (with the note when there is none), the file time, pixels and size; all empty
// for a file that could not be read.
struct FileInfoTexts {
    std::string shooting, fileTime, pixels, size;
};
FileInfoTexts FileInfoTextsOf(const TPctFileInfo& info);

// What the Exif-date and tamper filters ask of a photo file, read as cheaply as it can be:
// the shooting time from the Exif header alone, the authenticity (which reads the whole file)
// only of files whose head carries check values.
struct FilterFileFacts {
    bool haveTime = false, haveAuthenticity = false;  // which facts were read
    double shootingTime = 0;                          // 0 when the file has none
    bool abnormal = false;                            // the tamper check found a fault
};
FilterFileFacts ProbeFilterFacts(const std::filesystem::path& file, bool shootingTime, bool authenticity);
// The same for many files, on worker threads (as many as there are cores). `progress(done)` is
// called on the calling thread every few milliseconds and at the end; returning false stops
// the work, leaving the files not reached unread. Returns false when stopped.
bool ProbeFilterFactsAll(const std::vector<std::filesystem::path>& files, bool shootingTime, bool authenticity,
                         std::vector<FilterFileFacts>& out, const std::function<bool(std::size_t done)>& progress);

// "%d × %d " and the pixel count in units of 10000 ("（約1229万画素）"), the count left out at
// 1 or less; empty without dimensions.
std::string PixelText(int width, int height);
// "yyyy/mm/dd hh:nn:ss"; an absent shooting time reads "---- ※Exifがありません".
std::string ShootingTimeText(double dateTime);
std::string DateTimeText(double dateTime);

}  // namespace velview
