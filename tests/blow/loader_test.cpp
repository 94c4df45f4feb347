// loader: text rendering, the four scroller layouts, stars, burst particles,
// the pacing of each scene, and whole headless runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bounce_rows.h"
#include "dos.h"
#include "golden.h"
#include "loader.h"
#include "loader_scroller.h"
#include "loader_stars.h"
#include "nusk.h"
#include "testing.h"

namespace {

using vpc::testing::Session;

uint8_t* screen() { return static_cast<uint8_t*>(dos::MK_FP(0xA000, 0)); }

// A fresh machine in mode 13h with the loader's pointers and row table set,
// as main's preparation leaves them.
class LoaderMachine : public ::testing::Test {
protected:
    void SetUp() override {
        nusk::modeonly::initgr256();
        for (int y = 0; y < 200; ++y) loader::precal[y] = 320 * y;
        loader::chartable = static_cast<int8_t*>(dos::MK_FP(0xF000, 0xFA6E));
        loader::p = screen();
        loader::blarg = 0;
        clear_tables();
    }
    // The program runs below are forked from this process: leave the
    // program's tables as a fresh start finds them.
    void TearDown() override { clear_tables(); }
    static void clear_tables() {
        std::memset(loader::QORBlow, 0, sizeof loader::QORBlow);
        std::memset(loader::NStarField, 0, sizeof loader::NStarField);
        loader::total = 0;
    }
    Session session;
};

// ---- text and layouts ---------------------------------------------------------

TEST_F(LoaderMachine, RendertextPaintsGlyphRowRInColour200PlusR) {
    // Our own glyphs in the ROM font's place: 'A' a pattern, ' ' empty.
    const uint8_t a[8] = {0x81, 0x42, 0x24, 0x18, 0xFF, 0x00, 0xAA, 0x55};
    uint8_t* rom = static_cast<uint8_t*>(dos::MK_FP(0xF000, 0xFA6E));
    std::memcpy(rom + 8 * 'A', a, 8);
    std::memset(rom + 8 * ' ', 0, 8);
    loader::rendertext(" A");
    EXPECT_EQ(loader::lg, 16);
    for (int r = 0; r < 8; ++r) {
        for (int b = 0; b < 8; ++b) {
            EXPECT_EQ(loader::disp[r][b], 0) << r << "," << b;
            const bool set = (a[r] >> (7 - b)) & 1;
            EXPECT_EQ(loader::disp[r][8 + b], set ? 200 + r : 0) << r << "," << b;
        }
    }
}

TEST_F(LoaderMachine, EachTextMakesOnePassOfItsLengthLessTheWidth) {
    struct Pass {
        const char* text;
        int16_t width;
        int lg, steps;
    };
    const Pass passes[] = {{loader::text1, 63, 984, 922},
                           {loader::text2, 63, 800, 738},
                           {loader::text3, 160, 800, 641},
                           {loader::text4, 320, 1072, 753}};
    for (const Pass& pass : passes) {
        loader::rendertext(pass.text);
        EXPECT_EQ(loader::lg, pass.lg);
        loader::blarg = 0;
        int steps = 0;
        int highest = 0;
        do {
            loader::advancescroll(pass.width);
            highest = std::max<int>(highest, loader::blarg);
            ++steps;
        } while (loader::blarg != 0);
        EXPECT_EQ(steps, pass.steps);
        EXPECT_EQ(highest, pass.lg - pass.width);
    }
    EXPECT_EQ(std::string(loader::text1).substr(12, 39), "Hello! This is Ashen Wicket of QOR.  Th");
    EXPECT_EQ(std::string(loader::text4).substr(49, 37), "QOR Coding: Still going strong in '93");
}

TEST_F(LoaderMachine, LayoutOneHasItsTellingSineValues) {
    loader::makelayout(1);
    const int bend[25] = {0, 0, 0, 1, 1, 2, 2, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 3};
    const int twist7[11] = {0, 2, 5, 7, 10, 11, 13, 13, 13, 13, 12};
    for (int c = 0; c < 25; ++c)
        for (int r = 0; r < 8; ++r) EXPECT_EQ(loader::sins[r][c], bend[c]) << r << "," << c;
    for (int c = 0; c < 11; ++c) EXPECT_EQ(loader::siny[7][c], twist7[c]) << c;
    std::set<uint16_t> pixels;
    int lowest = 200, highest = 0;
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 70; ++c) {
            EXPECT_LT(std::abs(loader::sins[r][c]), 5);
            EXPECT_EQ(loader::precalc[r][c],
                      320 * (150 + r + loader::sins[r][c] + loader::siny[r][c]) + 5 * c + r);
        }
        for (int c = 0; c < 63; ++c) {
            pixels.insert(loader::precalc[r][c]);
            lowest = std::min(lowest, loader::precalc[r][c] / 320);
            highest = std::max(highest, loader::precalc[r][c] / 320);
        }
    }
    EXPECT_EQ(pixels.size(), 8u * 63 - 5);  // five dots share a pixel
    EXPECT_EQ(lowest, 141);
    EXPECT_EQ(highest, 173);
}

