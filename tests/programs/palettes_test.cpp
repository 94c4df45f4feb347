// Every program's whole palette: all 256 DAC entries as the screen shows them
// once the program has set its colours, against tables of the programs'
// colours over the BIOS default palette of mode 13h (or over black, where a
// fade-out has cleared the DAC first).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "../blow/blow_palette.h"
#include "beta.h"
#include "beta1.h"
#include "flydots/gamma.h"
#include "loader.h"
#include "qor.h"
#include "qorblow.h"
#include "testing.h"
#include "vga.h"
#include "videoswa.h"
#include "wavefly/gamma.h"

namespace {

using Palette = std::array<uint8_t, 768>;
using vpc::testing::Result;

struct Rgb {
    int r, g, b;
};

// Entries first..last get f(entry); the DAC keeps the low 6 bits.
void set(Palette& p, int first, int last, const std::function<Rgb(int)>& f) {
    for (int e = first; e <= last; e++) {
        const Rgb c = f(e);
        p[3 * e] = static_cast<uint8_t>(c.r & 63);
        p[3 * e + 1] = static_cast<uint8_t>(c.g & 63);
        p[3 * e + 2] = static_cast<uint8_t>(c.b & 63);
    }
}

void set(Palette& p, int e, Rgb c) {
    set(p, e, e, [c](int) { return c; });
}

// Consecutive entries from first on, one colour each.
void set(Palette& p, int first, std::initializer_list<Rgb> colours) {
    for (const Rgb& c : colours) set(p, first++, c);
}

Palette bios() { return vpc::Vga::default_palette_13h(); }

// -- the programs' colours ---------------------------------------------------

Palette morphdots_palette() {
    Palette p = bios();
    set(p, 1, 62, [](int e) { return Rgb{e, e, e}; });
    set(p, 63, 124, [](int e) { return Rgb{0, 0, e - 62}; });
    return p;
}

Palette flydots_palette() {
    Palette p = bios();
    set(p, 1, {0, 10, 60});
    set(p, 2, 63, [](int e) { return Rgb{0, 0, e - 1}; });
    set(p, 64, 125, [](int e) { return Rgb{0, 0, e - 63}; });
    return p;
}

Palette wavefly_palette() {
    Palette p = bios();
    set(p, 1, {0, 10, 60});
    set(p, 2, 25, [](int e) { return Rgb{0, 2 * (e + 5), 0}; });
    set(p, 26, 68, [](int e) { return Rgb{e - 6, e - 6, e - 6}; });
    return p;
}

Palette ringtrail_palette() {
    Palette p = bios();
    set(p, 1, {{0, 10, 60}, {0, 10, 50}, {0, 10, 40}, {0, 10, 30}, {0, 10, 20}, {0, 10, 10}});
    set(p, 7, 25, [](int e) { return Rgb{0, 2 * e + 10, 0}; });
    set(p, 26, 68, [](int e) { return Rgb{e - 6, e - 6, e - 6}; });
    return p;
}

Palette wavespin_palette() {
    Palette p = bios();
    set(p, 1, 24, [](int e) { return Rgb{0, 2 * (e + 6), 0}; });
    set(p, 25, 67, [](int e) { return Rgb{e - 5, e - 5, e - 5}; });
    return p;
}

// The ball's greens and the title's colours over the grey fade's entries
// 0..63 (n, n, n); the others keep the default.
Palette spritesweep_palette() {
    Palette p = bios();
    set(p, 0, 63, [](int e) { return Rgb{e, e, e}; });
    const int levels[15] = {59, 56, 53, 50, 47, 44, 41, 38, 34, 31, 28, 25, 22, 19, 16};
    for (int k = 0; k < 15; k++) {
        set(p, 97 + k, {k < 3 ? 0 : 1, levels[k], 0});
        set(p, 145 + k, {0, 0, levels[k]});
    }
    set(p, 1, {0, 0, 42});
    set(p, 7, {{42, 42, 42}, {21, 21, 21}, {21, 21, 63}});
    const int greys[12] = {45, 42, 38, 35, 31, 28, 25, 21, 18, 14, 11, 8};
    for (int k = 0; k < 12; k++) set(p, 20 + k, {greys[k], greys[k], greys[k]});
    const int reds[7][2] = {{35, 53}, {38, 44}, {40, 38}, {41, 34}, {42, 31}, {45, 22}, {47, 16}};
    for (const auto& r : reds) set(p, r[0], {r[1], 0, 0});
    set(p, 135, {0, 23, 39});
    set(p, 137, {{46, 47, 63}, {39, 39, 63}, {31, 32, 63}, {23, 24, 63}, {16, 16, 63}, {8, 9, 63}, {0, 1, 63}, {0, 0, 63}});
    set(p, 160, {10, 10, 10});
    set(p, 172, {{20, 0, 33}, {17, 0, 28}, {13, 0, 22}, {10, 0, 16}});
    set(p, 218, {23, 16, 8});
    set(p, 219, {21, 15, 7});
    set(p, 221, {16, 12, 6});
    set(p, 223, {10, 8, 3});
    set(p, 227, {0, 0, 7});
    set(p, 228, {0, 0, 11});
    set(p, 232, {0, 0, 13});
    const int greys2[6] = {7, 19, 23, 16, 12, 13};
    for (int k = 0; k < 6; k++) set(p, 233 + k, {greys2[k], greys2[k], greys2[k]});
    return p;
}

// The 76 colours of the logo blow over the default palette.
Palette blow_palette() {
    Palette p = bios();
    int written = 0;
    for (const auto& [e, r, g, b] : blow_test::fixed_palette()) {
        set(p, e, {r, g, b});
        written++;
    }
    EXPECT_EQ(written, 76);
    return p;
}

// The loader's scroller rows 200 + k, k = 0..8.
void scroller_colours(Palette& p) {
    set(p, 200, 208, [](int e) { return Rgb{10 * (e - 200), 45 - 5 * (e - 200), 10}; });
}

Palette loader_scene1() {
    Palette p = blow_palette();
    scroller_colours(p);
    return p;
}

// After a fade-out: black, with the grey ramp 1..64 (64 shows black) and the
// scroller's rows.
Palette loader_scenes2and3() {
    Palette p{};
    set(p, 1, 64, [](int e) { return Rgb{e, e, e}; });
    scroller_colours(p);
    return p;
}

Palette loader_scene4() {
    Palette p{};
    set(p, 1, 160, [](int e) { return Rgb{10 + e / 5, 0, 0}; });
    set(p, 161, 254, [](int e) { return Rgb{10, 10, e - 151}; });
    return p;
}

// -- checking ------------------------------------------------------------------

std::string rgb(const Palette& p, int e) {
    std::ostringstream o;
    o << '(' << int(p[3 * e]) << ", " << int(p[3 * e + 1]) << ", " << int(p[3 * e + 2]) << ')';
    return o.str();
}

// Empty when equal; otherwise the differing entries (the first few).
std::string difference(const Palette& got, const Palette& want) {
    std::ostringstream o;
    int count = 0;
    for (int e = 0; e < 256; e++) {
        if (got[3 * e] == want[3 * e] && got[3 * e + 1] == want[3 * e + 1] && got[3 * e + 2] == want[3 * e + 2]) continue;
        if (count++ < 5) o << " entry " << e << ": " << rgb(got, e) << " instead of " << rgb(want, e) << ";";
    }
    return count == 0 ? "" : std::to_string(count) + " entries differ:" + o.str();
}

// The graphics frames shown from from_s to before to_s hold the palette.
struct Stage {
    const char* what;
    double from_s, to_s;
    Palette (*palette)();
};

struct Case {
    const char* name;
    std::function<Result()> run;
    std::vector<Stage> stages;
};

constexpr double whole_run = 1e9;

std::vector<Case> cases() {
    using vpc::testing::run;
    return {
        {"morphdots", [] { return run(morphdots::main, {{"--keys", "6"}}); }, {{"the script", 0, whole_run, morphdots_palette}}},
        {"flydots", [] { return run(flydots::main, {{"--keys", "4"}}); }, {{"the flight", 0, whole_run, flydots_palette}}},
        {"wavefly", [] { return run(wavefly::main, {{"--keys", "3"}}); }, {{"the flight", 0, whole_run, wavefly_palette}}},
        {"ringtrail", [] { return run(ringtrail::main, {{"--keys", "9"}}); }, {{"the cone", 0, whole_run, ringtrail_palette}}},
        {"wavespin", [] { return run(wavespin::main, {{"--keys", "5"}}); }, {{"the grid", 0, whole_run, wavespin_palette}}},
        // The title shows from about 2.8 s (126 refreshes after the key at 1 s).
        {"spritesweep", [] { return run(spritesweep::main, {{"--keys", "1,4"}}); },
         {{"the title and the sweep", 3.0, whole_run, spritesweep_palette}}},
        // The fade-in ends 0.64 s after the start.
        {"logoblow", [] { return run(logoblow::main, {{"--keys", "3", "--seed", "1"}}); },
         {{"the blow", 1.0, 2.95, blow_palette}}},
        // Each fade-out takes 0.64 s after the key that ends a scene.
        {"loader", [] { return run(loader::main, {{"--keys", "3,5,7,9", "--seed", "1"}}); },
         {{"scene 1", 1.0, 2.95, loader_scene1},
          {"scene 2", 4.0, 4.95, loader_scenes2and3},
          {"scene 3", 6.0, 6.95, loader_scenes2and3},
          {"scene 4", 8.0, 8.95, loader_scene4}}},
    };
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class WholePalette : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(WholePalette, AllEntriesAsSetUp) {
    const Case& c = GetParam();
    const Result r = c.run();
    ASSERT_EQ(r.exit_code, 0) << r.error;
    for (const Stage& s : c.stages) {
        const Palette want = s.palette();
        int checked = 0;
        for (const auto& f : r.frames) {
            const double t = static_cast<double>(vpc::refresh_time_ns(f.refresh)) / 1e9;
            if (f.screen.kind != vpc::ScreenKind::graphics13 || t < s.from_s || t >= s.to_s) continue;
            checked++;
            ASSERT_EQ(difference(f.screen.palette, want), "") << s.what << ", frame at refresh " << f.refresh;
        }
        EXPECT_GT(checked, 0) << s.what << ": no frame shown";
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, WholePalette, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });
