// The console: teletype and ANSI sequences in both text modes and in mode
// 13h, and the host mirror.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "dos.h"
#include "font.h"
#include "nusk.h"
#include "testing.h"

using vpc::testing::Session;

namespace {

// Prints strings through the DOS-style output calls and checks what lands in emulated video
// memory. Tests that print open a Session first, then read the result back: character and
// attribute bytes at B800h in text modes, one colour byte per pixel through the pointer from
// initgr256 in mode 13h. The mirror tests instead compare the text the Session collected, once
// converted for the host and once as raw bytes.
uint8_t cell_char(int row, int column) {
    return vpc::machine().memory.read8(0xB8000 + (row * 80 + column) * 2);
}
uint8_t cell_attr(int row, int column) {
    return vpc::machine().memory.read8(0xB8000 + (row * 80 + column) * 2 + 1);
}

}  // namespace

TEST(Console, AnsiColoursSetTheAttributeOfEachCell) {
    Session s;
    // ANSI numbers colours with red as bit 0 and blue as bit 2, the text attribute the other way
    // round: 44 (blue) gives background 1. Bold adds 8 and outlasts a later colour, so 35 after
    // 30;1 gives 5 + 8 = 0x0D.
    dos::printf("a\x1b[1;32mb\x1b[0mc\x1b[30;1md\x1b[35me\x1b[44mf\x1b[0m");
    const std::vector<std::pair<char, uint8_t>> cells = {
        {'a', 0x07}, {'b', 0x0A}, {'c', 0x07}, {'d', 0x08}, {'e', 0x0D}, {'f', 0x1D}};
    for (size_t i = 0; i < cells.size(); ++i) {
        EXPECT_EQ(cell_char(0, static_cast<int>(i)), cells[i].first);
        EXPECT_EQ(cell_attr(0, static_cast<int>(i)), cells[i].second) << i;
    }
}

TEST(Console, LineEndsWrapAndScrollIn80x25And80x50) {
    for (const bool fifty : {false, true}) {
        Session s;
        if (fifty) nusk::hires();
        const int rows = fifty ? 50 : 25;
        for (int i = 0; i < rows; ++i) dos::printf("line %d\n", i);
        // One line end too many: everything moved up by one row.
        EXPECT_EQ(cell_char(0, 5), '1') << rows;
        EXPECT_EQ(cell_char(rows - 2, 6), static_cast<uint8_t>('0' + (rows - 1) % 10));
        EXPECT_EQ(cell_char(rows - 1, 0), ' ');
        dos::printf("%s", std::string(81, 'x').c_str());  // wraps after column 79 and scrolls
        EXPECT_EQ(cell_char(rows - 2, 79), 'x');
        EXPECT_EQ(cell_char(rows - 1, 0), 'x');
        // The BIOS data area keeps the cursor column at 0x450: the 81st x left it at 1.
        EXPECT_EQ(s.machine().memory.read8(0x450), 1);
    }
}

TEST(Console, ZeroBytePrintsABlankCellAndCursorSequencesMove) {
    Session s;
    dos::printf("ab");
    // The zero goes through the stream because it would end a printf format string.
    dos::cout << '\0' << "c";
    EXPECT_EQ(cell_char(0, 2), ' ');
    EXPECT_EQ(cell_char(0, 3), 'c');
    // Cursor positions in the sequence count from 1, so 5;10 is row 4, column 9 here.
    dos::printf("\x1b[5;10HX\x1b[2J");
    EXPECT_EQ(cell_char(4, 9), ' ');  // cleared again
    dos::printf("\x1b[5;10HX");
    EXPECT_EQ(cell_char(4, 9), 'X');
}