TEST_F(LoaderMachine, LayoutTwoBendsLessThanSevenAndStaysInItsRows) {
    loader::makelayout(2);
    int lowest = 200, highest = 0;
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 63; ++c) {
            EXPECT_LT(std::abs(loader::sins[r][c]), 7);
            lowest = std::min(lowest, loader::precalc[r][c] / 320);
            highest = std::max(highest, loader::precalc[r][c] / 320);
        }
    }
    EXPECT_EQ(lowest, 144);
    EXPECT_EQ(highest, 187);
}

TEST_F(LoaderMachine, LayoutThreeJittersEachColumnByTheSameAmount) {
    loader::makelayout(3);
    const int j[14] = {0, 0, 0, 1, -1, 2, -2, 2, -3, 3, -3, 4, -4, 4};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 14; ++c) EXPECT_EQ(loader::precalc[r][c], 320 * (20 + 2 * r + j[c]) + 2 * c);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 160; ++c) {
            EXPECT_GE(loader::precalc[r][c] / 320, 16);
            EXPECT_LE(loader::precalc[r][c] / 320, 38);
        }
}

TEST_F(LoaderMachine, LayoutFourIsStraightAtRow99AndSpreadsTowardTheEdges) {
    loader::makelayout(4);
    const int at0[8] = {42, 61, 80, 99, 118, 137, 156, 175};
    const int at160[8] = {93, 95, 97, 99, 101, 103, 105, 107};
    const int at319[8] = {47, 65, 82, 99, 116, 133, 151, 168};
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(loader::precalc[r][0], 320 * at0[r]);
        EXPECT_EQ(loader::precalc[r][160], 320 * at160[r] + 160);
        EXPECT_EQ(loader::precalc[r][319], 320 * at319[r] + 319);
    }
    for (int c = 0; c < 320; ++c) EXPECT_EQ(loader::precalc[3][c], 320 * 99 + c);
}

TEST_F(LoaderMachine, EveryDotOfEveryLayoutLiesWhereItsFormulaPutsIt) {
    // Each entry worked out afresh in double precision: no sine product
    // comes near a nonzero integer, so the truncations agree.
    struct Layout {
        int16_t n;
        int columns;
        int (*row)(int r, int c);
        int (*column)(int r, int c);
    };
    static auto tr = [](double v) { return static_cast<int>(std::trunc(v)); };
    const Layout layouts[] = {
        {1, 70,
         [](int r, int c) { return 150 + r + tr(5 * std::sin(c / 10.0)) + tr(2 * r * std::sin(c / 5.0)); },
         [](int r, int c) { return 5 * c + r; }},
        {2, 70,
         [](int r, int c) { return 150 + r + tr(7 * std::sin(c / 10.0)) + tr(4 * r * std::sin(c / 20.0)); },
         [](int r, int c) { return 5 * c + r; }},
        {3, 180,
         [](int r, int c) { return 20 + 2 * r + tr(5 * std::sin(3.05 * c)); },
         [](int, int c) { return 2 * c; }},
        {4, 320,
         [](int r, int c) { return 96 + r + (180 * r - 540) / (170 - std::abs(c - 160)); },
         [](int, int c) { return c; }},
    };
    for (const Layout& l : layouts) {
        loader::makelayout(l.n);
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < l.columns; ++c) {
                const int row = l.row(r, c);
                ASSERT_TRUE(row >= 0 && row < 200) << "layout " << l.n;
                ASSERT_EQ(loader::precalc[r][c], 320 * row + l.column(r, c))
                    << "layout " << l.n << ", dot " << r << "," << c;
            }
        }
    }
}

// The scene steps with the widths the scenes use, in dot columns.
struct SceneScroller {
    int scene;
    const char* text;
    int width;          // dots per text row
    int filled;         // columns the layout fills
    int pass;           // steps of one pass of the text
};
const SceneScroller scene_scrollers[] = {
    {1, loader::text1, 63, 70, 922},
    {2, loader::text2, 63, 70, 738},
    {3, loader::text3, 160, 180, 641},
    {4, loader::text4, 320, 320, 753},
};

