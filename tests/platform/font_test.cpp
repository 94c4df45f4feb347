// The character font: box-drawing lines meet every cell edge at the same
// places (so boxes join in 80 x 50 and in 80 x 25), the blocks split the cell
// exactly in half, and printable ASCII keeps the blank right-hand column
// that stops neighbouring characters from touching.
#include <gtest/gtest.h>

#include <cstdint>

#include "font.h"

namespace {

using vpc::font::glyphs_8x16;
using vpc::font::glyphs_8x8;

enum Line : uint8_t { none, single, twin };

struct Box {
    uint8_t ch;
    Line up, down, left, right;
};

constexpr Box boxes[] = {
    {0xB3, single, single, none, none},   {0xB4, single, single, single, none},
    {0xB5, single, single, twin, none},   {0xB6, twin, twin, single, none},
    {0xB7, none, twin, single, none},     {0xB8, none, single, twin, none},
    {0xB9, twin, twin, twin, none},       {0xBA, twin, twin, none, none},
    {0xBB, none, twin, twin, none},       {0xBC, twin, none, twin, none},
    {0xBD, twin, none, single, none},     {0xBE, single, none, twin, none},
    {0xBF, none, single, single, none},   {0xC0, single, none, none, single},
    {0xC1, single, none, single, single}, {0xC2, none, single, single, single},
    {0xC3, single, single, none, single}, {0xC4, none, none, single, single},
    {0xC5, single, single, single, single}, {0xC6, single, single, none, twin},
    {0xC7, twin, twin, none, single},     {0xC8, twin, none, none, twin},
    {0xC9, none, twin, none, twin},       {0xCA, twin, none, twin, twin},
    {0xCB, none, twin, twin, twin},       {0xCC, twin, twin, none, twin},
    {0xCD, none, none, twin, twin},       {0xCE, twin, twin, twin, twin},
    {0xCF, single, none, twin, twin},     {0xD0, twin, none, single, single},
    {0xD1, none, single, twin, twin},     {0xD2, none, twin, single, single},
    {0xD3, twin, none, none, single},     {0xD4, single, none, none, twin},
    {0xD5, none, single, none, twin},     {0xD6, none, twin, none, single},
    {0xD7, twin, twin, single, single},   {0xD8, single, single, twin, twin},
    {0xD9, single, none, single, none},   {0xDA, none, single, none, single},
};

// Where a line crosses an edge of an 8 x 8 cell, as a mask with position 0
// in bit 7: a single line on column/row 3, a double line on 2 and 4.
uint8_t edge_8x8(Line line) {
    return line == single ? 0x10 : line == twin ? 0x28 : 0x00;
}

// The same across the left or right edge of an 8 x 16 cell (row 0 in bit 15):
// every row of the 8 x 8 design appears twice.
uint16_t side_8x16(Line line) {
    return line == single ? 0x0300 : line == twin ? 0x0CC0 : 0x0000;
}

// The rows in which a column is lit, row 0 in the top bit.
template <int Rows>
uint32_t column_mask(const uint8_t (&glyph)[Rows], int column) {
    uint32_t mask = 0;
    for (int row = 0; row < Rows; ++row) {
        if (glyph[row] & (0x80 >> column)) {
            mask |= 1u << (Rows - 1 - row);
        }
    }
    return mask;
}

TEST(Font, BoxLinesCrossEveryCellEdgeAtTheSamePlaces) {
    for (const Box& box : boxes) {
        SCOPED_TRACE(testing::Message() << "character 0x" << std::hex << int{box.ch});
        const auto& small = glyphs_8x8[box.ch];
        EXPECT_EQ(small[0], edge_8x8(box.up));
        EXPECT_EQ(small[7], edge_8x8(box.down));
        EXPECT_EQ(column_mask(small, 0), edge_8x8(box.left));
        EXPECT_EQ(column_mask(small, 7), edge_8x8(box.right));

        const auto& tall = glyphs_8x16[box.ch];
        EXPECT_EQ(tall[0], edge_8x8(box.up));
        EXPECT_EQ(tall[15], edge_8x8(box.down));
        EXPECT_EQ(column_mask(tall, 0), side_8x16(box.left));
        EXPECT_EQ(column_mask(tall, 7), side_8x16(box.right));
    }
}

TEST(Font, BlocksFillTheCellOrExactlyHalfOfIt) {
    struct Block {
        uint8_t ch;
        uint8_t top, bottom;  // each row of the upper and of the lower half
    };
    constexpr Block blocks[] = {
        {0xDB, 0xFF, 0xFF}, {0xDC, 0x00, 0xFF}, {0xDD, 0xF0, 0xF0},
        {0xDE, 0x0F, 0x0F}, {0xDF, 0xFF, 0x00},
    };
    for (const Block& block : blocks) {
        SCOPED_TRACE(testing::Message() << "character 0x" << std::hex << int{block.ch});
        for (int row = 0; row < 8; ++row) {
            EXPECT_EQ(glyphs_8x8[block.ch][row], row < 4 ? block.top : block.bottom);
        }
    }
}

TEST(Font, PrintableAsciiIsDrawnAndKeepsTheRightColumnBlank) {
    for (int ch = 0x21; ch <= 0x7E; ++ch) {
        SCOPED_TRACE(testing::Message() << "character '" << static_cast<char>(ch) << "'");
        uint8_t lit = 0;
        for (int row = 0; row < 8; ++row) {
            lit |= glyphs_8x8[ch][row];
        }
        EXPECT_NE(lit, 0);
        if (ch != '_') {  // the underscore runs across the cell to join up
            EXPECT_EQ(lit & 0x01, 0);
        }
    }
    for (int ch : {0x00, 0x20, 0xFF}) {
        for (int row = 0; row < 8; ++row) {
            EXPECT_EQ(glyphs_8x8[ch][row], 0) << "blank character 0x" << std::hex << ch;
        }
    }
}

}  // namespace
