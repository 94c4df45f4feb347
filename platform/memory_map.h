// The PC's memory map as this machine lays it out. Addresses are linear:
// segment * 16 + offset of the real-mode address space.
//
//   00400h  BIOS data area (segment 40h)
//   10000h  far heap, up to the end of conventional memory at A0000h
//   A0000h  video memory: the mode 13h frame at A000:0000
//   B8000h  colour text memory at B800:0000
//   FFA6Eh  ROM 8 x 8 font, characters 0..127, at F000:FA6E
#pragma once

#include <cstdint>

namespace vpc {

constexpr uint32_t linear(uint16_t seg, uint16_t off) {
    return static_cast<uint32_t>(seg) * 16u + off;
}

// 1 MB and the 64 KB less 16 bytes above it that FFFF:FFFF reaches.
constexpr uint32_t address_space_bytes = 0x110000;

// ---- conventional memory and the far heap --------------------------------
constexpr uint32_t heap_start = 0x10000;
constexpr uint32_t conventional_end = 0xA0000;
constexpr uint32_t max_heap_kb = (conventional_end - heap_start) / 1024;  // 576

// ---- BIOS data area ---------------------------------------------------------
constexpr uint16_t bda_segment = 0x0040;
constexpr uint32_t bda_base = linear(bda_segment, 0);
constexpr uint32_t bda_shift_flags = 0x417;
constexpr uint32_t bda_kb_head = 0x41A;          // words: offsets from 400h
constexpr uint32_t bda_kb_tail = 0x41C;
constexpr uint16_t kb_buffer_start = 0x1E;       // sixteen key words, offsets from 400h
constexpr uint16_t kb_buffer_end = 0x3E;
constexpr uint32_t bda_video_mode = 0x449;
constexpr uint32_t bda_columns = 0x44A;          // word
constexpr uint32_t bda_cursor_pos = 0x450;       // page 0: column, then row
constexpr uint32_t bda_cursor_shape = 0x460;     // end line, then start line (bit 5: hidden)
constexpr uint32_t bda_kb_buffer_start = 0x480;  // words: the buffer's start and end offsets
constexpr uint32_t bda_kb_buffer_end = 0x482;
constexpr uint32_t bda_rows_minus_one = 0x484;
constexpr uint32_t bda_char_height = 0x485;

// ---- video memory -------------------------------------------------------
constexpr uint32_t video_start = 0xA0000;        // the graphics and text windows
constexpr uint32_t video_end = 0xC0000;
constexpr uint16_t graphics_segment = 0xA000;
constexpr uint32_t graphics_base = linear(graphics_segment, 0);
constexpr uint32_t graphics_window_bytes = 0x10000;
constexpr int graphics_width = 320;              // mode 13h: one byte a pixel, rows from the top
constexpr int graphics_height = 200;
constexpr uint32_t graphics_frame_bytes = graphics_width * graphics_height;  // 64,000
constexpr uint16_t text_segment = 0xB800;
constexpr uint32_t text_base = linear(text_segment, 0);
constexpr int text_row_cells = 80;               // a cell: character, then attribute
constexpr uint32_t text_cell_bytes = 2;

// ---- ROM ----------------------------------------------------------------
constexpr uint32_t rom_font_8x8 = linear(0xF000, 0xFA6E);  // 8 bytes a character, top row first
constexpr int rom_font_chars = 128;

}  // namespace vpc