TEST_F(LoaderMachine, EachSceneStepDrawsItsWidthOfDotsAndScrollsThroughItsText) {
    std::vector<loader::objectP> burst(loader::burst_count);
    for (const SceneScroller& s : scene_scrollers) {
        SCOPED_TRACE(s.scene);
        loader::makelayout(static_cast<int16_t>(s.scene));
        loader::rendertext(s.text);
        // Stars with a period far beyond one step, burst particles from the
        // centre, no logo particles: only the scroller's dots change here.
        for (auto& star : loader::NStarField) star = {10, 10, 30000, 0, 0};
        dos::srand(2);
        for (auto& q : burst) q.init(160, 100);
        auto step = [&] {
            switch (s.scene) {
                case 1: loader::scene1step(); break;
                case 2: loader::scene2step(); break;
                case 3: loader::scene3step(); break;
                default: loader::scene4step(burst.data()); break;
            }
        };
        loader::blarg = 0;
        std::memset(screen(), 0xEE, 64000);
        step();
        // The text starts with blanks: every dot of the window is written 0.
        std::set<uint16_t> drawn;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < s.width; ++c) {
                drawn.insert(loader::precalc[r][c]);
                EXPECT_EQ(screen()[loader::precalc[r][c]], 0) << r << "," << c;
            }
        for (int r = 0; r < 8 && s.width < s.filled; ++r) {
            const uint16_t next = loader::precalc[r][s.width];
            if (!drawn.count(next)) {
                EXPECT_EQ(screen()[next], 0xEE) << "dot " << r << "," << s.width;
            }
        }
        int steps = 1;
        while (loader::blarg != 0 && steps <= 2000) {
            step();
            ++steps;
        }
        EXPECT_EQ(steps, s.pass);
    }
}

TEST_F(LoaderMachine, DrawscrollerWritesEveryDotFromTheScrolledText) {
    loader::makelayout(3);
    for (int r = 0; r < 8; ++r)
        for (int x = 0; x < 4000; ++x) loader::disp[r][x] = static_cast<uint8_t>(x % 199 + 1);
    loader::blarg = 7;
    std::memset(screen(), 0xEE, 64000);
    loader::drawscroller(160);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 160; ++c) ASSERT_EQ(screen()[loader::precalc[r][c]], (7 + c) % 199 + 1);
    EXPECT_EQ(screen()[320 * 60], 0xEE);  // nothing else
}

// ---- stars ------------------------------------------------------------------

TEST_F(LoaderMachine, StarColoursFollowThePeriod) {
    const std::map<int, int> colour = {{5, 54}, {6, 51}, {7, 48}, {8, 45}, {21, 6},
                                       {22, 3}, {23, 0}, {24, 253}, {25, 250}};
    for (const auto& [period, c] : colour) {
        loader::objec star{100, 50, static_cast<int16_t>(period), 0, static_cast<int16_t>(period - 1)};
        screen()[320 * 50 + 99] = 77;
        star.update();
        EXPECT_EQ(star.x, 99);
        EXPECT_EQ(screen()[320 * 50 + 99], c) << period;
    }
}

// The calls between two moves of a star, over n calls from count start.
std::vector<int> intervals(int16_t period, int16_t start, int n) {
    loader::objec star{200, 20, period, 0, start};
    std::vector<int> out;
    int since = 0;
    for (int i = 0; i < n; ++i) {
        const int16_t x = star.x;
        star.update();
        ++since;
        if (star.x != x) {
            out.push_back(since);
            since = 0;
        }
    }
    return out;
}

TEST_F(LoaderMachine, StarsMoveEveryPeriodAndOnceOddlyWhereTheCountWraps) {
    const auto from_init = intervals(5, 0, 20);
    EXPECT_EQ(from_init, (std::vector<int>{5, 5, 5, 5}));  // on the 5th, 10th, ... call
    struct Wrap {
        int16_t period;
        int odd;  // the interval across the wrap
    };
    for (const Wrap w : {Wrap{5, 6}, Wrap{7, 2}, Wrap{8, 8}, Wrap{16, 16}}) {
        // Start on a move just below the wrap.
        const auto start = static_cast<int16_t>(32767 - 32767 % w.period - 2 * w.period);
        auto got = intervals(w.period, start, 6 * w.period);
        ASSERT_GE(got.size(), 4u);
        EXPECT_EQ(got[0], w.period);
        EXPECT_EQ(got[1], w.period);
        EXPECT_EQ(got[2], w.odd) << w.period;
        EXPECT_EQ(got[3], w.period);
    }
}

TEST_F(LoaderMachine, AStarPastTheLeftEdgeComesBackOnANewRowAndPeriod) {
    loader::objec star{0, 30, 6, 0, 5};
    screen()[320 * 30] = 51;
    dos::srand(42);
    star.update();
    dos::srand(42);
    const int16_t y = dos::random(200);
    const int16_t dx = static_cast<int16_t>(dos::random(21) + 5);
    EXPECT_EQ(star.x, 319);
    EXPECT_EQ(star.y, y);
    EXPECT_EQ(star.dx, dx);
    EXPECT_EQ(star.count, 6);  // runs on
    EXPECT_EQ(screen()[320 * 30], 0);
    EXPECT_EQ(screen()[320 * y + 319], (69 - 3 * dx) & 0xFF);
    // One column earlier it only reaches column 0, on its row and period.
    loader::objec near_edge{1, 30, 6, 0, 5};
    near_edge.update();
    EXPECT_EQ(near_edge.x, 0);
    EXPECT_EQ(near_edge.y, 30);
    EXPECT_EQ(near_edge.dx, 6);
    EXPECT_EQ(screen()[320 * 30], 51);
}

