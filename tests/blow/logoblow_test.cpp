// logoblow: the fades, the particles, the blow set-up and step, the embedded
// pictures, and whole headless runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <vector>

#include "bounce_rows.h"
#include "dos.h"
#include "fades.h"
#include "golden.h"
#include "logo_blow.h"
#include "nusk.h"
#include "qorblow.h"
#include "blow_palette.h"
#include "testing.h"

namespace {

using vpc::testing::Session;

// The nonzero values the logo picture may hold. The background picture must avoid them, which the
// palette test below relies on: 76 fixed entries less these twelve leave 64.
constexpr std::array<uint8_t, 12> logo_shades = {177, 178, 179, 182, 183, 184, 185, 187, 188, 189, 190, 191};

using blow_test::fixed_palette;

// Each row of fixed_palette holds index, red, green and blue, so element 0 is the palette index,
// narrowed here to the byte type of the pictures.
std::vector<uint8_t> fixed_indices() {
    std::vector<uint8_t> out;
    for (const auto& e : fixed_palette()) out.push_back(static_cast<uint8_t>(e[0]));
    return out;
}

// Counts the nonzero logo bytes. blowsetup makes one particle for each of them, so this is also
// the particle total the set-up test expects.
int logo_pixels() {
    return static_cast<int>(std::count_if(blow::qorblow, blow::qorblow + blow::logo_bytes,
                                          [](uint8_t v) { return v != 0; }));
}

uint8_t* screen() { return static_cast<uint8_t*>(dos::MK_FP(0xA000, 0)); }

// The screen as logoblow draws the background: 319-wide rows shown 320 wide.
std::vector<uint8_t> background_on_screen() {
    std::vector<uint8_t> s(64000);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) s[y * 320 + x] = logoblow::backgrd[319 * y + x];
    // At x = 319 the index runs into the next row: 319 * y + 319 is the first pixel of row y + 1.
    // On the last row that is 319 * 199 + 319 = 63800, the first byte of the zero tail, so it
    // stays inside the 64000-byte picture.
    return s;
}

// The background with the logo at row 55 whose even particles have been
// hidden: what the screen shows before the first blow step.
std::vector<uint8_t> half_logo_on_screen() {
    auto s = background_on_screen();
    int k = 0;
    for (int i = 0; i < blow::logo_bytes; ++i) {
        // The logo is 142 pixels wide and starts at column 89, row 55. For example i = 143 is logo
        // row 1, column 1, which lands on (90, 56), offset 56 * 320 + 90 = 18010.
        const int at = (i / 142 + 55) * 320 + i % 142 + 89;
        s[at] = blow::qorblow[i];
        // The short circuit makes k advance for nonzero pixels alone, so it numbers particles and
        // not bytes. Particles 0, 2, 4 and so on are blanked, and the odd ones keep their shade.
        if (blow::qorblow[i] != 0 && k++ % 2 == 0) s[at] = 0;
    }
    return s;
}

// A fresh machine in mode 13h with logoblow's pointer and row table ready and
// an empty particle table.
class LogoblowMachine : public ::testing::Test {
protected:
    // The session member is constructed before SetUp runs, so the machine exists when the mode is
    // set and the screen pointer is taken.
    void SetUp() override {
        nusk::initgr256();
        logoblow::p = screen();
        // logoblow::fadein normally fills this table. The particle tests skip the fade, so the row
        // offsets have to be put in by hand.
        for (int y = 0; y < 200; ++y) logoblow::precalc[y] = 320 * y;
        std::memset(logoblow::pixels, 0, sizeof logoblow::pixels);
        logoblow::total = 0;
    }
    // The program runs below are forked from this process: leave the
    // program's tables as a fresh start finds them.
    void TearDown() override {
        std::memset(logoblow::pixels, 0, sizeof logoblow::pixels);
        logoblow::total = 0;
    }
    Session session;
};

// ---- pictures -------------------------------------------------------------

TEST(LogoPicture, TwelveShadesWithinItsBoundsAndFitsTheTable) {
    const int n = logo_pixels();
    // Each nonzero pixel takes one slot in the particle table, so a logo with more of them than
    // table_size would not fit.
    EXPECT_LE(n, blow::table_size);
    EXPECT_GT(n, 4000);  // a logo, not a sketch
    for (int i = 0; i < blow::logo_bytes; ++i) {
        const uint8_t v = blow::qorblow[i];
        if (v == 0) continue;
        EXPECT_NE(std::find(logo_shades.begin(), logo_shades.end(), v), logo_shades.end()) << i;
        // Column 0 and rows 0 and 1 of the logo must be empty.
        EXPECT_GE(i % 142, 1) << i;
        EXPECT_GE(i / 142, 2) << i;
    }
}

