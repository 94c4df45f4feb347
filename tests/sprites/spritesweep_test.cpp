// spritesweep end to end: the typed notes, the grey fade, the title, the
// sweep's columns, speed and ball counts, the keys, the closing line, and the
// stop when the frames cannot be obtained.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nomemory.h"
#include "testing.h"
#include "vga.h"
#include "videoswa.h"

namespace {

using vpc::Screen;
using vpc::ScreenKind;
using vpc::testing::Result;

const std::string note1 = "Notes about this demo: While watching keep in mind that each ball is a";
const std::string note2 = "single sprite, and originally are a square sprite with hidden flash using";
const std::string note3 = "an interesting technique. AND NOTICE NO FLICKER!!!";
const std::string credit = "     ...This psuedo-mini-demo was coded by Dusk Harvest...";
const std::string prompt = "press any key to start this shitty thing...";

std::string padded(const std::string& text) { return text + std::string(79 - text.size(), '\0'); }

std::string console_up_to_the_key() {
    return padded(note1) + "\n" + padded(note2) + "\n" + padded(note3) + "\n\n" + credit + "\n" +
           "\n\n\n\n\n" + prompt;
}

// Where the balls of a frame are: the left column of their boxes and the top
// rows of the highest and the lowest ball (ball colours are 97..111 and
// occur nowhere else).
struct Balls {
    int column = -1;
    int top_min = 0, top_max = 0;
    int count() const {
        // Ball k is drawn while balls > k; the column's extent tells how many.
        static const int tops[12][2] = {{0, 0},   {75, 75}, {75, 85},  {65, 85},  {65, 95},  {45, 95},
                                        {45, 115}, {35, 115}, {35, 125}, {25, 125}, {25, 135}, {15, 135}};
        if (column < 0) return 0;
        for (int n = 1; n <= 11; ++n) {
            if (tops[n][0] == top_min && tops[n][1] == top_max) return n;
        }
        return -1;
    }
};

Balls find_balls(const Screen& s) {
    Balls b;
    int x0 = 320, y0 = 200, y1 = -1;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const uint8_t p = s.pixels[y * 320 + x];
            if (p >= 97 && p <= 111) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    if (y1 >= 0) b = {x0 - 1, y0 - 1, y1 - 19};
    return b;
}

std::vector<uint8_t> title_frame() {
    std::vector<uint8_t> f(64000, 0);
    for (int y = 0; y < 98; ++y) {
        for (int x = 0; x < 319; ++x) f[(y + 1) * 320 + x + 1] = static_cast<uint8_t>(spritesweep::TITLE[319 * y + x]);
    }
    return f;
}

void put_ball(std::vector<uint8_t>& f, int xloc, int yloc) {
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 24; ++x) {
            if (const uint16_t w = spritesweep::BALL[24 * y + x]) f[(yloc + y) * 320 + xloc + x] = static_cast<uint8_t>(w);
        }
    }
}

bool blank_cell(uint8_t c) { return c == 0 || c == ' '; }

// One key at the prompt at 1 s, one during the first rightward pass at 4 s.
const Result& first_cycle_run() {
    static const Result r = vpc::testing::run(spritesweep::main, {{"--keys", "1,4"}});
    return r;
}