TEST_F(LoaderMachine, StarInitErasesTheOldPixelAndPlacesAfresh) {
    loader::objec star{};
    star.dy = 1234;
    screen()[0] = 9;
    dos::srand(5);
    star.init();
    dos::srand(5);
    EXPECT_EQ(screen()[0], 0);  // a zero-filled star sits at (0, 0)
    EXPECT_EQ(star.x, dos::random(320));
    EXPECT_EQ(star.y, dos::random(200));
    EXPECT_EQ(star.dx, dos::random(21) + 5);
    EXPECT_EQ(star.count, 0);
    EXPECT_EQ(star.dy, 1234);
}

// ---- burst particles ----------------------------------------------------------

TEST_F(LoaderMachine, ABurstParticleLeavingTheFrameIsDrawnAtItsOriginInTheSameCall) {
    struct Move {
        int16_t x, y, dx, dy;
        bool leaves;
    };
    const Move moves[] = {
        {318, 40, 2, 1, true},   {30, 2, 1, -3, true},  {1, 60, -2, 0, true},   {50, 195, 0, 5, true},
        {317, 40, 2, 1, false},  {30, 3, 1, -3, false}, {2, 60, -2, 0, false},  {50, 194, 0, 5, false},
    };
    for (const Move& m : moves) {
        loader::objectP q{};
        q.init(100, 50);
        q.x = m.x;
        q.y = m.y;
        q.dx = m.dx;
        q.dy = m.dy;
        screen()[320 * m.y + m.x] = 33;
        dos::srand(8);
        q.update();
        EXPECT_EQ(screen()[320 * m.y + m.x], 0);
        const int16_t x = m.leaves ? 100 : static_cast<int16_t>(m.x + m.dx);
        const int16_t y = m.leaves ? 50 : static_cast<int16_t>(m.y + m.dy);
        EXPECT_EQ(q.x, x) << m.x << "," << m.y;
        EXPECT_EQ(q.y, y) << m.x << "," << m.y;
        EXPECT_EQ(screen()[320 * y + x], std::abs(x - 160));
        if (m.leaves) {
            dos::srand(8);
            EXPECT_EQ(q.dx, dos::random(35) - 17);
            EXPECT_EQ(q.dy, dos::random(35) - 17);
        } else {
            EXPECT_EQ(q.dx, m.dx);
            EXPECT_EQ(q.dy, m.dy);
        }
        screen()[320 * y + x] = 0;
    }
    loader::objectP centre{};
    centre.init(160, 100);
    EXPECT_EQ(centre.color, 32);
    EXPECT_EQ(centre.hide, 0);
}

TEST_F(LoaderMachine, NoBurstParticleGetsTheVelocityZeroZero) {
    // A seed whose first two draws both give 0: init must draw again.
    uint16_t seed = 0;
    for (;; ++seed) {
        dos::srand(seed);
        if (dos::random(35) == 17 && dos::random(35) == 17) break;
        ASSERT_LT(seed, 65535);
    }
    dos::srand(seed);
    loader::objectP q{};
    q.init(160, 100);
    dos::srand(seed);
    dos::random(35);
    dos::random(35);
    const int dx = dos::random(35) - 17;
    const int dy = dos::random(35) - 17;
    EXPECT_EQ(q.dx, dx);
    EXPECT_EQ(q.dy, dy);
    EXPECT_FALSE(q.dx == 0 && q.dy == 0);
    EXPECT_EQ(q.origx, 160);
    EXPECT_EQ(q.origy, 100);
}

// ---- scene steps ------------------------------------------------------------------

TEST_F(LoaderMachine, EdgeRowsOfTheBounceRuleInTheBoxOfRows0To119) {
    bounce::check<loader::particle>(0, 119, screen());
}

TEST_F(LoaderMachine, WaitforReturnsAtTheEndOfARetrace) {
    auto& m = session.machine();
    const int64_t retrace = vpc::retrace_length_ns();
    // Called during the retrace of refresh 10: that retrace's end.
    m.advance_to(vpc::refresh_time_ns(10) + retrace / 2);
    loader::waitfor();
    EXPECT_EQ(m.now_ns(), vpc::refresh_time_ns(10) + retrace);
    // Called outside one: the end of the next.
    m.advance_to(vpc::refresh_time_ns(20) + retrace + 1000);
    loader::waitfor();
    EXPECT_EQ(m.now_ns(), vpc::refresh_time_ns(21) + retrace);
}

