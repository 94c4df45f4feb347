// Golden runs: a record written from a run is matched by that run, and each
// kind of difference names the first frame it touches, what differs in it,
// and leaves the pictures behind.
#include "golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using vpc::Screen;
using vpc::ScreenKind;
using vpc::testing::Frame;
using vpc::testing::Result;

// Builds a mode 13h screen of one colour. Only the red byte of each palette entry is set, to the
// index modulo 64, so entry 70 has red 6; the DAC case below expects (6, 0, 0) there.
Screen graphics(uint8_t fill) {
    Screen s;
    s.kind = ScreenKind::graphics13;
    s.width = 320;
    s.height = 200;
    s.pixels.assign(320 * 200, fill);
    for (int e = 0; e < 256; e++) s.palette[3 * e] = static_cast<uint8_t>(e & 63);
    return s;
}

// An 80x50 text screen. The size is left at what a new Screen holds, while the pixels are sized
// for 640 x 400. The text takes two bytes a cell, and 0x20 fills both the character and the
// attribute byte.
Screen text() {
    Screen s;
    s.kind = ScreenKind::text80x50;
    s.pixels.assign(640 * 400, 0);
    s.text.assign(80 * 50 * 2, 0x20);
    return s;
}

// Four frames: two pictures, a text screen between them and a last picture,
// so that the stored differences run through a change of frame size.
Result recorded_run() {
    // The refresh numbers 1, 2, 5 and 9 have gaps on purpose of the checks: a frame's index and
    // its refresh number differ, so a message that mixes them up is caught. Frame 3, for example,
    // is refresh 9.
    Result r;
    Screen a = graphics(0);
    Screen b = graphics(0);
    // Fifty pixels of row 100, columns 10 to 59, are all that sets the second picture apart from
    // the first.
    for (int x = 10; x < 60; x++) b.pixels[100 * 320 + x] = 4;
    Screen c = graphics(7);
    // The single 4 in a field of 7 is the pixel that the first case of the difference table turns
    // into 9.
    c.pixels[7 * 320 + 5] = 4;
    r.frames = {{1, a}, {2, b}, {5, text()}, {9, c}};
    return r;
}

// Gives each test a fresh record named "run", written from recorded_run(), in directories of its
// own. Tests then compare altered copies of that run with it.
class GoldenRecord : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name goes into both paths, so that tests do not share records or pictures.
        const auto* t = ::testing::UnitTest::GetInstance()->current_test_info();
        where.records = std::filesystem::path(::testing::TempDir()) / "golden-records" / t->name();
        where.pictures = std::filesystem::path(::testing::TempDir()) / "golden-pictures" / t->name();
        std::filesystem::remove_all(where.records);
        // The pictures directory is removed but not made again, so its mere existence later shows
        // that a comparison wrote into it.
        std::filesystem::remove_all(where.pictures);
        std::filesystem::create_directories(where.records);
        setenv("DEMO_GOLDEN_UPDATE", "1", 1);
        const bool written = golden::matches(recorded_run(), "run", where);
        // The variable must be cleared before the assertion, which returns from SetUp when it
        // fails. Left set, it would make later comparisons rewrite their records instead of
        // checking them.
        unsetenv("DEMO_GOLDEN_UPDATE");
        ASSERT_TRUE(written);
    }
    // Compares a run that is expected to differ and returns the message. A run that matches after
    // all is reported here, and the caller goes on with whatever message there is.
    std::string failure(const Result& r) {
        const auto m = golden::matches(r, "run", where);
        EXPECT_FALSE(m);
        return m.message();
    }
    bool picture(const char* file) { return std::filesystem::exists(where.pictures / file); }
    golden::Places where;
};

}  // namespace