TEST(Notes, AreTypedByteByByteWithTheirZeroBytesAndWaits) {
    const Result& r = first_cycle_run();
    ASSERT_EQ(r.exit_code, 0) << r.error;
    ASSERT_GE(r.console.size(), console_up_to_the_key().size());
    EXPECT_EQ(r.console.substr(0, console_up_to_the_key().size()), console_up_to_the_key());

    // Byte j of the first note is printed at 3j ms, of the second at
    // 237 + 2j ms, of the third at 395 + j ms; the credit line and the prompt
    // after the 100 ms pause, at 574 ms. Each text frame shows exactly the
    // characters printed before it.
    struct Typed {
        int64_t ms;
        int row, column;
        char ch;
    };
    std::vector<Typed> typed;
    const std::string* notes[3] = {&note1, &note2, &note3};
    const int64_t start[3] = {0, 237, 395}, step[3] = {3, 2, 1};
    for (int n = 0; n < 3; ++n) {
        for (size_t j = 0; j < notes[n]->size(); ++j) typed.push_back({start[n] + step[n] * int64_t(j), n, int(j), (*notes[n])[j]});
    }
    for (size_t j = 0; j < credit.size(); ++j) typed.push_back({574, 4, int(j), credit[j]});
    for (size_t j = 0; j < prompt.size(); ++j) typed.push_back({574, 10, int(j), prompt[j]});

    int text_frames = 0;
    for (const auto& f : r.frames) {
        if (f.screen.kind != ScreenKind::text80x25) break;
        ++text_frames;
        const int64_t t = vpc::refresh_time_ns(f.refresh);
        for (int row = 0; row < 25; ++row) {
            const auto chars = f.screen.text_row(row);
            for (int col = 0; col < 80; ++col) {
                char expect = 0;
                for (const auto& ty : typed) {
                    if (ty.row == row && ty.column == col && ty.ms * 1'000'000 < t) expect = ty.ch;
                }
                if (blank_cell(static_cast<uint8_t>(expect))) {
                    ASSERT_TRUE(blank_cell(chars[col])) << "row " << row << " column " << col << " at " << t;
                } else {
                    ASSERT_EQ(chars[col], expect) << "row " << row << " column " << col << " at " << t;
                }
            }
        }
    }
    EXPECT_GT(text_frames, 30);  // the typing spans about 40 refreshes
}

TEST(Fade, FillsTheScreenThroughTheGreysUpToWhiteAndDownToGreyTwo) {
    const Result& r = first_cycle_run();
    std::vector<int> shown;
    for (const auto& f : r.frames) {
        if (f.screen.kind != ScreenKind::graphics13) continue;
        const uint8_t v = f.screen.pixels[0];
        if (!std::all_of(f.screen.pixels.begin(), f.screen.pixels.end(), [v](uint8_t p) { return p == v; })) break;
        if (v != 0) {
            for (int c = 0; c < 3; ++c) EXPECT_EQ(f.screen.palette[3 * v + c], v) << "grey " << int(v);
        }
        if (shown.empty() || shown.back() != v) shown.push_back(v);
    }
    std::vector<int> expected = {0};
    for (int v = 1; v <= 63; ++v) expected.push_back(v);
    for (int v = 62; v >= 2; --v) expected.push_back(v);
    EXPECT_EQ(shown, expected);
}

TEST(Title, IsShownAtOneOneOnBlackInItsPalette) {
    const Result& r = first_cycle_run();
    const auto want = title_frame();
    auto it = std::find_if(r.frames.begin(), r.frames.end(), [&](const auto& f) {
        return f.screen.kind == ScreenKind::graphics13 && f.screen.pixels == want;
    });
    ASSERT_NE(it, r.frames.end());
    // Entries 0..63 that the palette does not name stay grey from the fade,
    // the others keep the default of mode 13h.
    const std::vector<int> named = {1,   7,   8,   9,   20,  21,  22,  23,  24,  25,  26,  27,  28,  29,
                                    30,  31,  35,  38,  40,  41,  42,  45,  47,  135, 137, 138, 139, 140,
                                    141, 142, 143, 144, 160, 172, 173, 174, 175, 218, 219, 221, 223, 227,
                                    228, 232, 233, 234, 235, 236, 237, 238};
    const auto defaults = vpc::Vga::default_palette_13h();
    const auto& pal = it->screen.palette;
    EXPECT_EQ(pal[3 * 97 + 1], 59);
    EXPECT_EQ(pal[3 * 159 + 2], 16);
    for (int n = 0; n < 256; ++n) {
        if (std::count(named.begin(), named.end(), n) || (n >= 97 && n <= 111) || (n >= 145 && n <= 159)) continue;
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(pal[3 * n + c], n < 64 ? n : defaults[3 * n + c]) << "entry " << n;
        }
    }
}

