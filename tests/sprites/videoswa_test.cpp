// The pictures, the palette and the frame routines of spritesweep.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "dos.h"
#include "nusk.h"
#include "testing.h"
#include "videoswa.h"

namespace {

using spritesweep::BALL;
using spritesweep::TITLE;

// All four bounds are inclusive, so Box{53, 288, 49, 97} spans 236 columns and 49 rows.
struct Box {
    int x0, x1, y0, y1;
    bool contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// Both ends are included: range(137, 159) holds 23 values. A last below first gives an empty set.
std::set<int> range(int first, int last) {
    std::set<int> s;
    for (int v = first; v <= last; ++v) s.insert(v);
    return s;
}

// The union of the parts. Overlapping values collapse, so the parts may be listed in any order.
std::set<int> join(std::initializer_list<std::set<int>> parts) {
    std::set<int> s;
    for (const auto& p : parts) s.insert(p.begin(), p.end());
    return s;
}

TEST(Ball, FollowsTheSilhouetteAndTheShadingOfEachRow) {
    // Row: first and last nonzero column, lowest and highest index; every
    // index of the range occurs in the row.
    struct Row {
        int first, last, lo, hi;
    };
    // Indexed by picture row. The -1 in row 0 marks a row that has no nonzero word.
    const std::array<Row, 20> rows = {{{-1, -1, 0, 0},    {8, 16, 97, 101},  {6, 18, 99, 103},
                                       {5, 19, 100, 103}, {4, 20, 99, 104},  {3, 21, 97, 105},
                                       {2, 22, 98, 107},  {2, 22, 99, 106},  {1, 23, 99, 108},
                                       {1, 23, 102, 108}, {1, 23, 102, 109}, {1, 23, 103, 109},
                                       {1, 23, 105, 110}, {2, 22, 105, 111}, {2, 22, 106, 110},
                                       {3, 21, 107, 111}, {4, 20, 108, 111}, {5, 19, 109, 111},
                                       {6, 18, 109, 111}, {8, 16, 110, 111}}};
    int nonzero = 0;
    for (int y = 0; y < 20; ++y) {
        std::set<int> used;
        for (int x = 0; x < 24; ++x) {
            const uint16_t w = BALL[24 * y + x];
            const bool inside = rows[y].first >= 0 && x >= rows[y].first && x <= rows[y].last;
            // Compared in both directions: a hole inside the silhouette fails just as a stray
            // pixel outside it does.
            EXPECT_EQ(w != 0, inside) << "row " << y << " column " << x;
            if (w != 0) {
                used.insert(w);
                ++nonzero;
            }
        }
        // A blank row has to be skipped here: used stays empty for it, while range(0, 0) would be
        // the set {0}.
        if (rows[y].first >= 0) {
            EXPECT_EQ(used, range(rows[y].lo, rows[y].hi)) << "row " << y;
        }
    }
    // The sum of the row widths in the table, 9 + 13 + 15 + ... + 13 + 9. The same count is
    // expected of draw_ball on an empty page further down.
    EXPECT_EQ(nonzero, 345);
}

// Each nonzero word is assigned to one part by its position. The colours and the bounding box of
// each part are gathered on the way and compared with the expected ones after the scan.
TEST(Title, KeepsEachPartInItsAreaAndItsColours) {
    const Box lettering{53, 288, 49, 97};
    const Box figure{40, 77, 14, 41};
    const Box object{32, 47, 74, 91};
    const Box specks{19, 107, 23, 91};
    // Both maps are keyed by the address of the local boxes above, so a part is identified by
    // which box it is and not by its bounds.
    std::map<const Box*, std::set<int>> colours;
    std::map<const Box*, Box> extent;
    int speck_pixels = 0, dark_specks = 0, nonzero = 0;
    for (int y = 0; y < 98; ++y) {
        for (int x = 0; x < 319; ++x) {
            const uint16_t w = TITLE[319 * y + x];
            if (w == 0) continue;
            ++nonzero;
            // The picture is made of 16-bit words but ends up in byte pages, so a value of 256 or
            // more would lose its high byte there.
            ASSERT_LT(w, 256u) << "high byte at " << x << "," << y;
            // The speck area overlaps the other three, so it can only be the fallback: the point
            // (60, 60) lies in both lettering and specks and counts as lettering. The first three
            // boxes are disjoint, so their order among themselves does not matter.
            const Box* part = lettering.contains(x, y) ? &lettering
                              : figure.contains(x, y)  ? &figure
                              : object.contains(x, y)  ? &object
                                                       : &specks;
            // This can only fail for the fallback, since the other parts were chosen because they
            // contain the point.
            ASSERT_TRUE(part->contains(x, y)) << "stray pixel at " << x << "," << y;
            colours[part].insert(w);
            // The first pixel of a part creates a box of one point; later pixels widen it.
            auto [it, fresh] = extent.try_emplace(part, Box{x, x, y, y});
            if (!fresh) {
                Box& e = it->second;
                e = {std::min(e.x0, x), std::max(e.x1, x), std::min(e.y0, y), std::max(e.y1, y)};
            }
            if (part == &specks) {
                ++speck_pixels;
                dark_specks += w == 158 || w == 159;
            }
        }
    }
    EXPECT_EQ(nonzero, 6932);
    const auto same = [](const Box& a, const Box& b) {
        return a.x0 == b.x0 && a.x1 == b.x1 && a.y0 == b.y0 && a.y1 == b.y1;
    };
    // The checks in the loop keep pixels from lying outside their box. Equality here adds that the
    // pixels of each part reach all four edges of it.
    for (const Box* part : {&lettering, &figure, &object, &specks}) {
        EXPECT_TRUE(same(extent[part], *part)) << "part reaching " << part->x0 << ".." << part->x1;
    }
    EXPECT_EQ(colours[&lettering], join({{135}, range(137, 159), {160}, {1, 7, 8, 9}, {20},
                                         range(22, 26), range(28, 31), range(233, 238),
                                         range(172, 175), {227, 228, 232}}));
    EXPECT_EQ(colours[&figure], join({range(20, 27), {29}, {35, 38, 41, 42, 45}, range(147, 159)}));
    EXPECT_EQ(colours[&object], join({range(22, 26), {40, 42, 45, 47}, {218, 219, 221, 223}, {158}}));
    for (int c : colours[&specks]) EXPECT_TRUE(c >= 145 && c <= 159) << c;
    // The share is tested in whole numbers: of 100 speck pixels at least 90 must be dark.
    EXPECT_GE(dark_specks * 10, speck_pixels * 9);  // nearly all of the two darkest blues
}

// Unit tests of the routines on a fresh machine in mode 13h with both frames.
class Routines : public ::testing::Test {
protected:
    // The routines work on these globals of spritesweep, so they are pointed at the new buffers
    // before a test calls anything.
    void SetUp() override {
        spritesweep::page1 = static_cast<uint8_t*>(dos::farmalloc(64000));
        spritesweep::background = static_cast<uint8_t*>(dos::farmalloc(64000));
        spritesweep::vidmem = static_cast<uint8_t*>(dos::MK_FP(0xA000, 0));
        nusk::modeonly::initgr256();
    }
    // GoogleTest builds a new fixture for each test, so each one has its own session, which exists
    // before SetUp runs.
    vpc::testing::Session session;
};

// The table lists the entries in the order they must be written; the test then checks the port
// traffic, the entries left alone and the colours the title uses.
TEST_F(Routines, PalletteWritesItsEightyEntriesInOrderAndNoOther) {
    struct Entry {
        int index, r, g, b;
    };
    std::vector<Entry> table;
    // One ramp serves twice: as the green of entries 97 to 111, and as the blue of entries 145 to
    // 159. With k = 3 the first loop gives entry 100 as (1, 50, 0).
    const int green[15] = {59, 56, 53, 50, 47, 44, 41, 38, 34, 31, 28, 25, 22, 19, 16};
    for (int k = 0; k < 15; ++k) table.push_back({97 + k, k < 3 ? 0 : 1, green[k], 0});
    table.insert(table.end(), {{1, 0, 0, 42}, {7, 42, 42, 42}, {8, 21, 21, 21}, {9, 21, 21, 63}});
    const int grey[12] = {45, 42, 38, 35, 31, 28, 25, 21, 18, 14, 11, 8};
    for (int k = 0; k < 12; ++k) table.push_back({20 + k, grey[k], grey[k], grey[k]});
    // Pairs of index and red level.
    const int reds[7][2] = {{35, 53}, {38, 44}, {40, 38}, {41, 34}, {42, 31}, {45, 22}, {47, 16}};
    for (const auto& r : reds) table.push_back({r[0], r[1], 0, 0});
    table.insert(table.end(), {{135, 0, 23, 39}, {137, 46, 47, 63}, {138, 39, 39, 63}, {139, 31, 32, 63},
                               {140, 23, 24, 63}, {141, 16, 16, 63}, {142, 8, 9, 63}, {143, 0, 1, 63},
                               {144, 0, 0, 63}});
    for (int k = 0; k < 15; ++k) table.push_back({145 + k, 0, 0, green[k]});
    table.insert(table.end(), {{160, 10, 10, 10}, {172, 20, 0, 33}, {173, 17, 0, 28}, {174, 13, 0, 22},
                               {175, 10, 0, 16}, {218, 23, 16, 8}, {219, 21, 15, 7}, {221, 16, 12, 6},
                               {223, 10, 8, 3}, {227, 0, 0, 7}, {228, 0, 0, 11}, {232, 0, 0, 13}});
    const int dark[6] = {7, 19, 23, 16, 12, 13};
    for (int k = 0; k < 6; ++k) table.push_back({233 + k, dark[k], dark[k], dark[k]});
    ASSERT_EQ(table.size(), 80u);

    auto& m = session.machine();
    const auto before = m.vga.dac();
    // Tracing starts after SetUp has set the mode, because the count below leaves room for the
    // writes of pallette alone.
    m.probes().trace_ports = true;
    spritesweep::pallette();
    std::vector<vpc::PortWrite> expected;
    for (const auto& e : table) {
        const int values[4] = {e.index, e.r, e.g, e.b};
        for (int k = 0; k < 4; ++k) {
            // Port 0x3C8 selects a DAC entry and 0x3C9 then takes red, green and blue in turn.
            // Entry 97 becomes 97 to 0x3C8, then 0, 59, 0 to 0x3C9.
            expected.push_back({static_cast<uint16_t>(k == 0 ? 0x3C8 : 0x3C9), static_cast<uint8_t>(values[k])});
        }
    }
    // 80 entries of four writes make 320. This stops the test on a mismatch, since the loop below
    // indexes both lists by one counter.
    ASSERT_EQ(m.probes().port_writes.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(m.probes().port_writes[k].port, expected[k].port) << "write " << k;
        EXPECT_EQ(m.probes().port_writes[k].value, expected[k].value) << "write " << k;
    }
    std::set<int> named;
    for (const auto& e : table) named.insert(e.index);
    for (int n = 0; n < 256; ++n) {
        if (named.count(n)) continue;
        for (int c = 0; c < 3; ++c) EXPECT_EQ(m.vga.dac()[3 * n + c], before[3 * n + c]) << "entry " << n;
    }
    // The title uses exactly the entries of its palette other than the ball's.
    std::set<int> title_colours;
    for (uint16_t w : TITLE) {
        if (w != 0) title_colours.insert(w);
    }
    std::set<int> title_entries;
    for (int n : named) {
        if (n < 97 || n > 111) title_entries.insert(n);
    }
    EXPECT_EQ(title_colours, title_entries);
    // 80 entries less the 15 of the ball, 97 to 111.
    EXPECT_EQ(title_colours.size(), 65u);
}

TEST_F(Routines, TitleAtOneOneLeavesRowAndColumnZeroAndTransparentWords) {
    // The fill is nonzero, so a transparent word that was written as 0 would show.
    std::fill_n(spritesweep::background, 64000, uint8_t{0xEE});
    spritesweep::setup_background(1, 1);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const uint8_t got = spritesweep::background[y * 320 + x];
            const bool inside = x >= 1 && y >= 1 && y <= 98;
            // Screen point (1, 1) is word 0 of the picture, and (319, 98) is its last, 319 * 97 +
            // 318 = 31261.
            const uint16_t w = inside ? TITLE[319 * (y - 1) + (x - 1)] : 0;
            ASSERT_EQ(got, w != 0 ? w : 0xEE) << x << "," << y;
        }
    }
}

