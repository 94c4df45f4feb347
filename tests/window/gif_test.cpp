// The GIF recorder, fed screens directly and read back with the tests' own
// decoder.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "gif_reader.h"
#include "host/gif.h"
#include <gtest/gtest.h>

#include "vga.h"

namespace {

using vpc::Screen;
using vpc::ScreenKind;

// A mode 13h picture of one colour index under the default palette. The recorder doubles it to 640
// x 400 on the canvas.
Screen graphics(uint8_t fill) {
    Screen s;
    s.kind = ScreenKind::graphics13;
    s.width = 320;
    s.height = 200;
    s.pixels.assign(64000, fill);
    s.palette = vpc::Vga::default_palette_13h();
    return s;
}

Screen text_screen(uint8_t fill) {
    Screen s;
    s.kind = ScreenKind::text80x25;
    s.width = 640;
    s.height = 400;
    s.pixels.assign(640 * 400, fill);
    s.palette = vpc::Vga::default_palette_text();
    return s;
}

// The colour expected in the GIF for a palette index. Six bits become eight by repeating the top
// two at the bottom, so 63 gives 252 | 3 = 255 and 42 gives 168 | 2 = 170.
uint32_t rgb(const Screen& s, uint8_t index) {
    auto c = [&](int k) { return static_cast<uint32_t>((s.palette[index * 3 + k] << 2) | (s.palette[index * 3 + k] >> 4)); };
    return c(0) << 16 | c(1) << 8 | c(2);
}

// Gives each test a recorder writing to a file of its own. Tests feed it refreshes in ascending
// order, then call finish to close the recording and decode the file.
class GifTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number and test name keep tests that run at the same time from sharing a
        // file.
        path_ = std::filesystem::temp_directory_path() /
                ("gif_test_" + std::to_string(getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".gif");
        std::string why;
        sink_ = vpc::make_gif_recorder(path_.string(), &why);
        ASSERT_TRUE(sink_) << why;
    }
    void TearDown() override {
        // The recorder goes first, because its destructor still finishes the file that is then
        // removed.
        sink_.reset();
        std::filesystem::remove(path_);
    }
    // Shows screen from refresh `from` to refresh `to` inclusive.
    void show(uint64_t from, uint64_t to, const Screen& screen) {
        for (uint64_t r = from; r <= to; ++r) {
            // The last argument is true only on the first refresh of the stretch, where the
            // picture is new.
            sink_->on_refresh(r, screen, r == from);
        }
    }
    gif_reader::Gif finish(uint64_t last_refresh) {
        sink_->finish(last_refresh);
        return gif_reader::read_file(path_.string());
    }

    std::filesystem::path path_;
    std::unique_ptr<vpc::FrameSink> sink_;
};

TEST_F(GifTest, EveryRefreshChangingGivesThirtyFiveFramesASecondWithTheSevenDelayPattern) {
    // 42 refreshes (0.6 s at 70 Hz), a new picture every refresh.
    for (uint64_t r = 1; r <= 42; ++r) {
        Screen s = graphics(static_cast<uint8_t>(r));
        sink_->on_refresh(r, s, true);
    }
    const auto gif = finish(42);
    ASSERT_EQ(gif.error, "");
    EXPECT_TRUE(gif.trailer);
    EXPECT_TRUE(gif.loops);
    EXPECT_EQ(gif.width, 640);
    EXPECT_EQ(gif.height, 400);
    // One frame slot covers two refreshes, so 42 refreshes give 21 slots.
    ASSERT_EQ(gif.frames.size(), 21u);
    int total = 0;
    for (size_t k = 0; k < gif.frames.size(); ++k) {
        // Six delays of 3 and one of 2 make 20 cs for seven frames, which is exactly 35 frames a
        // second although a delay is a whole number of hundredths.
        EXPECT_EQ(gif.frames[k].delay_cs, k % 7 == 6 ? 2 : 3) << "frame " << k;
        total += gif.frames[k].delay_cs;
        // Every second refresh is taken: refreshes 1, 3, 5, ... and the last
        // slot shows the final picture, refresh 42.
        const auto r = static_cast<uint8_t>(k == 20 ? 42 : 1 + 2 * k);
        EXPECT_EQ(gif_reader::at(gif, k, 639, 399), rgb(graphics(r), r));
    }
    // 21 frames are three groups of seven, at 20 cs each.
    EXPECT_EQ(total, 60);
}