TEST(BackgroundPicture, UsesExactlyTheSixtyFourEntriesTheLogoLeaves) {
    // 319 * 200 = 63800 bytes make up the picture proper; the 200 bytes after it are checked
    // separately to be zero. Zero is dropped from the set because it marks empty space here, not
    // one of the expected entries.
    std::set<uint8_t> used(logoblow::backgrd, logoblow::backgrd + 63800);
    used.erase(0);
    const auto fixed = fixed_indices();
    std::set<uint8_t> expected(fixed.begin(), fixed.end());
    for (uint8_t shade : logo_shades) expected.erase(shade);
    EXPECT_EQ(used, expected);
    EXPECT_TRUE(std::all_of(logoblow::backgrd + 63800, logoblow::backgrd + 64000, [](uint8_t v) { return v == 0; }));
}

TEST(BackgroundPicture, LinesEmblemAndEmptySpacesWhereTheLayoutPutsThem) {
    auto at = [](int x, int y) { return logoblow::backgrd[319 * y + x]; };
    // Describes each line by row, column and extent. The inner frame at rows 40 and 193 and
    // columns 6 and 312, with the floor line at row 173, lies just outside the particle box of
    // columns 7 to 311 and rows 41 to 172, so moving particles do not erase it. The floor line has
    // a gap at columns 143 to 173, and the band on row 24 leaves columns 61 to 250 free for the
    // emblem.
    auto on_line = [](int x, int y) {
        if ((y == 0 || y == 198) && x <= 318) return true;
        if ((x == 0 || x == 318) && y >= 1 && y <= 197) return true;
        if ((y == 40 || y == 193) && x >= 6 && x <= 312) return true;
        if ((x == 6 || x == 312) && y >= 41 && y <= 192) return true;
        if (y == 173 && ((x >= 6 && x <= 142) || (x >= 174 && x <= 312))) return true;
        if (y == 24 && ((x >= 1 && x <= 60) || (x >= 251 && x <= 317))) return true;
        return false;
    };
    int emblem = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 319; ++x) {
            // The emblem is checked by the number of lit pixels, not pixel by pixel, since its
            // rectangle may also contain black ones.
            const bool in_emblem = y >= 12 && y <= 35 && x >= 63 && x <= 248;
            if (on_line(x, y)) {
                EXPECT_NE(at(x, y), 0) << x << "," << y;
            } else if (in_emblem) {
                emblem += at(x, y) != 0;
            } else {
                EXPECT_EQ(at(x, y), 0) << x << "," << y;
            }
        }
    }
    EXPECT_GT(emblem, 1000);
    // The floor line runs through the reds 154..159 and violets 167..175, the
    // band through 136..143.
    for (int x = 6; x <= 312; ++x) {
        if (x >= 143 && x <= 173) continue;
        const int v = at(x, 173);
        EXPECT_TRUE((v >= 154 && v <= 159) || (v >= 167 && v <= 175)) << x << ": " << v;
    }
    for (int x = 1; x <= 317; ++x) {
        if (x > 60 && x < 251) continue;
        EXPECT_TRUE(at(x, 24) >= 136 && at(x, 24) <= 143) << x;
    }
}

TEST(BackgroundPicture, OuterFrameIsAVerticalRampOfFiveOrSixRowsAStep) {
    // The expected colours from top to bottom: 24 entries from 136 to 159, five from 43 to 47,
    // then seven picked ones, 36 in all. Spread over 199 rows that is about 5.5 rows each, hence
    // runs of five or six.
    std::vector<uint8_t> ramp;
    for (int i = 136; i <= 159; ++i) ramp.push_back(static_cast<uint8_t>(i));
    for (int i = 43; i <= 47; ++i) ramp.push_back(static_cast<uint8_t>(i));
    for (int i : {175, 174, 173, 172, 170, 168, 166}) ramp.push_back(static_cast<uint8_t>(i));
    std::vector<uint8_t> seen;
    std::vector<int> run;
    for (int y = 0; y <= 198; ++y) {
        const uint8_t left = logoblow::backgrd[319 * y];
        EXPECT_EQ(logoblow::backgrd[319 * y + 318], left) << y;
        // A run starts whenever the colour changes, so a colour that came back further down would
        // be recorded twice and break the comparison with the ramp.
        if (seen.empty() || seen.back() != left) {
            seen.push_back(left);
            run.push_back(0);
        }
        ++run.back();
    }
    EXPECT_EQ(seen, ramp);
    // The first and last runs are left out of the length check.
    for (size_t i = 1; i + 1 < run.size(); ++i) EXPECT_TRUE(run[i] == 5 || run[i] == 6) << i;
    for (int x = 0; x <= 318; ++x) {
        EXPECT_EQ(logoblow::backgrd[x], 136);
        EXPECT_EQ(logoblow::backgrd[319 * 198 + x], 166);
        // Clamping x to 6..312 keeps the check on the inner frame's top line; columns beyond
        // either end just test its end pixel again.
        EXPECT_EQ(logoblow::backgrd[319 * 40 + std::max(6, std::min(312, x))], 138);
    }
}