TEST_F(LoaderMachine, ScenesWaitForTwoOneOneAndNoRetracesAStep) {
    auto& m = session.machine();
    auto refreshes_of = [&](auto step) {
        loader::waitfor();
        const auto before = m.refresh_count();
        step();
        return m.refresh_count() - before;
    };
    loader::rendertext(loader::text1);
    loader::makelayout(1);
    blow::blowsetup(loader::QORBlow, loader::total, loader::logo_top);
    EXPECT_EQ(refreshes_of(loader::scene1step), 2u);
    // The logo particles stay above the scroller.
    for (int i = 0; i < 300; ++i) loader::scene1step();
    for (int k = 1; k < loader::total; k += 2) {
        const auto& q = loader::QORBlow[k];
        if (q.color) {
            EXPECT_TRUE(q.y >= 0 && q.y <= 119 && q.x >= 7 && q.x <= 311) << k;
        }
    }
    for (int at = 320 * 120; at < 320 * 141; ++at) ASSERT_EQ(screen()[at], 0) << at;

    loader::makelayout(2);
    loader::rendertext(loader::text2);
    for (int s = 0; s < loader::star_count; ++s) loader::NStarField[s].init();
    EXPECT_EQ(refreshes_of(loader::scene2step), 1u);
    loader::makelayout(3);
    loader::rendertext(loader::text3);
    EXPECT_EQ(refreshes_of(loader::scene3step), 1u);

    std::vector<loader::objectP> burst(loader::burst_count);
    for (auto& q : burst) q.init(160, 100);
    loader::makelayout(4);
    loader::rendertext(loader::text4);
    loader::blarg = 0;
    EXPECT_EQ(refreshes_of([&] { loader::scene4step(burst.data()); }), 0u);
}

TEST_F(LoaderMachine, StarsMoveTwentyFourTimesAStepInSceneTwoAndSixteenInSceneThree) {
    loader::rendertext(loader::text2);
    loader::makelayout(2);
    for (int s = 0; s < loader::star_count; ++s) loader::NStarField[s].init();
    loader::scene2step();
    for (int s = 0; s < loader::star_count; ++s) EXPECT_EQ(loader::NStarField[s].count, 24) << s;
    loader::makelayout(3);
    loader::scene3step();
    for (int s = 0; s < loader::star_count; ++s) EXPECT_EQ(loader::NStarField[s].count, 40) << s;
}

TEST_F(LoaderMachine, SceneTwoUpdatesEachStarRightAfterTheDotOfItsIndex) {
    // Star s, due to move once at its first update of the step, lands on the
    // pixel of dot (0, c). Dot (0, c) is written before star s's first update
    // when c <= s, after it otherwise; the later write shows.
    loader::makelayout(2);
    for (int r = 0; r < 8; ++r)
        for (int x = 0; x < 4000; ++x) loader::disp[r][x] = static_cast<uint8_t>(200 + r);
    struct Case {
        int16_t star, column;
    };
    for (const Case k : {Case{0, 0}, Case{0, 1}, Case{5, 3}, Case{3, 5}, Case{62, 62}}) {
        std::memset(loader::NStarField, 0, sizeof loader::NStarField);
        for (int s = 0; s < loader::star_count; ++s) loader::NStarField[s] = {10, 10, 1000, 0, 0};
        const uint16_t at = loader::precalc[0][k.column];
        // Period 24 and count 23: it moves at its first update, and not again
        // in this step's 24.
        loader::NStarField[k.star] = {static_cast<int16_t>(at % 320 + 1), static_cast<int16_t>(at / 320), 24, 0, 23};
        loader::blarg = 0;
        loader::scene2step();
        EXPECT_EQ(screen()[at], k.column <= k.star ? 253 : 200) << k.star << " on dot " << k.column;
    }
}

TEST_F(LoaderMachine, SceneFourDrawsTheScrollerOverTheBurst) {
    loader::rendertext(loader::text4);
    loader::makelayout(4);
    std::vector<loader::objectP> burst(loader::burst_count);
    dos::srand(3);
    for (auto& q : burst) q.init(160, 100);
    int under = 0;
    for (int step = 0; step < 400; ++step) {
        const int16_t shown = loader::blarg;
        loader::scene4step(burst.data());
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 320; ++c) ASSERT_EQ(screen()[loader::precalc[r][c]], loader::disp[r][shown + c]);
        for (const auto& q : burst)
            for (int r = 0; r < 8; ++r) under += loader::precalc[r][q.x] == 320 * q.y + q.x;
    }
    EXPECT_GT(under, 100);  // particles did pass under the dots
}

TEST_F(LoaderMachine, TheKeyTestLeavesTheKeyInTheBuffer) {
    auto& m = session.machine();
    EXPECT_FALSE(loader::keywaiting());
    m.press_key(0x3920);
    EXPECT_TRUE(loader::keywaiting());
    EXPECT_TRUE(loader::keywaiting());
    EXPECT_EQ(m.keyboard.count(), 1);
}