TEST(Sweep, FirstCycleShowsTwoBallsAtEveryOtherColumnThereAndBack) {
    const Result& r = first_cycle_run();
    std::vector<int> columns;
    std::vector<int64_t> times;
    const vpc::Screen* first = nullptr;
    for (const auto& f : r.frames) {
        if (f.screen.kind != ScreenKind::graphics13) continue;
        const Balls b = find_balls(f.screen);
        if (b.column < 0) continue;
        if (!first) first = &f.screen;
        EXPECT_EQ(b.count(), 2) << "at column " << b.column;
        columns.push_back(b.column);
        times.push_back(vpc::refresh_time_ns(f.refresh));
    }
    // The key at 4 s came during the rightward pass.
    ASSERT_GE(times.size(), 125u);
    EXPECT_LT(times.front(), 4'000'000'000);
    EXPECT_GT(times[124], 4'000'000'000);
    std::vector<int> expected;
    for (int i = 20; i < 270; i += 2) expected.push_back(i);
    for (int i = 270; i > 20; i -= 2) expected.push_back(i);
    ASSERT_EQ(expected.size(), 250u);
    // The cycle runs to its end, and no other follows.
    EXPECT_EQ(columns, expected);

    ASSERT_NE(first, nullptr);
    auto want = title_frame();
    put_ball(want, 20, 75);
    put_ball(want, 20, 85);
    EXPECT_EQ(first->pixels, want);
}

TEST(Sweep, EndsWithTheClosingLineOnTheGraphicsScreenAndTheKeyUnread) {
    const Result& r = first_cycle_run();
    const std::string closing = "\nCoded by Dusk Harvest\n";
    EXPECT_EQ(r.console, console_up_to_the_key() + closing);
    EXPECT_EQ(r.keys_waiting, 1);
    const Screen& s = r.final_screen;
    ASSERT_EQ(s.kind, ScreenKind::graphics13);
    // The screen was cleared; the line is drawn in the second text row.
    int lit = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (s.pixels[y * 320 + x] == 0) continue;
            ++lit;
            ASSERT_TRUE(y >= 8 && y < 16 && x < 21 * 8) << x << "," << y;
        }
    }
    EXPECT_GT(lit, 0);
}

TEST(Sweep, IsSkippedWhenAKeyIsAlreadyWaiting) {
    // A second key typed at the prompt, and a key that delivers two bytes.
    struct Case {
        const char* keys;
        int left_waiting;
    };
    for (const Case c : {Case{"1,1", 1}, Case{"1:up", 0}}) {
        const Result r = vpc::testing::run(spritesweep::main, {{"--keys", c.keys, "--auto-key", "0"}});
        ASSERT_EQ(r.exit_code, 0) << c.keys << ": " << r.error;
        // One clear, 125 fade fills, the title: nothing else reached video memory.
        EXPECT_EQ(r.video_block_writes, 127u) << c.keys;
        for (const auto& f : r.frames) {
            if (f.screen.kind == ScreenKind::graphics13) {
                EXPECT_LT(find_balls(f.screen).column, 0) << c.keys;
            }
        }
        EXPECT_EQ(r.keys_waiting, c.left_waiting) << c.keys;
        EXPECT_TRUE(r.console.ends_with(prompt + "\nCoded by Dusk Harvest\n")) << c.keys;
    }
}

TEST(Frames, AFailedRequestStopsBeforeTheModeSwitch) {
    // 100 KB hold page1 but not background; 50 KB hold neither.
    for (const char* mem : {"100", "50"}) {
        const Result r = vpc::testing::run(spritesweep::main, {{"--keys", "1", "--mem", mem}});
        EXPECT_EQ(r.exit_code, nomemory::exit_code) << mem << ": " << r.error;
        EXPECT_EQ(r.console, console_up_to_the_key() + "\nNot enough memory for the off-screen frames (64,000 bytes each).\n") << mem;
        EXPECT_EQ(r.final_screen.kind, ScreenKind::text80x25) << mem;
        EXPECT_EQ(r.video_block_writes, 0u) << mem;
    }
}

// The sweep over two ball-count periods and past the first halving of the
// speed, watched refresh by refresh in this process.
struct Shown {
    uint64_t refresh;
    Balls balls;
};

class Watch : public vpc::FrameSink {
public:
    Watch(std::vector<Shown>* out, std::vector<uint8_t>* first_eleven) : out_(out), eleven_(first_eleven) {}
    void on_refresh(uint64_t refresh, const Screen& screen, bool changed) override {
        if (!changed || screen.kind != ScreenKind::graphics13) return;
        out_->push_back({refresh, find_balls(screen)});
        if (eleven_->empty() && out_->back().balls.count() == 11) *eleven_ = screen.pixels;
    }

private:
    std::vector<Shown>* out_;
    std::vector<uint8_t>* eleven_;
};

struct Cycle {
    int step = 0;
    int count = 0;
    std::vector<int> columns;
    bool title_alone_before = false;
};