TEST_F(GifTest, IdenticalFramesMergeAndDelaysSumToTheRunsLength) {
    const Screen a = graphics(1);
    const Screen b = graphics(2);
    show(0, 99, a);    // refreshes 0..99: slots 0..49
    // Refresh 100 is even and so is sampled; one refresh is enough here to fill a slot.
    show(100, 100, b); // one refresh of b; slot 50
    show(101, 120, a); // the rest: a again
    const auto gif = finish(120);
    ASSERT_EQ(gif.error, "");
    ASSERT_EQ(gif.frames.size(), 3u);
    // Slots 0..49 (50 frames) = 7 whole groups (140 cs) + 1 frame (3 cs).
    EXPECT_EQ(gif.frames[0].delay_cs, 143);
    // Slot 50 is the second of its group (50 = 7 * 7 + 1), so it lasts 3 cs.
    EXPECT_EQ(gif.frames[1].delay_cs, 3);
    // Slots 51 to 55 finish a group with 3 + 3 + 3 + 3 + 2 = 14 cs, and slots 56 to 60 add 5 * 3 =
    // 15.
    EXPECT_EQ(gif.frames[2].delay_cs, 29);  // slots 51..60
    int total = 0;
    for (const auto& f : gif.frames) total += f.delay_cs;
    // 121 refreshes at 70.086 Hz last 172.6 cs; the 61 slots, 174.1 cs.
    EXPECT_EQ(total, 175);
    EXPECT_EQ(gif_reader::at(gif, 1, 0, 0), rgb(b, 2));
    EXPECT_EQ(gif_reader::at(gif, 2, 0, 0), rgb(a, 1));
}

TEST_F(GifTest, AChangeWithinTwoRefreshesThatComesBackIsNotAFrame) {
    const Screen a = graphics(1);
    show(0, 0, a);
    sink_->on_refresh(1, graphics(9), true);  // shown between two samples
    show(2, 5, a);
    const auto gif = finish(5);
    ASSERT_EQ(gif.error, "");
    ASSERT_EQ(gif.frames.size(), 1u);
    // Refreshes 0, 2 and 4 are sampled and show the same picture: three slots of 3 cs, merged into
    // one frame.
    EXPECT_EQ(gif.frames[0].delay_cs, 9);
}

TEST_F(GifTest, APictureThatComesJustBeforeTheEndIsTheLastFrame) {
    show(0, 40, graphics(1));
    // Refresh 41 belongs to slot 20, which was sampled at refresh 40 with the old picture. The end
    // of the run must put the new one in its place.
    show(41, 41, graphics(2));  // between two samples, and the run ends
    const auto gif = finish(41);
    ASSERT_EQ(gif.error, "");
    ASSERT_EQ(gif.frames.size(), 2u);
    // Twenty slots are two whole groups, 40 cs, and six more slots of 3 cs.
    EXPECT_EQ(gif.frames[0].delay_cs, 58);  // slots 0..19
    EXPECT_EQ(gif.frames[1].delay_cs, 2);   // slot 20, the seventh of its group
    EXPECT_EQ(gif_reader::at(gif, 1, 0, 0), rgb(graphics(2), 2));
}

TEST_F(GifTest, EachFrameHasItsOwnPaletteSoAFadeShows) {
    Screen s = graphics(0);
    // Colour 7 fills the left half and is faded below; colour 40 fills the right half and stays.
    for (int i = 0; i < 64000; ++i) s.pixels[i] = static_cast<uint8_t>(i % 320 < 160 ? 7 : 40);
    // Levels 63, 54, ... 0 are eight steps, each shown for two refreshes and so for one slot. The
    // last step covers refreshes 14 and 15.
    for (int level = 63, r = 0; level >= 0; level -= 9, r += 2) {
        for (int k = 0; k < 3; ++k) s.palette[7 * 3 + k] = static_cast<uint8_t>(level);
        show(r, r + 1, s);
    }
    const auto gif = finish(15);
    ASSERT_EQ(gif.error, "");
    ASSERT_EQ(gif.frames.size(), 8u);
    for (size_t k = 0; k < gif.frames.size(); ++k) {
        // The same widening from six to eight bits as in rgb(), worked out from the level: frame 1
        // has 54, which gives 216 | 3 = 219.
        const uint32_t v = static_cast<uint32_t>(((63 - 9 * k) << 2) | ((63 - 9 * k) >> 4));
        EXPECT_EQ(gif_reader::at(gif, k, 10, 10), v << 16 | v << 8 | v) << "frame " << k;
        // The other half keeps colour 40 throughout.
        EXPECT_EQ(gif_reader::at(gif, k, 600, 390), rgb(s, 40));
        // A new palette repaints the whole canvas.
        EXPECT_EQ(gif.frames[k].width, 640);
        EXPECT_EQ(gif.frames[k].height, 400);
    }
}

TEST_F(GifTest, UnchangedColoursWriteOnlyTheChangedRectangle) {
    Screen s = graphics(3);
    show(0, 1, s);
    s.pixels[50 * 320 + 100] = 15;  // one mode 13h pixel: 2 x 2 on the canvas
    s.pixels[60 * 320 + 120] = 15;
    show(2, 3, s);
    const auto gif = finish(3);
    ASSERT_EQ(gif.error, "");
    ASSERT_EQ(gif.frames.size(), 2u);
    const auto& f = gif.frames[1];
    // The changed pixels (100, 50) and (120, 60) land on the canvas at (200, 100) and (240, 120),
    // each 2 x 2. The rectangle around both ends before column 242 and row 122, hence 42 x 22.
    EXPECT_EQ(f.left, 200);
    EXPECT_EQ(f.top, 100);
    EXPECT_EQ(f.width, 42);
    EXPECT_EQ(f.height, 22);
    EXPECT_EQ(gif_reader::at(gif, 1, 200, 100), rgb(s, 15));
    EXPECT_EQ(gif_reader::at(gif, 1, 201, 101), rgb(s, 15));
    // This point is inside the rectangle but did not change, so it must be painted in its old
    // colour.
    EXPECT_EQ(gif_reader::at(gif, 1, 202, 100), rgb(s, 3));
    EXPECT_EQ(gif_reader::at(gif, 1, 0, 0), rgb(s, 3));
}