// ---- whole runs -------------------------------------------------------------------

using Palette = std::array<uint8_t, 768>;

std::array<int, 3> entry(const Palette& p, int i) { return {p[3 * i], p[3 * i + 1], p[3 * i + 2]}; }

bool grey_scene(const vpc::testing::Frame& f) {
    return f.screen.kind == vpc::ScreenKind::graphics13 && entry(f.screen.palette, 1) == std::array<int, 3>{1, 1, 1};
}

// Pixels of the scroller colours in rows first..last.
int scroller_pixels(const vpc::Screen& s, int first, int last) {
    int n = 0;
    for (int y = first; y <= last; ++y)
        for (int x = 0; x < 320; ++x) n += s.pixel(x, y) >= 200 && s.pixel(x, y) <= 207;
    return n;
}

// The palette each scene plays in: what its set-up writes, the DAC keeping
// the low 6 bits; entries it does not write are black after the fade-out,
// except in scene 1, where they hold the mode's defaults and the logo colours.
Palette scene_palette(int scene) {
    Palette pal{};
    auto set = [&](int i, int r, int g, int b) {
        pal[3 * i] = static_cast<uint8_t>(r & 63);
        pal[3 * i + 1] = static_cast<uint8_t>(g & 63);
        pal[3 * i + 2] = static_cast<uint8_t>(b & 63);
    };
    if (scene == 1) {
        Session session;
        nusk::modeonly::initgr256();
        blow::setupblow();
        pal = session.machine().vga.dac();
    }
    if (scene == 2 || scene == 3) {
        for (int i = 1; i <= 64; ++i) set(i, i, i, i);
    }
    if (scene <= 3) {
        for (int k = 0; k <= 8; ++k) set(200 + k, 10 * k, 45 - 5 * k, 10);
    } else {
        for (int i = 1; i <= 160; ++i) set(i, 10 + i / 5, 0, 0);
        for (int i = 161; i <= 254; ++i) set(i, 10, 10, i - 151);
    }
    return pal;
}

TEST(LoaderProgram, PlaysFourScenesAndPrintsTheCredits) {
    const auto r = vpc::testing::run(loader::main, {{"--keys", "2.5,4,5.5,7.5", "--seed", "4"}});
    ASSERT_EQ(r.exit_code, 0) << r.error;
    EXPECT_EQ(r.console, "Quellvarance\nCoding: Ashen Wicket\n");
    EXPECT_EQ(r.final_screen.kind, vpc::ScreenKind::text80x25);
    const auto row0 = r.final_screen.text_row(0);
    const auto row1 = r.final_screen.text_row(1);
    EXPECT_EQ(std::string(row0.begin(), row0.begin() + 12), "Quellvarance");
    EXPECT_EQ(std::string(row1.begin(), row1.begin() + 20), "Coding: Ashen Wicket");
    EXPECT_EQ(r.keys_waiting, 1);  // the key that ended scene 4

    // Each scene's frames, told apart by their palettes; the scroller shows
    // in its own rows only.
    const std::array<int, 3> scroller_green = {0, 45, 10};
    const Palette palettes[5] = {{}, scene_palette(1), scene_palette(2), scene_palette(3), scene_palette(4)};
    std::array<int, 5> frames{}, inside{}, outside{};
    // Scene 1 waits for a retrace after the scroller and another after the
    // particles: no refresh shows both moved.
    const std::vector<uint8_t>* previous = nullptr;
    int scroller_moves = 0, particle_moves = 0;
    auto changed = [&](const vpc::Screen& s, int first, int last) {
        for (int at = 320 * first; at < 320 * (last + 1); ++at)
            if (s.pixels[at] != (*previous)[at]) return true;
        return false;
    };
    auto count = [&](int scene, const vpc::Screen& s, int first, int last) {
        ++frames[scene];
        EXPECT_EQ(s.palette, palettes[scene]) << "scene " << scene;
        inside[scene] += scroller_pixels(s, first, last);
        outside[scene] += scroller_pixels(s, 0, first - 1) + scroller_pixels(s, last + 1, 199);
    };
    for (const auto& f : r.frames) {
        if (f.screen.kind != vpc::ScreenKind::graphics13) continue;
        const auto& pal = f.screen.palette;
        // Scene 2 ends with the key at 4 s; scene 3 starts after a fade.
        const bool before_key2 = vpc::refresh_time_ns(f.refresh) < 4'300'000'000;
        if (entry(pal, 200) == scroller_green && entry(pal, 1) == std::array<int, 3>{0, 0, 42}) {
            EXPECT_EQ(entry(pal, 207), (std::array<int, 3>{6, 10, 10}));
            EXPECT_EQ(entry(pal, 208), (std::array<int, 3>{16, 5, 10}));
            count(1, f.screen, 141, 173);
            if (previous != nullptr) {
                const bool scroller = changed(f.screen, 141, 173);
                const bool particles = changed(f.screen, 0, 119);
                EXPECT_FALSE(scroller && particles) << "refresh " << f.refresh;
                scroller_moves += scroller;
                particle_moves += particles;
            }
            previous = &f.screen.pixels;
        } else if (entry(pal, 200) == scroller_green && grey_scene(f)) {
            EXPECT_EQ(entry(pal, 64), (std::array<int, 3>{0, 0, 0}));
            if (before_key2) {
                count(2, f.screen, 144, 187);
            } else {
                count(3, f.screen, 16, 38);
            }
        } else if (entry(pal, 1) == std::array<int, 3>{10, 0, 0}) {
            EXPECT_EQ(entry(pal, 160), (std::array<int, 3>{42, 0, 0}));
            EXPECT_EQ(entry(pal, 200), (std::array<int, 3>{10, 10, 49}));
            EXPECT_EQ(entry(pal, 207), (std::array<int, 3>{10, 10, 56}));
            EXPECT_EQ(entry(pal, 215), (std::array<int, 3>{10, 10, 0}));
            count(4, f.screen, 42, 175);
        }
    }
    EXPECT_GT(scroller_moves, 20);  // the text enters after 34 blank steps
    EXPECT_GT(particle_moves, 50);
    for (int scene = 1; scene <= 4; ++scene) {
        EXPECT_GT(frames[scene], 40) << scene;
        EXPECT_GT(inside[scene], 0) << scene;
        EXPECT_EQ(outside[scene], 0) << scene;
    }
}