// ---- the fixed palette and the fades ---------------------------------------

struct DacWrite {
    int index, red, green, blue;
};

// The DAC accesses of a trace: reads (index only, red = -1) and writes.
std::vector<DacWrite> dac_accesses(const std::vector<vpc::PortWrite>& trace) {
    // Port 0x3C7 sets the index for reading the DAC and 0x3C8 the index for writing. A write index
    // is followed by red, green and blue, so those three trace entries are consumed with it.
    // Accesses to other ports are skipped.
    std::vector<DacWrite> out;
    for (size_t i = 0; i < trace.size(); ++i) {
        if (trace[i].port == 0x3C7) {
            out.push_back({trace[i].value, -1, -1, -1});
        } else if (trace[i].port == 0x3C8) {
            out.push_back({trace[i].value, trace[i + 1].value, trace[i + 2].value, trace[i + 3].value});
            i += 3;
        }
    }
    return out;
}

TEST(Setupblow, WritesTheSeventySixEntriesInOrder) {
    Session session;
    session.machine().probes().trace_ports = true;
    blow::setupblow();
    const auto writes = dac_accesses(session.machine().probes().port_writes);
    const auto expected = fixed_palette();
    ASSERT_EQ(expected.size(), 76u);
    // The sizes are asserted, not just expected, because the loop below indexes both lists up to
    // 75.
    ASSERT_EQ(writes.size(), 76u);
    for (size_t i = 0; i < 76; ++i) {
        EXPECT_EQ((std::array<int, 4>{writes[i].index, writes[i].red, writes[i].green, writes[i].blue}), expected[i])
            << "write " << i;
    }
}

TEST(Fades, FadeinRaisesWithUpToThreeWritesPerEntryAndNeverLowers) {
    Session session;
    nusk::initgr256();
    // With every DAC entry and every target at zero, an entry not set below has nothing to raise,
    // which is what the check on entry 8 needs.
    for (int i = 0; i < 256; ++i) {
        nusk::setpalcol(static_cast<int16_t>(i), 0, 0, 0);
        blow::red[i] = blow::green[i] = blow::blue[i] = 0;
    }
    blow::red[5] = 2;    // (0,0,0) -> (2,1,0)
    blow::green[5] = 1;
    // The DAC starts at (10,10,10) with targets (5,12,10). Red is above its target and must stay
    // at 10, green needs two raises and blue none, so two writes are expected.
    nusk::setpalcol(6, 10, 10, 10);  // red above its target, green below
    blow::red[6] = 5;
    blow::green[6] = 12;
    blow::blue[6] = 10;
    blow::red[7] = blow::green[7] = blow::blue[7] = 63;  // 63 from black
    auto& m = session.machine();
    // Tracing starts after the palette has been prepared, so the trace holds the accesses of the
    // fade alone.
    m.probes().trace_ports = true;
    const int64_t start = m.now_ns();
    blow::fadein();
    // The fade makes 64 steps of 10 ms each, 640 ms in all; the upper bound leaves less than 10 ms
    // for everything else.
    EXPECT_GE(m.now_ns() - start, 640'000'000);
    EXPECT_LT(m.now_ns() - start, 650'000'000);

    std::vector<std::vector<DacWrite>> per_entry(256);
    int reads = 0;
    for (const auto& a : dac_accesses(m.probes().port_writes)) {
        if (a.red < 0) {
            ++reads;
        } else {
            per_entry[a.index].push_back(a);
        }
    }
    EXPECT_EQ(reads, 64 * 256);  // every step reads every entry afresh
    ASSERT_EQ(per_entry[5].size(), 3u);
    EXPECT_EQ(per_entry[5][0].red, 1);  // step 0: red, then green, each write with the raises so far
    EXPECT_EQ(per_entry[5][0].green, 0);
    EXPECT_EQ(per_entry[5][1].red, 1);
    EXPECT_EQ(per_entry[5][1].green, 1);
    EXPECT_EQ(per_entry[5][2].red, 2);  // step 1
    ASSERT_EQ(per_entry[6].size(), 2u);
    for (const auto& w : per_entry[6]) EXPECT_EQ(w.red, 10);
    EXPECT_EQ(per_entry[6][1].green, 12);
    // Each of the three components rises from 0 to 63 by one a step, with a write for each raise:
    // 3 * 63 = 189.
    EXPECT_EQ(per_entry[7].size(), 3u * 63);  // the 64th step writes nothing
    EXPECT_EQ(per_entry[7].back().blue, 63);
    EXPECT_TRUE(per_entry[8].empty());  // already at its target
}