TEST_F(Routines, BallDiscSitsOneInFromItsBoxAndTheLaterBallWins) {
    using spritesweep::page1;
    std::fill_n(page1, 64000, uint8_t{0xEE});
    spritesweep::draw_ball(100, 50);
    // The limits start inverted, so the first written pixel sets all four.
    int x0 = 320, x1 = -1, y0 = 200, y1 = -1, written = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            // 0xEE is 238, outside the ball's 97 to 111, so a byte that differs from it was
            // written.
            if (page1[y * 320 + x] == 0xEE) continue;
            ++written;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    }
    EXPECT_EQ(written, 345);
    // The disc occupies columns 1 to 23 and rows 1 to 19 of its 24 x 20 picture, which puts it at
    // 101 to 123 and 51 to 69 for a box at (100, 50).
    EXPECT_EQ(x0, 101);
    EXPECT_EQ(x1, 123);
    EXPECT_EQ(y0, 51);
    EXPECT_EQ(y1, 69);

    // A second ball ten rows lower covers the first where its words are nonzero.
    spritesweep::draw_ball(100, 60);
    for (int y = 60; y < 80; ++y) {
        for (int x = 100; x < 124; ++x) {
            const uint16_t w = BALL[24 * (y - 60) + (x - 100)];
            // Page rows 60 to 69 are rows 10 to 19 of the first ball. At y = 60 the second ball's
            // blank row 0 leaves the first ball's row 10 in view.
            const uint16_t under = y < 70 ? BALL[24 * (y - 50) + (x - 100)] : 0;
            const uint8_t expect = w != 0 ? w : under != 0 ? under : 0xEE;
            ASSERT_EQ(page1[y * 320 + x], expect) << x << "," << y;
        }
    }
}

TEST_F(Routines, StageShowsTheCompositionAndClearsPage1) {
    using namespace spritesweep;
    std::fill_n(background, 64000, uint8_t{0});
    setup_background(1, 1);
    pre_stage();
    ASSERT_TRUE(std::equal(page1, page1 + 64000, background));
    draw_ball(270, 135);
    // Copied before stage, because stage clears page1 and the composition could not be compared
    // afterwards.
    std::vector<uint8_t> composed(page1, page1 + 64000);
    stage();
    EXPECT_TRUE(std::equal(composed.begin(), composed.end(), vidmem));
    EXPECT_TRUE(std::all_of(page1, page1 + 64000, [](uint8_t b) { return b == 0; }));
    // The background is only read.
    std::vector<uint8_t> title(64000, 0);
    for (int y = 0; y < 98; ++y) {
        // The expected background is rebuilt from the picture, one column and one row in, so a
        // write to it by pre_stage, draw_ball or stage would show.
        for (int x = 0; x < 319; ++x) title[(y + 1) * 320 + x + 1] = static_cast<uint8_t>(TITLE[319 * y + x]);
    }
    EXPECT_TRUE(std::equal(title.begin(), title.end(), background));
}

}  // namespace