TEST(Sweep, SpeedsUpEachCycleHalvesAfterFiftyOneAndCyclesTheBallCount) {
    std::vector<Shown> shown;
    std::vector<uint8_t> first_eleven;
    {
        vpc::testing::Session session({"--keys", "1,31", "--auto-key", "0"});
        session.machine().add_sink(std::make_unique<Watch>(&shown, &first_eleven));
        spritesweep::main();
    }
    // Split the ball frames into cycles: each starts with its rightward pass
    // at column 20.
    std::vector<Cycle> cycles;
    bool alone = false;
    for (const auto& s : shown) {
        if (s.balls.column < 0) {
            alone = true;
            continue;
        }
        if (s.balls.column == 20) {
            cycles.push_back({});
            cycles.back().count = s.balls.count();
            cycles.back().title_alone_before = alone;
        }
        ASSERT_FALSE(cycles.empty());
        EXPECT_EQ(s.balls.count(), cycles.back().count);
        cycles.back().columns.push_back(s.balls.column);
        alone = false;
    }
    // xpos runs 1..51, then 26 after the halving: the cycles with balls are
    // 1..20, 24..44, 48..52 (21..23 and 45..47 show the title alone, as the
    // title frame before cycle 1 does).
    const int per_period[24] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 1};
    std::vector<int> expected_cycles;
    for (int n = 1; n <= 52; ++n) {
        if (per_period[(n - 1) % 24] > 0) expected_cycles.push_back(n);
    }
    ASSERT_GE(cycles.size(), expected_cycles.size());
    int elevens = 0;
    for (size_t k = 0; k < expected_cycles.size(); ++k) {
        const int n = expected_cycles[k];
        const int xpos = n <= 51 ? n : 26;
        const Cycle& c = cycles[k];
        std::vector<int> columns;
        for (int i = 20; i < 270; i += xpos + 1) columns.push_back(i);
        for (int i = 270; i > 20; i -= xpos + 1) columns.push_back(i);
        EXPECT_EQ(c.columns, columns) << "cycle " << n;
        EXPECT_EQ(c.count, per_period[(n - 1) % 24]) << "cycle " << n;
        EXPECT_EQ(c.title_alone_before, n == 1 || n == 24 || n == 48) << "cycle " << n;
        elevens += n <= 24 && c.count == 11;
    }
    EXPECT_EQ(elevens, 1);
    const std::vector<int> fifty_one = {20, 72, 124, 176, 228, 270, 218, 166, 114, 62};
    EXPECT_EQ(cycles[expected_cycles.size() - 2].columns, fifty_one);

    // The first frame with all 11 balls (cycle 10, column 20): drawn in the
    // order of their row offsets, each later ball covering the earlier ones.
    auto want = title_frame();
    for (const int offset : {0, 10, -10, 20, -30, 40, -40, 50, -50, 60, -60}) put_ball(want, 20, 75 + offset);
    EXPECT_EQ(first_eleven, want);
}

}  // namespace

// The pace of the run. Nothing in the fade, the title or the sweep waits:
// each block write into video memory and each key test takes the next
// display refresh (the virtual PC's pacing), so the script's counts fix the
// refresh of every picture. Counting these pacing points from the screen
// clear after the key at 1 s (refresh 70): point m is shown at refresh 71 + m;
// the 125 fade fills are points 1..125, the title 126, the first key test
// 127, and each cycle's frames follow its key test.
namespace {

constexpr uint64_t key_refresh = 70;  // the last refresh begun at 1 s

// Frames of one cycle: both passes, each ceil(250 / (xpos + 1)).
int cycle_frames(int xpos) { return 2 * ((250 + xpos) / (xpos + 1)); }

struct Pace {
    int cycles = 0;
    uint64_t video_writes = 127;  // the clear, the fills and the title
    uint64_t last_key_test = 127;
};

// The cycles that run before a key pressed at key_ns is seen.
Pace pace_until(int64_t key_ns) {
    Pace p;
    int xpos = 0;
    const int64_t test_ns = 1'000'000;  // a key test lets 1 ms pass
    while (vpc::refresh_time_ns(key_refresh + p.last_key_test) + test_ns < key_ns) {
        xpos++;
        const int frames = cycle_frames(xpos);
        p.cycles++;
        p.video_writes += frames;
        p.last_key_test += frames + 1;
        if (xpos > 50) xpos /= 2;
    }
    return p;
}

}  // namespace