TEST(LoaderProgram, AKeyWaitingWhenSceneOneBeginsEndsItBeforeItsFirstStep) {
    const auto r = vpc::testing::run(loader::main, {{"--keys", "0.3,2,3,4"}});
    ASSERT_EQ(r.exit_code, 0) << r.error;
    // Until the fade to scene 2 the frame holds the logo less its even
    // particles, and no scroller.
    std::vector<uint8_t> half(64000, 0);
    int k = 0;
    for (int i = 0; i < blow::logo_bytes; ++i) {
        if (blow::qorblow[i] == 0) continue;
        if (k++ % 2) half[(i / 142 + 10) * 320 + i % 142 + 89] = blow::qorblow[i];
    }
    int shown = 0;
    for (const auto& f : r.frames) {
        if (f.screen.kind != vpc::ScreenKind::graphics13 || vpc::refresh_time_ns(f.refresh) < 700'000'000) continue;
        if (grey_scene(f)) break;
        if (std::all_of(f.screen.pixels.begin(), f.screen.pixels.end(), [](uint8_t v) { return v == 0; })) break;
        EXPECT_TRUE(f.screen.pixels == half) << "refresh " << f.refresh;
        ++shown;
    }
    EXPECT_GT(shown, 30);  // through the fade-out
}

TEST(LoaderProgram, KeysWaitingAtTheLaterScenesLeaveThemBlack) {
    const auto r = vpc::testing::run(loader::main, {{"--keys", "2,2.02,2.04,2.06"}});
    ASSERT_EQ(r.exit_code, 0) << r.error;
    bool cleared = false;
    int black = 0;
    for (const auto& f : r.frames) {
        if (f.screen.kind != vpc::ScreenKind::graphics13) continue;
        const bool empty =
            std::all_of(f.screen.pixels.begin(), f.screen.pixels.end(), [](uint8_t v) { return v == 0; });
        cleared = cleared || (empty && vpc::refresh_time_ns(f.refresh) > 2'000'000'000);
        if (cleared) {
            EXPECT_TRUE(empty) << "refresh " << f.refresh;
            ++black;
        }
    }
    EXPECT_GT(black, 2 * 40);  // the fades that end scenes 2 and 3
    EXPECT_EQ(r.keys_waiting, 1);
    EXPECT_EQ(r.console, "Quellvarance\nCoding: Ashen Wicket\n");
}

TEST(LoaderProgram, TwoQuickKeysInSceneOneSkipSceneTwo) {
    const auto r = vpc::testing::run(loader::main, {{"--keys", "2,2.05,4.5,5.5"}});
    ASSERT_EQ(r.exit_code, 0) << r.error;
    int scene2_scroller = 0, scene3_scroller = 0;
    for (const auto& f : r.frames) {
        if (!grey_scene(f)) continue;
        scene2_scroller += scroller_pixels(f.screen, 144, 187);
        scene3_scroller += scroller_pixels(f.screen, 16, 38);
    }
    EXPECT_EQ(scene2_scroller, 0);
    EXPECT_GT(scene3_scroller, 0);
    EXPECT_EQ(r.keys_waiting, 1);
}

// ---- what appears in which order ------------------------------------------------

// One seeded run of the four scenes, shared by the tests below; each scene
// runs long enough for its text to scroll in past the leading blanks.
constexpr double loader_keys[4] = {3.3, 5.3, 7.3, 9.9};
const vpc::testing::Result& seeded_run() {
    static const auto r = vpc::testing::run(loader::main, {{"--keys", "3.3,5.3,7.3,9.9", "--seed", "4"}});
    return r;
}

double seconds(const vpc::testing::Frame& f) { return vpc::refresh_time_ns(f.refresh) / 1e9; }

bool black(const std::vector<uint8_t>& pixels) {
    return std::all_of(pixels.begin(), pixels.end(), [](uint8_t v) { return v == 0; });
}

TEST(LoaderOrder, TheLogoStandsOnTheScreenThroughoutTheFadeIn) {
    const auto& r = seeded_run();
    ASSERT_EQ(r.exit_code, 0) << r.error;
    std::vector<uint8_t> logo(64000, 0);
    for (int i = 0; i < blow::logo_bytes; ++i) logo[(i / 142 + 10) * 320 + i % 142 + 89] = blow::qorblow[i];
    const Palette lit = scene_palette(1);
    int fading = 0;
    for (const auto& f : r.frames) {
        ASSERT_EQ(f.screen.kind, vpc::ScreenKind::graphics13) << "refresh " << f.refresh;
        if (f.screen.palette == lit) break;
        EXPECT_TRUE(f.screen.pixels == logo) << "refresh " << f.refresh;
        ++fading;
    }
    EXPECT_GT(fading, 40);  // 64 steps of 10 ms
}

TEST(LoaderOrder, EachFadeOutDarkensTheSceneAsItEnded) {
    const auto& r = seeded_run();
    ASSERT_EQ(r.exit_code, 0) << r.error;
    for (int scene = 1; scene <= 3; ++scene) {
        SCOPED_TRACE(scene);
        // A step is done within two refreshes of the key; the fade takes 64 x 10 ms.
        const double from = loader_keys[scene - 1] + 0.06, to = loader_keys[scene - 1] + 0.6;
        const vpc::testing::Frame* first = nullptr;
        int frames = 0;
        for (const auto& f : r.frames) {
            if (seconds(f) < from || seconds(f) > to) continue;
            if (first == nullptr) {
                first = &f;
                EXPECT_FALSE(black(f.screen.pixels));
            }
            EXPECT_TRUE(f.screen.pixels == first->screen.pixels) << "refresh " << f.refresh;
            ++frames;
        }
        EXPECT_GT(frames, 30);
    }
    // The frame is cleared once between scenes, after each fade-out.
    EXPECT_EQ(r.video_block_writes, 3u);
}

TEST(LoaderOrder, SceneFourReturnsToTextWithoutAFade) {
    const auto& r = seeded_run();
    ASSERT_EQ(r.exit_code, 0) << r.error;
    const auto text = std::find_if(r.frames.begin(), r.frames.end(),
                                   [](const auto& f) { return f.screen.kind != vpc::ScreenKind::graphics13; });
    ASSERT_NE(text, r.frames.end());
    ASSERT_NE(text, r.frames.begin());
    EXPECT_LT(seconds(*text) - loader_keys[3], 0.05);
    EXPECT_EQ(std::prev(text)->screen.palette, scene_palette(4));
    EXPECT_FALSE(black(std::prev(text)->screen.pixels));
}

TEST(LoaderOrder, SceneThreeStarsArePlacedAfresh) {
    // Placed afresh, every star's count starts at 0: in the first step (16
    // updates) only stars of period 5..16 move and are drawn, in colours 54
    // down to 21. Stars carried over from scene 2 would move at any period.
    // Column 319 may show a star that has just wrapped with a new period.
    const auto& r = seeded_run();
    ASSERT_EQ(r.exit_code, 0) << r.error;
    std::set<int> allowed;
    for (int period = 5; period <= 16; ++period) allowed.insert(69 - 3 * period);
    const auto first = std::find_if(r.frames.begin(), r.frames.end(), [](const auto& f) {
        return seconds(f) > loader_keys[1] + 0.6 && grey_scene(f) && !black(f.screen.pixels);
    });
    ASSERT_NE(first, r.frames.end());
    EXPECT_LT(seconds(*first), loader_keys[2]);
    int stars = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 319; ++x) {
            const int v = first->screen.pixel(x, y);
            if (v == 0 || (v >= 200 && v <= 207)) continue;
            EXPECT_TRUE(allowed.count(v)) << "colour " << v << " at " << x << "," << y;
            ++stars;
        }
    }
    EXPECT_GT(stars, 20);
}

TEST(LoaderOrder, TheSeededRunFrameByFrameAsRecorded) {
    // Pinned from a run that matched, frame by frame (pixels, palette and
    // refresh), a separate computation of the four scenes from their steps:
    // every random draw's order and count and every on-screen order at once.
    EXPECT_TRUE(golden::matches(seeded_run(), "loader"));
}

}  // namespace