TEST(Fades, FadeoutWritesEveryEntryOnceAStepDownToBlack) {
    Session session;
    nusk::initgr256();
    nusk::setpalcol(9, 3, 0, 63);
    auto& m = session.machine();
    m.probes().trace_ports = true;
    const int64_t start = m.now_ns();
    blow::fadeout();
    EXPECT_GE(m.now_ns() - start, 640'000'000);
    EXPECT_LT(m.now_ns() - start, 650'000'000);
    const auto accesses = dac_accesses(m.probes().port_writes);
    // One read for each of the 256 entries, then 64 steps that write all 256: 256 + 16384 = 16640
    // accesses. Unlike fadein, this fade does not read the DAC again at each step.
    ASSERT_EQ(accesses.size(), 256u + 64u * 256u);
    for (int j = 0; j < 256; ++j) EXPECT_EQ(accesses[j].red, -1);  // one read of each entry first
    for (int step = 0; step < 64; ++step) {
        for (int j = 0; j < 256; ++j) {
            const auto& w = accesses[256 + step * 256 + j];
            ASSERT_EQ(w.index, j);
            if (j == 9) {
                // Entry 9 starts at red 3 and blue 63. Step 0 already writes 2 and 62, red reaches
                // 0 at step 2 and blue at step 62, and both then stay at 0 instead of wrapping.
                EXPECT_EQ(w.red, std::max(0, 2 - step));
                EXPECT_EQ(w.blue, std::max(0, 62 - step));
            }
        }
    }
    for (int i = 0; i < 768; ++i) EXPECT_EQ(m.vga.dac()[i], 0) << i;
    // The colour arrays count down together with the DAC and end at zero. They are the same arrays
    // fadein takes its targets from.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(blow::red[i] | blow::green[i] | blow::blue[i], 0) << i;
}

TEST(Fades, LogoblowFadeinFillsTheRowTableAndDeinitReturnsToText) {
    Session session;
    nusk::initgr256();
    // Cleared first, so that the offsets found afterwards must have come from fadein.
    std::memset(logoblow::precalc, 0, sizeof logoblow::precalc);
    logoblow::fadein();
    for (int y = 0; y < 200; ++y) EXPECT_EQ(logoblow::precalc[y], 320 * y);
    // plot reaches every row, those past offset 32,767 included.
    logoblow::p = screen();
    // Even rows are plotted at the left edge and odd rows at the right, up to offset 199 * 320 +
    // 319 = 63999. The colour 0x100 + y is wider than a byte and its low byte is stored, so row
    // 199 gets 455 and shows 199.
    for (int16_t y = 0; y < 200; ++y) logoblow::plot(static_cast<int16_t>(y % 2 ? 319 : 0), y, 0x100 + y);
    for (int y = 0; y < 200; ++y) EXPECT_EQ(screen()[320 * y + (y % 2 ? 319 : 0)], y) << y;
    blow::deinit();
    EXPECT_EQ(session.machine().current_screen().kind, vpc::ScreenKind::text80x25);
}

// ---- particles ---------------------------------------------------------------

float factor(int r) { return static_cast<float>(static_cast<long double>(r) / 100.0L); }

using Move = bounce::Row;