TEST(Console, InMode13hGlyphsAreDrawnInTheForegroundColour) {
    Session s;
    uint8_t* v = reinterpret_cast<uint8_t*>(nusk::initgr256());
    dos::printf("\nA\x1b[1;31mB");
    for (int line = 0; line < 8; ++line) {
        const uint8_t a = vpc::font::glyph_line_8x8('A', line);
        const uint8_t b = vpc::font::glyph_line_8x8('B', line);
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(v[(8 + line) * 320 + x], (a & (0x80 >> x)) ? 7 : 0);
            EXPECT_EQ(v[(8 + line) * 320 + 8 + x], (b & (0x80 >> x)) ? 12 : 0);
        }
    }
    dos::clrscr();
    for (int i = 0; i < 64000; ++i) ASSERT_EQ(v[i], 0);
}

TEST(Console, Mode13hScrollsByEightPixelRows) {
    Session s;
    uint8_t* v = reinterpret_cast<uint8_t*>(nusk::initgr256());
    v[8 * 320] = 99;  // text row 1
    // From row 0, 24 line ends reach the bottom row and the 25th scrolls once.
    for (int i = 0; i < 25; ++i) dos::printf("\n");
    EXPECT_EQ(v[0], 99);
    EXPECT_EQ(v[8 * 320], 0);
}

TEST(Mirror, Cp437BecomesUtf8AndLineEndsTheHosts) {
    Session s;
    dos::printf("\x1b[1;32m7\x1b[0m \xAE\x92\xF3\xF2\xAF\r\nx\ny\rz");
    dos::cout << '\0';
    EXPECT_EQ(s.mirror(), "\x1b[1;32m7\x1b[0m «Æ≤≥»\nx\ny\rz ");
    // The explicit \0 is part of the expected output; sizeof also counts the literal's own
    // terminator, which the - 1 drops.
    const char expected[] = "\x1b[1;32m7\x1b[0m \xAE\x92\xF3\xF2\xAF\r\nx\ny\rz\0";
    EXPECT_EQ(s.console(), std::string(expected, sizeof expected - 1));
}

TEST(Mirror, EveryCharacterHasAUtf8Form) {
    for (int c = 0; c < 256; ++c) {
        const std::string u = vpc::Console::cp437_to_utf8(static_cast<uint8_t>(c));
        EXPECT_FALSE(u.empty()) << c;
        if (c >= 32 && c < 127) {
            EXPECT_EQ(u, std::string(1, static_cast<char>(c)));
        }
    }
}

TEST(Console, ACursorSetBeyondTheScreenKeepsOutputOnIt) {
    // int 10h AH=02h takes any row and column; teletype, erase and cursor
    // moves then work at the last row and column.
    for (const bool graphics : {false, true}) {
        Session s;
        auto& m = s.machine();
        if (graphics) nusk::initgr256();
        dos::REGS r{};
        r.h.ah = 0x02;
        r.h.dh = 250;
        r.h.dl = 250;
        dos::int86(0x10, &r, &r);
        const uint32_t screen = graphics ? 0xA0000 : 0xB8000;
        const uint32_t screen_end = screen + (graphics ? 64000 : 80 * 25 * 2);
        // Snapshot of all memory from the screen's end up to 0x110000, to catch a write past the
        // last cell or pixel.
        const std::vector<uint8_t> before(m.memory.at(screen_end), m.memory.at(0x110000));
        // X at row 24, column 79 wraps and scrolls, leaving the cursor at row 24, column 0; three
        // rows up is row 21, where Y and Z land.
        dos::printf("X\x1b[K\x1b[3AY\x1b[KZ");
        EXPECT_TRUE(std::equal(before.begin(), before.end(), m.memory.at(screen_end))) << graphics;
        EXPECT_LT(m.memory.read8(0x450), graphics ? 40 : 80);
        EXPECT_LT(m.memory.read8(0x451), 25);
        if (!graphics) {
            EXPECT_EQ(cell_char(23, 79), 'X');  // last cell, then the wrap scrolled
            EXPECT_EQ(cell_char(21, 0), 'Y');
            EXPECT_EQ(cell_char(21, 1), 'Z');
        }
    }
}