TEST(Pace, FadeFillsTitleAndFirstCycleEachTakeOneRefresh) {
    const Result& r = first_cycle_run();
    // What each refresh from the clear on shows: the cleared screen in the
    // fade's palette (the first fill, of 0, changes nothing), the greys 1..63
    // and back to 2, the title, then the first cycle's frames.
    std::vector<std::pair<uint64_t, std::string>> want;
    want.push_back({71, "fill 0"});
    for (int v = 1; v <= 62; ++v) want.push_back({72 + uint64_t(v), "fill " + std::to_string(v)});
    for (int v = 63; v >= 2; --v) want.push_back({135 + uint64_t(63 - v), "fill " + std::to_string(v)});
    want.push_back({197, "title"});
    for (int j = 1; j <= 250; ++j) want.push_back({198 + uint64_t(j), "balls at " + std::to_string(j <= 125 ? 18 + 2 * j : 522 - 2 * j)});

    const auto title = title_frame();
    std::vector<std::pair<uint64_t, std::string>> got;
    for (const auto& f : r.frames) {
        if (f.screen.kind != ScreenKind::graphics13) continue;
        const uint8_t v = f.screen.pixels[0];
        const Balls b = find_balls(f.screen);
        if (std::all_of(f.screen.pixels.begin(), f.screen.pixels.end(), [v](uint8_t p) { return p == v; })) {
            got.push_back({f.refresh, "fill " + std::to_string(v)});
        } else if (f.screen.pixels == title) {
            got.push_back({f.refresh, "title"});
        } else if (b.column >= 0) {
            got.push_back({f.refresh, "balls at " + std::to_string(b.column)});
        }
    }
    ASSERT_GE(got.size(), want.size());
    for (size_t n = 0; n < want.size(); ++n) {
        ASSERT_EQ(got[n], want[n]) << "picture " << n;
    }
    EXPECT_EQ(got.size(), want.size()) << "a picture after the first cycle";
    const Pace p = pace_until(4'000'000'000);
    EXPECT_EQ(p.cycles, 1);
    EXPECT_EQ(r.video_block_writes, p.video_writes);
}

TEST(Pace, EveryCycleShowsItsFramesAndNothingElse) {
    // Past the first halving of the speed (cycle 52), frames not recorded.
    vpc::testing::Options o;
    o.args = {"--keys", "1,31", "--auto-key", "0"};
    o.record_frames = false;
    const Result r = vpc::testing::run(spritesweep::main, o);
    ASSERT_EQ(r.exit_code, 0) << r.error;
    const Pace p = pace_until(31'000'000'000);
    ASSERT_GT(p.cycles, 52);
    EXPECT_EQ(r.video_block_writes, p.video_writes) << p.cycles << " cycles";
    // The run ends after its last key test, at the next refresh.
    EXPECT_EQ(r.end_ns, vpc::refresh_time_ns(key_refresh + p.last_key_test + 1)) << p.cycles << " cycles";
}

TEST(Pace, NoTimePassesBetweenThePromptKeyAndTheSweep) {
    // Unpaced, only the program's own waits let time pass: none from the key
    // read at the prompt to the first key test, which takes 1 ms and finds
    // the second key.
    vpc::testing::Session session({"--keys", "1,1", "--fps", "0", "--auto-key", "0"});
    spritesweep::main();
    EXPECT_EQ(session.machine().now_ns(), 1'001'000'000);
}

TEST(Pace, UnpacedTheSweepWaitsOnlyInItsKeyTests) {
    // With the second key at 1.05 s, the key tests at 1.001, 1.002, ... s
    // let 49 cycles run; the 50th test sees the key.
    vpc::testing::Options o;
    o.args = {"--keys", "1,1.05", "--fps", "0", "--auto-key", "0"};
    o.record_frames = false;
    const Result r = vpc::testing::run(spritesweep::main, o);
    ASSERT_EQ(r.exit_code, 0) << r.error;
    uint64_t writes = 127;
    int xpos = 0;
    for (int cycle = 1; cycle <= 49; ++cycle) {
        xpos++;
        writes += cycle_frames(xpos);
        if (xpos > 50) xpos /= 2;
    }
    EXPECT_EQ(r.video_block_writes, writes);
    // The run ends at the key, and the end waits for the next refresh.
    EXPECT_EQ(r.end_ns, vpc::refresh_time_ns(vpc::refresh_at(1'050'000'000) + 1));
}