TEST_F(LogoblowMachine, UpdateReflectsWithTheStoredFactor) {
    // Each row gives x, y, dx, dy and the factor in hundredths, then the state after one step. In
    // the first, y goes from 167 to 177 and is put back on 172; 10 * 0.70 is a little under 7 as a
    // float and truncates to 6, so dy becomes -6, and the pull of 1 per step makes it -5. At the
    // corner 5 * 0.50 truncates to 2, giving dx -2 and dy -2 + 1 = -1.
    const Move moves[] = {
        {"floor, 10 at 0.70 (stored below 0.70) reflects to -6", 100, 167, 0, 10, 70, 100, 172, 0, -5, true},
        {"floor, 10 at 0.90 reflects to -8", 100, 167, 0, 10, 90, 100, 172, 0, -7, true},
        {"top: -5 becomes 5 with no loss", 100, 43, 0, -5, 10, 100, 41, 0, 6, true},
        {"right wall at 0.00 stops dead", 309, 100, 5, 0, 0, 311, 100, 0, 1, true},
        {"left wall, -5 at 0.50 gives 2", 9, 100, -5, 0, 50, 7, 100, 2, 1, true},
        {"left wall not tested while moving right", 3, 100, 2, 0, 50, 5, 100, 2, 1, true},
        {"corner reflects both axes in one step", 309, 170, 5, 5, 50, 311, 172, -2, -1, true},
        {"slow landing starts rolling in the same step", 100, 171, 3, 2, 40, 103, 172, 2, 1, true},
        {"floor at 0.00 with no side speed vanishes", 100, 170, 0, 4, 0, 100, 172, 0, 1, false},
    };
    for (const Move& m : moves) {
        // The particle's fields start with y and then x, the reverse of the order in the table
        // above.
        logoblow::particle q{m.y, m.x, m.dx, m.dy, 183, factor(m.r)};
        screen()[m.y * 320 + m.x] = 183;
        q.update();
        EXPECT_EQ(q.x, m.x_after) << m.what;
        EXPECT_EQ(q.y, m.y_after) << m.what;
        EXPECT_EQ(q.dx, m.dx_after) << m.what;
        EXPECT_EQ(q.dy, m.dy_after) << m.what;
        EXPECT_EQ(q.color != 0, m.alive) << m.what;
        EXPECT_EQ(screen()[m.y * 320 + m.x], 0) << m.what;  // old pixel erased
        EXPECT_EQ(screen()[m.y_after * 320 + m.x_after], m.alive ? 183 : 0) << m.what;
        // Clears the pixel so that the next row of the table starts on an empty screen.
        screen()[m.y_after * 320 + m.x_after] = 0;
    }
}

TEST_F(LogoblowMachine, EdgeRowsOfTheBounceRuleInTheBoxOfRows41To172) {
    bounce::check<logoblow::particle>(41, 172, screen());
}

TEST_F(LogoblowMachine, ARollingParticleSlowsByOneAStepAndVanishesWhenItStops) {
    // On the floor with dy 1, the step reaches row 173 and is put back on 172. The bounce 1 * 0.60
    // truncates to 0, which makes the particle roll: dx drops by one and dy is 1 again for the
    // next step.
    logoblow::particle q{172, 50, 2, 1, 190, factor(60)};
    q.update();  // onto F + 1, back to the floor, dx 2 -> 1
    EXPECT_EQ(q.y, 172);
    EXPECT_EQ(q.dx, 1);
    EXPECT_EQ(q.dy, 1);
    EXPECT_EQ(screen()[172 * 320 + 52], 190);
    q.update();  // dx reaches 0: erased and inactive in this step
    EXPECT_EQ(q.dx, 0);
    EXPECT_EQ(q.color, 0);
    EXPECT_EQ(screen()[172 * 320 + 53], 0);
    const logoblow::particle before = q;
    q.update();  // inactive: nothing changes
    EXPECT_EQ(std::memcmp(&before, &q, sizeof q), 0);
}

TEST_F(LogoblowMachine, AParticleErasesWhatAnEarlierOneDrewOnItsPixel) {
    // Particle 1 moves onto (100, 60), where particle 3 sits; particle 3's
    // erase then takes particle 1's new pixel away until its next step.
    logoblow::total = 4;
    // Odd slots are used because the even particles are the hidden ones. Particle 1 goes from (98,
    // 61) by (2, -1) to (100, 60), and its dy becomes 0. Particle 3 is handled after it, erases
    // (100, 60) and draws itself at (103, 59).
    logoblow::pixels[1] = {61, 98, 2, -1, 178, factor(50)};
    logoblow::pixels[3] = {60, 100, 3, -1, 189, factor(50)};
    screen()[320 * 61 + 98] = 178;
    screen()[320 * 60 + 100] = 189;
    blow::blowstep(logoblow::pixels, logoblow::total);
    EXPECT_EQ(logoblow::pixels[1].x, 100);
    EXPECT_EQ(logoblow::pixels[1].y, 60);
    EXPECT_EQ(screen()[320 * 60 + 100], 0);
    EXPECT_EQ(screen()[320 * 59 + 103], 189);
    blow::blowstep(logoblow::pixels, logoblow::total);
    // With dy now 0, particle 1 moves straight across from (100, 60) to (102, 60) and is visible
    // again.
    EXPECT_EQ(screen()[320 * 60 + 102], 178);
}