TEST_F(GoldenRecord, OneLinePerFrameAndTheSameRunMatches) {
    EXPECT_TRUE(golden::matches(recorded_run(), "run", where));
    const auto lines = golden::lines(recorded_run());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].refresh, 5u);
    EXPECT_EQ(lines[2].kind, ScreenKind::text80x50);
    EXPECT_NE(lines[0].digest, lines[1].digest);
    // A matching run leaves no pictures, not even an empty directory.
    EXPECT_FALSE(std::filesystem::exists(where.pictures));
}

TEST_F(GoldenRecord, DigestCoversPixelsPaletteTextAndKind) {
    const Screen base = graphics(0);
    const uint64_t d = golden::digest(base);
    Screen s = base;
    // The last of the 320 * 200 = 64,000 pixels, and below the last of the 768 palette bytes, so a
    // digest that stopped short of either end would fail.
    s.pixels[63999] = 1;
    EXPECT_NE(golden::digest(s), d);
    s = base;
    s.palette[767] ^= 1;
    EXPECT_NE(golden::digest(s), d);
    Screen t = text();
    const uint64_t dt = golden::digest(t);
    // Byte 1 is the attribute of the first cell, so this covers attributes and not only
    // characters.
    t.text[1] = 7;
    EXPECT_NE(golden::digest(t), dt);
    t = text();
    // The bytes stay the same and only the kind changes.
    t.kind = ScreenKind::text80x25;
    EXPECT_NE(golden::digest(t), dt);
}

// Each case makes one change to a fresh run, then lists the phrases the message must hold and the
// pictures that must exist. The offsets match the places named: text byte 2 * (80 * 3 + 4) = 488
// is the character in row 3, column 4. A changed refresh number or an extra frame needs only the
// actual picture, a missing frame only the expected one.
TEST_F(GoldenRecord, EachDifferenceNamesTheFirstFrameItTouches) {
    const struct {
        const char* what;
        std::function<void(Result&)> change;
        std::vector<std::string> said;
        std::vector<const char*> pictures;
    } cases[] = {
        {"a pixel of the last frame",
         [](Result& r) { r.frames[3].screen.pixels[7 * 320 + 5] = 9; },
         {"frame 3 (refresh 9)", "1 pixels differ, the first at column 5, row 7: 9 instead of 4"},
         {"run-000009-actual.png", "run-000009-expected.png"}},
        {"a DAC entry of the second frame",
         [](Result& r) { r.frames[1].screen.palette[3 * 70 + 2] = 5; },
         {"frame 1 (refresh 2)", "1 DAC entries differ, the first 70: (6, 0, 5) instead of (6, 0, 0)"},
         {"run-000002-actual.png", "run-000002-expected.png"}},
        {"a text cell",
         [](Result& r) { r.frames[2].screen.text[2 * (80 * 3 + 4)] = 'A'; },
         {"frame 2 (refresh 5)", "1 bytes of text cells differ, the first in row 3, column 4"},
         {"run-000005-actual.png", "run-000005-expected.png"}},
        {"a frame shown later",
         [](Result& r) { r.frames[3].refresh = 10; },
         {"frame 3 (refresh 10)", "the same picture, shown at refresh 10 instead of 9"},
         {"run-000010-actual.png"}},
        {"a frame more",
         [](Result& r) { r.frames.push_back({12, graphics(1)}); },
         {"the run shows 5 frames, the record 4; the first extra one is frame 4 (refresh 12)"},
         {"run-000012-actual.png"}},
        {"a frame less",
         [](Result& r) { r.frames.pop_back(); },
         {"the run ends after 3 frames, the record has 4; the first missing one is frame 3 (refresh 9)"},
         {"run-000009-expected.png"}},
    };
    for (const auto& c : cases) {
        // Pictures of the case before would otherwise satisfy the checks of this one.
        std::filesystem::remove_all(where.pictures);
        Result r = recorded_run();
        c.change(r);
        const std::string message = failure(r);
        for (const std::string& s : c.said) EXPECT_NE(message.find(s), std::string::npos) << c.what << ":\n" << message;
        EXPECT_NE(message.find("DEMO_GOLDEN_UPDATE=1"), std::string::npos) << c.what;
        for (const char* p : c.pictures) EXPECT_TRUE(picture(p)) << c.what << ": " << p;
    }
}

