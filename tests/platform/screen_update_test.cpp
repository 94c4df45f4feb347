// Bringing the last refresh's picture up to date in place: the same picture
// as a fresh one, and exactly the pixel rows that changed flagged.
#include <gtest/gtest.h>

#include <vector>

#include "dos.h"
#include "testing.h"

using vpc::testing::Session;

namespace {

void set_mode(uint8_t al) {
    dos::REGS r{};
    r.h.al = al;
    dos::int86(0x10, &r, &r);
}

std::vector<int> flagged(const std::vector<uint8_t>& rows) {
    std::vector<int> out;
    for (size_t y = 0; y < rows.size(); ++y) {
        if (rows[y]) out.push_back(static_cast<int>(y));
    }
    return out;
}

std::vector<int> range(int first, int last) {
    std::vector<int> out;
    for (int y = first; y <= last; ++y) out.push_back(y);
    return out;
}

}  // namespace

TEST(ScreenUpdate, Mode13hFlagsTheChangedRowsAndThePaletteChangesNone) {
    Session s;
    auto& m = s.machine();
    set_mode(0x13);
    vpc::Screen screen = m.vga.snapshot(m.memory, 0);
    std::vector<uint8_t> rows;
    EXPECT_FALSE(m.vga.update(m.memory, 0, screen, rows)) << "nothing changed";
    EXPECT_EQ(rows.size(), 200u);
    EXPECT_TRUE(flagged(rows).empty());

    uint8_t* video = m.memory.at(0xA0000);
    video[17 * 320 + 5] = 9;
    video[199 * 320 + 319] = 1;
    video[0] = 4;
    EXPECT_TRUE(m.vga.update(m.memory, 0, screen, rows));
    EXPECT_EQ(flagged(rows), (std::vector<int>{0, 17, 199}));
    EXPECT_EQ(screen, m.vga.snapshot(m.memory, 0));

    m.vga.set_dac_entry(3, 1, 2, 3);
    EXPECT_TRUE(m.vga.update(m.memory, 0, screen, rows)) << "a new palette is a new picture";
    EXPECT_TRUE(flagged(rows).empty());
    EXPECT_EQ(screen, m.vga.snapshot(m.memory, 0));
}

TEST(ScreenUpdate, TextFlagsThePixelRowsOfTheChangedCellRows) {
    Session s;
    auto& m = s.machine();
    set_mode(0x03);
    vpc::Screen screen = m.vga.snapshot(m.memory, 0);
    std::vector<uint8_t> rows;
    // 80 x 25: a cell of text row 3 is pixel rows 48..63.
    m.memory.write8(0xB8000 + (3 * 80 + 5) * 2, 'A');
    EXPECT_TRUE(m.vga.update(m.memory, 0, screen, rows));
    EXPECT_EQ(rows.size(), 400u);
    EXPECT_EQ(flagged(rows), range(48, 63));
    EXPECT_EQ(screen, m.vga.snapshot(m.memory, 0));
    // An attribute alone changes the picture too: the last text row.
    m.memory.write8(0xB8000 + (24 * 80 + 79) * 2 + 1, 0x1F);
    EXPECT_TRUE(m.vga.update(m.memory, 0, screen, rows));
    EXPECT_EQ(flagged(rows), range(384, 399));
    EXPECT_EQ(screen, m.vga.snapshot(m.memory, 0));

    // 80 x 50 (8 x 8 font): text row 49 is pixel rows 392..399, and the
    // switch itself is a new picture, all of it.
    ASSERT_TRUE(m.vga.load_8x8_font());
    EXPECT_TRUE(m.vga.update(m.memory, 0, screen, rows));
    EXPECT_EQ(flagged(rows), range(0, 399));
    m.memory.write8(0xB8000 + (49 * 80) * 2, 'B');
    EXPECT_TRUE(m.vga.update(m.memory, 0, screen, rows));
    EXPECT_EQ(flagged(rows), range(392, 399));
    EXPECT_EQ(screen, m.vga.snapshot(m.memory, 0));
}

TEST(ScreenUpdate, AnotherModeIsAllRowsOfTheNewPicture) {
    Session s;
    auto& m = s.machine();
    set_mode(0x03);
    vpc::Screen screen = m.vga.snapshot(m.memory, 0);
    std::vector<uint8_t> rows;
    set_mode(0x13);
    EXPECT_TRUE(m.vga.update(m.memory, 0, screen, rows));
    EXPECT_EQ(flagged(rows), range(0, 199));
    EXPECT_EQ(screen, m.vga.snapshot(m.memory, 0));
    set_mode(0x03);
    EXPECT_TRUE(m.vga.update(m.memory, 0, screen, rows));
    EXPECT_EQ(flagged(rows), range(0, 399));
    EXPECT_EQ(screen, m.vga.snapshot(m.memory, 0));
}