TEST_F(LogoblowMachine, SetupDrawsInOrderAndHidesTheEvenParticles) {
    blow::drawlogo(logoblow::p, logoblow::logo_top);
    dos::srand(1234);
    blow::blowsetup(logoblow::pixels, logoblow::total, logoblow::logo_top);
    // The total is asserted before the loop, which numbers the nonzero pixels and reads the table
    // by that number.
    ASSERT_EQ(logoblow::total, logo_pixels());
    // Per particle: random(100) for the factor, then random(20) and random(50).
    dos::srand(1234);
    int k = 0;
    for (int i = 0; i < blow::logo_bytes; ++i) {
        // Empty pixels must be skipped before any draw. One extra call to random would shift the
        // sequence and every later particle would differ.
        if (blow::qorblow[i] == 0) continue;
        const auto& q = logoblow::pixels[k];
        const float e = factor(dos::random(100));
        const int dx = dos::random(20) - 10;
        const int dy = dos::random(50) - 20;
        ASSERT_EQ(q.x, i % 142 + 89);
        ASSERT_EQ(q.y, i / 142 + 55);
        ASSERT_EQ(q.elastic, e);
        ASSERT_EQ(q.dx, dx);
        ASSERT_EQ(q.dy, dy);
        // Even particles take their three random draws and get a position and speed like the
        // others, but their colour is 0, which marks them inactive.
        ASSERT_EQ(q.color, k % 2 ? blow::qorblow[i] : 0);
        ++k;
    }
    const auto expected = half_logo_on_screen();
    // Compares the logo's own 142 by 94 rectangle, since this test never draws the background that
    // the expected screen also contains.
    for (int y = 55; y < 149; ++y)
        for (int x = 89; x < 231; ++x) ASSERT_EQ(screen()[y * 320 + x], expected[y * 320 + x]) << x << "," << y;
}

TEST_F(LogoblowMachine, TheBlowStaysInItsBoxAndEndsWithEveryPixelGone) {
    logoblow::drawbackground();
    blow::drawlogo(logoblow::p, logoblow::logo_top);
    dos::srand(77);
    blow::blowsetup(logoblow::pixels, logoblow::total, logoblow::logo_top);
    const logoblow::particle even_before = logoblow::pixels[10];
    int steps = 0;
    // Runs until a step leaves no odd particle active. The cap of 5000 keeps the test from hanging
    // if one never comes to rest.
    for (bool any = true; any && steps < 5000; ++steps) {
        blow::blowstep(logoblow::pixels, logoblow::total);
        any = false;
        for (int k = 1; k < logoblow::total; k += 2) {
            const auto& q = logoblow::pixels[k];
            if (q.color == 0) continue;
            any = true;
            ASSERT_TRUE(q.x >= 7 && q.x <= 311 && q.y >= 41 && q.y <= 172) << k << " at step " << steps;
        }
    }
    EXPECT_GT(steps, 300);  // the slowest bouncers take hundreds of steps
    EXPECT_LT(steps, 5000);
    // Particle 10 is even and so inactive; the whole blow must leave its record unchanged.
    EXPECT_EQ(std::memcmp(&even_before, &logoblow::pixels[10], sizeof even_before), 0);
    // Every particle erased its last pixel; no background pixel was touched.
    EXPECT_EQ(std::memcmp(screen(), background_on_screen().data(), 64000), 0);
}

// ---- whole runs ----------------------------------------------------------------

bool graphics(const vpc::testing::Frame& f) { return f.screen.kind == vpc::ScreenKind::graphics13; }

