#include "checks/pct_file_info.h"

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <ctime>

#include "common/date_time.h"
#include "common/file_io.h"
#include "common/text_encoding.h"
#include "imaging/exif_info.h"
#include "imaging/graphic_info.h"
#include "imaging/image_decoders.h"
#include "imaging/picture_loader.h"
#include "imaging/svg_photo.h"

namespace velview {
namespace fs = std::filesystem;

std::string PixelText(int w, int h) {
    if (w <= 0 || h <= 0) return {};
    char buf[96];
    std::snprintf(buf, sizeof buf, "%d × %d ", w, h);
    std::string s = buf;
    const long long pixels = static_cast<long long>(w) * h;
    const long long units = (pixels + 5000) / 10000;  // halves away from zero
    if (units > 1) s += std::string("（") + (pixels % 10000 ? "約" : "") + std::to_string(units) + "万画素）";
    return s;
}

std::string DateTimeText(double t) {
    if (t <= 0) return {};
    int y, m, d;
    DecodeDate(t, y, m, d);
    const double frac = t - std::floor(t);
    const long secs = std::lround(frac * 86400.0);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02ld:%02ld:%02ld", y, m, d, secs / 3600, (secs / 60) % 60,
                  secs % 60);
    return buf;
}

std::string ShootingTimeText(double t) { return t > 0 ? DateTimeText(t) : "---- ※Exifがありません"; }

FileInfoTexts FileInfoTextsOf(const TPctFileInfo& info) {
    if (!info.filled) return {};
    return {ShootingTimeText(info.shootingTime), DateTimeText(info.fileTime), info.pixelText, info.sizeText};
}

TPctFileInfo GatherFileInfo(const fs::path& file, bool withAuthenticity) {
    TPctFileInfo info;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return info;
    info.sizeText = FileSizeText(static_cast<std::uint64_t>(st.st_size));
    std::tm local{};
    const std::time_t mt = st.st_mtim.tv_sec;
    localtime_r(&mt, &local);
    info.fileTime = EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
                    (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
    const TGraphicInfo& g = TGraphicInfo::Instance();
    info.typeName = g.Description(file);
    if (info.typeName.empty()) {
        std::string ext = file.extension().string();
        if (!ext.empty()) ext.erase(0, 1);
        for (char& c : ext)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        info.typeName = ext + "ファイル";
    }
    // JPEG and SVG photos answer from their headers; other pictures are loaded.
    TExifInfo exif;
    if (g.IsOneOf(file, {GraphicKind::Jpeg})) {
        exif.LoadFromFile(file);
        const JpegFrameSize f = exif.FrameSize().ok() ? exif.FrameSize() : GetJpegSize(file);
        info.width = f.width;
        info.height = f.height;
    } else if (g.IsOneOf(file, {GraphicKind::Svg})) {
        if (auto photo = ExtractSvgPhotoJpegFromFile(file)) {
            exif.LoadFromBytes(*photo);
            const JpegFrameSize f = ReadJpegFrameSize(*photo);
            info.width = f.width;
            info.height = f.height;
        }
    } else if (g.IsOneOf(file, {GraphicKind::Bitmap, GraphicKind::Png, GraphicKind::Tiff})) {
        // The size from the header: a huge picture is not decoded to be measured.
        ReadImageSize(file, g.ForFile(file)->kind, info.width, info.height);
    } else if (!g.IsOneOf(file, {GraphicKind::Pdf})) {
        TPctProperty props;
        if (LoadPictureWithProperties(file, nullptr, false, props) == 0) {
            info.width = props.pixelWidth;
            info.height = props.pixelHeight;
        }
    }
    info.shootingTime = exif.DateTimeOriginal();
    info.pixelText = g.IsOneOf(file, {GraphicKind::Pdf}) ? std::string() : PixelText(info.width, info.height);
    if (withAuthenticity) info.authenticity = Authenticity(file);
    info.filled = true;
    return info;
}

FilterFileFacts ProbeFilterFacts(const fs::path& file, bool shootingTime, bool authenticity) {
    FilterFileFacts f;
    const TGraphicInfo& g = TGraphicInfo::Instance();
    const bool svg = g.IsOneOf(file, {GraphicKind::Svg});
    if (shootingTime) {
        TExifInfo exif;
        if (svg) {
            if (auto photo = ExtractSvgPhotoJpegFromFile(file)) exif.LoadFromBytes(*photo);
        } else if (g.IsOneOf(file, {GraphicKind::Jpeg})) {
            exif.LoadFromFile(file);
        }
        f.shootingTime = exif.DateTimeOriginal();
        f.haveTime = true;
    }
    if (authenticity) {
        f.abnormal = Authenticity(file).abnormal;
        f.haveAuthenticity = true;
    }
    return f;
}

bool ProbeFilterFactsAll(const std::vector<fs::path>& files, bool shootingTime, bool authenticity,
                         std::vector<FilterFileFacts>& out, const std::function<bool(std::size_t)>& progress) {
    out.assign(files.size(), FilterFileFacts{});
    // A stop asked for before the work begins is honoured even when the files are so few that
    // the workers would be done before the progress is looked at.
    if (progress && !progress(0)) return false;
    std::atomic<std::size_t> next{0}, done{0};
    std::atomic<bool> stop{false};
    const auto work = [&] {
        for (std::size_t i; !stop.load(std::memory_order_relaxed) && (i = next.fetch_add(1)) < files.size();) {
            out[i] = ProbeFilterFacts(files[i], shootingTime, authenticity);
            done.fetch_add(1, std::memory_order_release);
        }
    };
    std::vector<std::thread> pool;
    const unsigned threads = std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), 8));
    for (unsigned t = 0; t < threads && files.size() > 1; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    if (pool.empty()) {
        work();
    } else {
        while (done.load(std::memory_order_acquire) < files.size()) {
            if (progress && !progress(done.load(std::memory_order_acquire))) {
                stop = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        for (std::thread& t : pool) t.join();
    }
    const bool complete = !stop && done.load() == files.size();
    if (progress) progress(done.load());
    return complete;
}

}  // namespace velview