TEST_F(GifTest, TextAndGraphicsScreensShareTheCanvasAndPixelsRoundTrip) {
    // Noise fills the LZW table many times over; long runs make long codes.
    std::mt19937 random(7);
    Screen noise = graphics(0);
    for (auto& p : noise.pixels) p = static_cast<uint8_t>(random());
    Screen t = text_screen(0);
    // Each third row counts through colours 0 to 15 across the screen, and the rows between are
    // solid, so the data mixes short patterns with long runs.
    for (size_t i = 0; i < t.pixels.size(); ++i) t.pixels[i] = static_cast<uint8_t>((i / 640) % 3 == 0 ? i % 16 : 1);
    show(0, 1, t);
    show(2, 3, noise);
    show(4, 5, graphics(200));
    const auto gif = finish(5);
    ASSERT_EQ(gif.error, "");
    ASSERT_EQ(gif.frames.size(), 3u);
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            ASSERT_EQ(gif_reader::at(gif, 0, x, y), rgb(t, t.pixels[y * 640 + x])) << x << "," << y;
            // The canvas coordinates are halved, because each mode 13h pixel covers 2 x 2 canvas
            // pixels.
            ASSERT_EQ(gif_reader::at(gif, 1, x, y), rgb(noise, noise.pixels[(y / 2) * 320 + x / 2]))
                << x << "," << y;
        }
    }
    // The noise screen lends only its palette here; both graphics screens use the default one.
    EXPECT_EQ(gif_reader::at(gif, 2, 320, 200), rgb(noise, 200));
}

TEST_F(GifTest, TheFileIsValidBeforeFinishAndAfterTheRecorderIsDropped) {
    {
        // The recorder has seen no refresh yet, but the file on disk must already decode, with a
        // trailer and no frames.
        const auto gif = gif_reader::read_file(path_.string());
        EXPECT_EQ(gif.error, "");
        EXPECT_TRUE(gif.trailer);
        EXPECT_EQ(gif.frames.size(), 0u);
    }
    // The picture changes every second refresh, so 20 refreshes show ten pictures, one for each
    // slot.
    for (uint64_t r = 0; r < 20; ++r) sink_->on_refresh(r, graphics(static_cast<uint8_t>(r / 2)), r % 2 == 0);
    {
        // Nine frames are written, the tenth waits to see if it lasts.
        const auto gif = gif_reader::read_file(path_.string());
        EXPECT_EQ(gif.error, "");
        EXPECT_EQ(gif.frames.size(), 9u);
    }
    sink_.reset();  // as on an abandoned run: the destructor finishes
    const auto gif = gif_reader::read_file(path_.string());
    EXPECT_EQ(gif.error, "");
    // Dropping the recorder writes the waiting tenth frame, without a call to finish.
    EXPECT_EQ(gif.frames.size(), 10u);
}

TEST_F(GifTest, AVeryLongStillFrameIsSplitToFitTheDelayField) {
    const Screen a = graphics(5);
    // 30 minutes of refreshes: 63,000 slots, 180,000 cs.
    const uint64_t last = 126'000 - 1;
    // Passes the same screen each time and marks only the first refresh as changed, so the whole
    // run is one still picture.
    for (uint64_t r = 0; r <= last; ++r) sink_->on_refresh(r, a, r == 0);
    const auto gif = finish(last);
    ASSERT_EQ(gif.error, "");
    // A GIF delay has 16 bits and holds at most 65,535 cs, so 180,000 cs need at least three
    // frames.
    ASSERT_GE(gif.frames.size(), 3u);
    int total = 0;
    for (const auto& f : gif.frames) total += f.delay_cs;
    // The 63,000 slots are 9,000 groups of 20 cs, and splitting the picture must neither lose nor
    // add time.
    EXPECT_EQ(total, 180'000);
    EXPECT_EQ(gif_reader::at(gif, gif.frames.size() - 1, 0, 0), rgb(a, 5));
}

TEST(GifRecorder, AFileThatCannotBeWrittenIsRefusedWithAReason) {
    std::string why;
    // The folder does not exist, so the file cannot be created. The caller gets a null recorder
    // and a reason that names the path.
    auto sink = vpc::make_gif_recorder("/nonexistent-folder/x.gif", &why);
    EXPECT_FALSE(sink);
    EXPECT_NE(why.find("/nonexistent-folder/x.gif"), std::string::npos) << why;
}

}  // namespace