TEST(LogoblowProgram, DrawsTheBackgroundThreeHundredAndTwentyWideAndEndsInText) {
    const auto r = vpc::testing::run(logoblow::main, {{"--keys", "2", "--seed", "3"}});
    ASSERT_EQ(r.exit_code, 0) << r.error;
    EXPECT_EQ(r.final_screen.kind, vpc::ScreenKind::text80x25);
    EXPECT_EQ(r.keys_waiting, 0);  // the key was read
    EXPECT_TRUE(r.console.empty());
    const auto bg = background_on_screen();
    const vpc::testing::Frame* last = nullptr;
    for (const auto& f : r.frames) {
        if (!graphics(f)) continue;
        last = &f;
        // A refresh can catch the screen before the background is drawn, so frames with no lit
        // pixel are passed over.
        if (std::all_of(f.screen.pixels.begin(), f.screen.pixels.end(), [](uint8_t v) { return v == 0; })) continue;
        // Outside the particle box the screen is the background throughout,
        // column 319 included: the next row's left frame pixel, black on
        // rows 198 and 199.
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                // Particles may be drawn in this box at any time, so its contents are not
                // compared.
                if (x >= 7 && x <= 311 && y >= 41 && y <= 172) continue;
                ASSERT_EQ(f.screen.pixel(x, y), bg[y * 320 + x]) << x << "," << y << " refresh " << f.refresh;
            }
        }
    }
    ASSERT_NE(last, nullptr);
    for (int y = 0; y < 198; ++y) EXPECT_EQ(bg[y * 320 + 319], logoblow::backgrd[319 * (y + 1)]) << y;
    EXPECT_EQ(bg[198 * 320 + 319], 0);
    EXPECT_EQ(bg[199 * 320 + 319], 0);
    // The fade-out ends black.
    for (int i = 0; i < 768; ++i) EXPECT_EQ(last->screen.palette[i], 0) << i;
}