TEST_F(GoldenRecord, WithoutTheStoredFramesTheLastMatchingFrameIsShown) {
    // With the frames gone only the digests remain. They still find the frame that differs, but
    // the expected picture can no longer be drawn.
    std::filesystem::remove(where.records / "run.frames");
    Result r = recorded_run();
    r.frames[3].screen.pixels[0] = 1;
    const std::string message = failure(r);
    EXPECT_NE(message.find("frame 3 (refresh 9)"), std::string::npos) << message;
    EXPECT_NE(message.find("does not hold the recorded frames"), std::string::npos) << message;
    EXPECT_TRUE(picture("run-000009-actual.png"));
    // Refresh 5 is frame 2, the last one before the changed frame 3.
    EXPECT_TRUE(picture("run-000005-matched.png"));
}

TEST_F(GoldenRecord, UnknownRecordFailsAndTheUpdateAcceptsAChange) {
    const auto none = golden::matches(recorded_run(), "other", where);
    EXPECT_FALSE(none);
    EXPECT_NE(std::string(none.message()).find("there is no record"), std::string::npos) << none.message();

    Result changed = recorded_run();
    changed.frames[0].screen.pixels[5] = 3;
    // The failed comparison comes first, to show that the change is refused until the update
    // accepts it.
    EXPECT_FALSE(golden::matches(changed, "run", where));
    setenv("DEMO_GOLDEN_UPDATE", "1", 1);
    EXPECT_TRUE(golden::matches(changed, "run", where));
    unsetenv("DEMO_GOLDEN_UPDATE");
    EXPECT_TRUE(golden::matches(changed, "run", where));
    // The update replaced the record, so the run that matched before now fails.
    EXPECT_FALSE(golden::matches(recorded_run(), "run", where));
}

TEST_F(GoldenRecord, FramesTooLargeToKeepLeaveTheDigestsAlone) {
    // Twenty frames of noise deflate to more than 1,000,000 bytes.
    Result noisy;
    // A fixed seed gives the same noise each time.
    uint32_t state = 1;
    for (uint64_t n = 0; n < 20; n++) {
        Screen s = graphics(0);
        for (uint8_t& p : s.pixels) {
            // The unsigned product wraps modulo 2^32. The top byte is used because the low bits of
            // such a generator repeat after short periods. Twenty frames hold 20 * 64,000 =
            // 1,280,000 of these bytes, which deflate can hardly shrink.
            state = state * 1103515245u + 12345u;
            p = static_cast<uint8_t>(state >> 24);
        }
        // Refreshes start at 1, so index 5 below is refresh 6 and the last match before it is
        // refresh 5.
        noisy.frames.push_back({n + 1, s});
    }
    setenv("DEMO_GOLDEN_UPDATE", "1", 1);
    const bool written = golden::matches(noisy, "noisy", where);
    unsetenv("DEMO_GOLDEN_UPDATE");
    ASSERT_TRUE(written);
    EXPECT_TRUE(std::filesystem::exists(where.records / "noisy.txt"));
    EXPECT_FALSE(std::filesystem::exists(where.records / "noisy.frames"));
    EXPECT_TRUE(golden::matches(noisy, "noisy", where));

    // Flipping a bit changes the pixel whatever noise value it holds.
    noisy.frames[5].screen.pixels[100] ^= 1;
    const auto m = golden::matches(noisy, "noisy", where);
    EXPECT_FALSE(m);
    EXPECT_NE(std::string(m.message()).find("frame 5 (refresh 6)"), std::string::npos) << m.message();
    EXPECT_TRUE(picture("noisy-000006-actual.png"));
    EXPECT_TRUE(picture("noisy-000005-matched.png"));
}
