/*
 * Checks how the first PDF page and the first video frame are rendered through an external helper
 * process. The helper path, the record of failed files and the failure time budget are all
 * process-wide, so SetUp points at the real helper and clears the failures, and TearDown resets
 * all three. RedPdf and WriteGreenMp4 build their inputs at run time. Helper writes shell scripts
 * that take the helper's place, and Runs counts how many times each one started, so the tests can
 * check time limits, stopping of the process group, skipped retries and the shared budget.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

#include "imaging/image_decoders.h"
#include "imaging/picture_loader.h"
#include "imaging/render_helper.h"
#include "test_support.h"

namespace velview {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;
using test::WriteBytes;

// A one-page PDF of 200 × 100 points whose left half is filled red.
std::string RedPdf() {
    // rg sets the fill colour to red, and re f fills the rectangle from 0,0 to 100,100, which is
    // the left half of the 200 × 100 MediaBox.
    const std::string content = "1 0 0 rg 0 0 100 100 re f\n";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    std::string pdf = "%PDF-1.4\n";
    // Each object's byte offset is taken before the object is appended, because each xref entry
    // must point at the first byte of its obj line.
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // 0 5 covers the free-list head and the four objects, which matches /Size 5. Each entry is 20
    // bytes; for example, the first object at offset 9, just after the 9-byte header, becomes
    // 0000000009 00000 n.
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    for (std::size_t off : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        pdf += line;
    }
    pdf += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// A short MPEG-4 video of 64 × 48 whose frames are green.
bool WriteGreenMp4(const std::string& file) {
    AVFormatContext* fmt = nullptr;
    if (avformat_alloc_output_context2(&fmt, nullptr, "mp4", file.c_str()) < 0) return false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVStream* st = avformat_new_stream(fmt, nullptr);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = 64;
    c->height = 48;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = {1, 10};
    c->framerate = {10, 1};
    if (fmt->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Every later step is chained through ok, so one failure skips the rest while the frees at the
    // end still run.
    bool ok = avcodec_open2(c, codec, nullptr) >= 0 && avcodec_parameters_from_context(st->codecpar, c) >= 0;
    st->time_base = c->time_base;
    ok = ok && avio_open(&fmt->pb, file.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(fmt, nullptr) >= 0;
    AVFrame* frame = av_frame_alloc();
    frame->format = c->pix_fmt;
    frame->width = c->width;
    frame->height = c->height;
    ok = ok && av_frame_get_buffer(frame, 0) >= 0;
    AVPacket* pkt = av_packet_alloc();
    // Iterations 0 to 2 send the three frames. The fourth sends nullptr, which drains the encoder,
    // so the inner loop also collects the packets it still holds.
    for (int i = 0; ok && i <= 3; ++i) {
        if (i < 3) {
            av_frame_make_writable(frame);
            // The luma plane is 64 × 48 and each 4:2:0 chroma plane is 32 × 24. Rows are stepped
            // by linesize, which may exceed the width.
            for (int y = 0; y < 48; ++y) std::memset(frame->data[0] + y * frame->linesize[0], 145, 64);
            for (int y = 0; y < 24; ++y) {
                std::memset(frame->data[1] + y * frame->linesize[1], 54, 32);
                std::memset(frame->data[2] + y * frame->linesize[2], 34, 32);
            }
            frame->pts = i;
        }
        avcodec_send_frame(c, i < 3 ? frame : nullptr);
        while (avcodec_receive_packet(c, pkt) == 0) {
            // The muxer may change the stream time base in write_header, so packets are rescaled
            // from the codec's 1/10 s base.
            av_packet_rescale_ts(pkt, c->time_base, st->time_base);
            pkt->stream_index = st->index;
            av_interleaved_write_frame(fmt, pkt);
        }
    }
    if (ok) av_write_trailer(fmt);
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&c);
    if (fmt->pb) avio_closep(&fmt->pb);
    avformat_free_context(fmt);
    return ok;
}

class Renditions : public ::testing::Test {
protected:
    void SetUp() override {
        SetRenderHelperPath(VELVIEW_RENDER_PATH);
        ForgetFailedRenditions();
    }
    void TearDown() override {
        SetRenderHelperPath({});
        SetRenditionFailureBudget(std::chrono::milliseconds(0));
        ForgetFailedRenditions();
    }
    // A stand-in helper: a shell script that notes each run in `<input>.runs`.
    fs::path Helper(const std::string& name, const std::string& body) {
        const fs::path p = dir_ / name;
        // Each start appends run plus a newline, 4 bytes, to a file named after the second
        // argument, the input path. Runs divides that file's size by 4.
        WriteBytes(p, "#!/bin/sh\necho run >> \"$2.runs\"\n" + body);
        ::chmod(p.c_str(), 0700);
        return p;
    }
    int Runs(const fs::path& input) {
        std::error_code ec;
        return fs::exists(input.string() + ".runs", ec)
                   ? static_cast<int>(test::ReadBytes(input.string() + ".runs").size() / 4)
                   : 0;
    }
    ScratchDir dir_;
};

// Whether a process is still there (a zombie no longer counts).
bool Running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

TEST_F(Renditions, FirstPdfPageAndFirstVideoFrame) {
    WriteBytes(dir_ / "plan.pdf", RedPdf());
    Picture p;
    ASSERT_EQ(LoadPictureFile(dir_ / "plan.pdf", p, true), 0);
    // A 200 × 100 point page scaled by 6.4 gives 1280 × 640. The pixel (x, y) starts at byte (y ×
    // 1280 + x) × 3.
    EXPECT_EQ(p.Width(), 1280);  // fitted into 1280 × 1280
    EXPECT_EQ(p.Height(), 640);
    EXPECT_GT(p.raster.rgb[(100 * 1280 + 100) * 3], 200);  // red on the left
    EXPECT_LT(p.raster.rgb[(100 * 1280 + 100) * 3 + 1], 60);
    EXPECT_GT(p.raster.rgb[(100 * 1280 + 1200) * 3 + 1], 200);  // white paper on the right

    ASSERT_TRUE(WriteGreenMp4((dir_ / "clip.MP4").string()));
    ASSERT_EQ(LoadPictureFile(dir_ / "clip.MP4", p, true), 0);
    EXPECT_EQ(p.Width(), 64);
    EXPECT_EQ(p.Height(), 48);
    // At the centre pixel (32, 24), the green channel must be more than 50 above the red.
    EXPECT_GT(p.raster.rgb[(24 * 64 + 32) * 3 + 1], p.raster.rgb[(24 * 64 + 32) * 3] + 50);  // green
}

TEST_F(Renditions, BrokenOrHangingFilesCostOnlyTheHelper) {
    WriteBytes(dir_ / "bad.pdf", "%PDF-1.4 nothing else");
    WriteBytes(dir_ / "bad.mp4", std::string(1000, 'x'));
    Picture p;
    // Both broken inputs still return 2 and leave a placeholder: the PDF one says the page could
    // not be rendered, and the video one says the file is broken.
    EXPECT_EQ(LoadPictureFile(dir_ / "bad.pdf", p, true), 2);
    EXPECT_EQ(p.placeholder.kind, PlaceholderKind::PdfNotRenderable);
    EXPECT_EQ(LoadPictureFile(dir_ / "bad.mp4", p, true), 2);
    EXPECT_EQ(p.placeholder.kind, PlaceholderKind::Broken);

    // A helper that never finishes is stopped at its time limit.
    WriteBytes(dir_ / "slow.sh", "#!/bin/sh\nsleep 30\n");
    ::chmod((dir_ / "slow.sh").c_str(), 0700);
    SetRenderHelperPath(dir_ / "slow.sh");
    RenditionLimits limits;
    limits.seconds = 1;
    try {
        // The script sleeps 30 s against a 1 s limit, and the ImageError must say the run took too
        // long.
        RenderInHelper(RenditionKind::PdfPage, dir_ / "bad.pdf", limits);
        ADD_FAILURE() << "no error";
    } catch (const ImageError& e) {
        EXPECT_NE(std::string(e.what()).find("too long"), std::string::npos) << e.what();
    }
    SetRenderHelperPath(dir_ / "missing-helper");
    EXPECT_THROW(RenderInHelper(RenditionKind::PdfPage, dir_ / "bad.pdf"), ImageError);
}

TEST_F(Renditions, TheWholeHelperGroupIsStoppedAndFailuresAreNotRepeated) {
    WriteBytes(dir_ / "a.mp4", "a");
    WriteBytes(dir_ / "b.mp4", "b");
    // A helper that starts a process of its own and hangs: at the time limit both go.
    SetRenderHelperPath(Helper("spawns.sh", "sleep 30 &\necho $! > \"$2.child\"\nsleep 30\n"));
    RenditionLimits limits;
    limits.seconds = 1;
    EXPECT_THROW(RenderInHelper(RenditionKind::VideoFrame, dir_ / "a.mp4", limits), ImageError);
    const pid_t child = std::stoi(test::ReadBytes(dir_ / "a.mp4.child"));
    // Polls for up to 100 × 10 ms for the child to vanish after the group is stopped.
    for (int i = 0; i < 100 && Running(child); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(Running(child)) << "the helper's own child survived it";

    // The same file is not tried again in this run; another one is.
    EXPECT_THROW(RenderInHelper(RenditionKind::VideoFrame, dir_ / "a.mp4", limits), ImageError);
    EXPECT_EQ(Runs(dir_ / "a.mp4"), 1);
    EXPECT_THROW(RenderInHelper(RenditionKind::VideoFrame, dir_ / "b.mp4", limits), ImageError);
    EXPECT_EQ(Runs(dir_ / "b.mp4"), 1);
    // A changed file is a new one.
    WriteBytes(dir_ / "a.mp4", "changed");
    EXPECT_THROW(RenderInHelper(RenditionKind::VideoFrame, dir_ / "a.mp4", limits), ImageError);
    EXPECT_EQ(Runs(dir_ / "a.mp4"), 2);
}

TEST_F(Renditions, FailedRunsShareOneBudget) {
    // Each file hangs its helper; with a budget of 1.5 s the first run takes its second, the
    // next the half second left, and then no helper starts.
    SetRenderHelperPath(Helper("hangs.sh", "sleep 30\n"));
    SetRenditionFailureBudget(std::chrono::milliseconds(1500));
    RenditionLimits limits;
    limits.seconds = 1;
    for (int i = 0; i < 5; ++i) {
        const fs::path f = dir_ / ("v" + std::to_string(i) + ".mp4");
        WriteBytes(f, std::to_string(i));
        EXPECT_THROW(RenderInHelper(RenditionKind::VideoFrame, f, limits), ImageError);
    }
    // Calls made after the budget is spent still throw ImageError; only these counts show that no
    // helper started.
    EXPECT_EQ(Runs(dir_ / "v0.mp4") + Runs(dir_ / "v1.mp4"), 2);
    EXPECT_EQ(Runs(dir_ / "v2.mp4") + Runs(dir_ / "v3.mp4") + Runs(dir_ / "v4.mp4"), 0);
    // A good rendition costs no budget: it is not counted as a failure.
    ForgetFailedRenditions();
    SetRenderHelperPath(VELVIEW_RENDER_PATH);
    WriteBytes(dir_ / "plan.pdf", RedPdf());
    Picture p;
    EXPECT_EQ(LoadPictureFile(dir_ / "plan.pdf", p, true), 0);
}

}  // namespace
}  // namespace velview