TEST(LogoblowProgram, FadesInToTheFixedEntriesOverTheDefaults) {
    const auto r = vpc::testing::run(logoblow::main, {{"--keys", "1.5"}});
    ASSERT_EQ(r.exit_code, 0) << r.error;
    std::array<uint8_t, 768> expected = vpc::Vga::default_palette_13h();
    {
        Session session;
        nusk::initgr256();
        blow::setupblow();
        // Mode 13h loads its default palette and setupblow then replaces the fixed entries, so
        // this DAC is the mix of both that the fade-in should end on.
        expected = session.machine().vga.dac();
    }
    // The palette of the blow, between the fades.
    bool found = false;
    for (const auto& f : r.frames) {
        // The fade-in takes about 0.64 s and the key comes at 1.5 s, so between 1.0 and 1.4 s
        // neither fade is running and the palette must be steady.
        if (graphics(f) && vpc::refresh_time_ns(f.refresh) > 1'000'000'000 &&
            vpc::refresh_time_ns(f.refresh) < 1'400'000'000) {
            EXPECT_EQ(f.screen.palette, expected);
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

TEST(LogoblowProgram, AKeyDuringTheFadeinEndsItWithoutABlowStep) {
    // Two keys: the first ends the blow before it starts, the second is never read.
    const auto r = vpc::testing::run(logoblow::main, {{"--keys", "0.3,0.35"}});
    ASSERT_EQ(r.exit_code, 0) << r.error;
    EXPECT_EQ(r.keys_waiting, 1);
    const auto bg = background_on_screen();
    const auto half = half_logo_on_screen();
    int with_logo = 0;
    for (const auto& f : r.frames) {
        if (!graphics(f)) continue;
        // Three pictures are allowed: blank, the background alone, and the background with the
        // half logo. A single blow step would move particles and match none of them.
        const bool is_bg = f.screen.pixels == bg;
        const bool is_half = f.screen.pixels == half;
        EXPECT_TRUE(is_bg || is_half || std::all_of(f.screen.pixels.begin(), f.screen.pixels.end(),
                                                    [](uint8_t v) { return v == 0; }))
            << "refresh " << f.refresh;
        with_logo += is_half;
    }
    // The half logo stays through the fade-out.
    EXPECT_GT(with_logo, 30);
    EXPECT_EQ(r.final_screen.kind, vpc::ScreenKind::text80x25);
}

TEST(LogoblowProgram, TheSeedMakesARunReproducible) {
    const auto a = vpc::testing::run(logoblow::main, {{"--keys", "1.2", "--seed", "9"}});
    const auto b = vpc::testing::run(logoblow::main, {{"--keys", "1.2", "--seed", "9"}});
    const auto c = vpc::testing::run(logoblow::main, {{"--keys", "1.2", "--seed", "10"}});
    ASSERT_EQ(a.frames.size(), b.frames.size());
    for (size_t i = 0; i < a.frames.size(); ++i) ASSERT_TRUE(a.frames[i].screen == b.frames[i].screen) << i;
    // A different seed may change the number of frames or just their contents; either counts as a
    // difference.
    bool differs = a.frames.size() != c.frames.size();
    for (size_t i = 0; !differs && i < a.frames.size(); ++i) differs = !(a.frames[i].screen == c.frames[i].screen);
    EXPECT_TRUE(differs);
}

// ---- what appears in which order ------------------------------------------------

const vpc::testing::Result& seeded_run() {
    // The static result is computed on the first call and then shared, so the order tests inspect
    // the same run without repeating it.
    static const auto r = vpc::testing::run(logoblow::main, {{"--keys", "1.6", "--seed", "3"}});
    return r;
}

std::array<uint8_t, 768> lit_palette() {
    Session session;
    nusk::initgr256();
    blow::setupblow();
    return session.machine().vga.dac();
}

TEST(LogoblowOrder, TheBackgroundFadesInAloneAndTheLogoComesAfter) {
    const auto& r = seeded_run();
    ASSERT_EQ(r.exit_code, 0) << r.error;
    const auto bg = background_on_screen();
    const auto lit = lit_palette();
    int fading = 0, lit_background = 0;
    bool logo = false;
    for (const auto& f : r.frames) {
        ASSERT_TRUE(graphics(f));
        if (f.screen.pixels != bg) {
            // The first frame beyond the background: the fade-in is over.
            EXPECT_EQ(f.screen.palette, lit) << "refresh " << f.refresh;
            logo = true;
            break;
        }
        if (f.screen.palette == lit) {
            // No component needs more than 63 raises, so the palette can be complete while the
            // 64th step still waits its 10 ms. That is shorter than one refresh of about 14 ms, so
            // at most one such frame can appear.
            ++lit_background;  // the fade's last step raises nothing
        } else {
            ++fading;
        }
    }
    EXPECT_GT(fading, 40);  // 64 steps of 10 ms
    EXPECT_LE(lit_background, 1);
    EXPECT_TRUE(logo);
    // Nothing is copied or filled into video memory as a block.
    EXPECT_EQ(r.video_block_writes, 0u);
}

TEST(LogoblowOrder, TheFadeOutDarkensTheScreenAsTheBlowLeftIt) {
    const auto& r = seeded_run();
    ASSERT_EQ(r.exit_code, 0) << r.error;
    const vpc::testing::Frame* first = nullptr;
    int frames = 0;
    for (const auto& f : r.frames) {
        const double t = vpc::refresh_time_ns(f.refresh) / 1e9;
        // The key comes at 1.6 s. The extra 0.03 s lets the blow step in progress finish, so the
        // frames compared belong to the fade-out.
        if (!graphics(f) || t < 1.6 + 0.03) continue;
        if (first == nullptr) first = &f;
        // The fade-out changes the palette alone, so the pixels must stay as they were in the
        // first frame taken.
        EXPECT_TRUE(f.screen.pixels == first->screen.pixels) << "refresh " << f.refresh;
        ++frames;
    }
    ASSERT_NE(first, nullptr);
    // Still the background with particles in flight, as the last step left it.
    const auto bg = background_on_screen();
    int differ = 0, background = 0;
    for (int at = 0; at < 64000; ++at) {
        differ += first->screen.pixels[at] != bg[at];
        // Counts lit background pixels that are still in place; the black ones are left out
        // because they would match nearly everywhere and prove nothing.
        background += bg[at] != 0 && first->screen.pixels[at] == bg[at];
    }
    EXPECT_GT(differ, 100);
    EXPECT_GT(background, 2000);
    EXPECT_GT(frames, 40);
    EXPECT_EQ(r.frames.back().screen.kind, vpc::ScreenKind::text80x25);
}

TEST(LogoblowProgram, ASeededRunFrameByFrameAsRecorded) {
    // Pinned from a run that matched, frame by frame (pixels, palette and
    // refresh), a separate computation of the program from its steps: every
    // random draw's order and count, every bounce, every fade step.
    const auto r = vpc::testing::run(logoblow::main, {{"--keys", "9", "--seed", "11"}});
    ASSERT_EQ(r.exit_code, 0) << r.error;
    // The comparison covers a whole 9-second run, so a change to the order or number of random
    // draws, to the bounce rule or to the fade timing will show up here.
    EXPECT_TRUE(golden::matches(r, "logoblow"));
}

}  // namespace
