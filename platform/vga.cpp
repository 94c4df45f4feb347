/*
 * Keeps the display's mode, text geometry and palette, and turns video memory into pictures of
 * palette indices, one byte a pixel. Mode sets and port writes change that state, while the
 * picture routines are const and read it together with the Memory passed in. A caller can take a
 * full snapshot and later bring the same Screen up to date by comparing its stored copy with
 * memory. Text goes through a glyph renderer; graphics bytes are copied as they stand. Colours
 * stay in the palette beside the pixels, so a palette change leaves the pixels valid.
 */
#include "vga.h"

#include <algorithm>
#include <cstring>

#include "font.h"

namespace vpc {

namespace {

constexpr uint8_t cursor_hidden = 0x20;  // in the start line

}  // namespace

// Characters sit at even offsets with their attributes after them, hence the stride of
// text_cell_bytes. A row past the stored text fails the size test in each column and comes back
// empty, as does a graphics screen.
std::vector<uint8_t> Screen::text_row(int row) const {
    std::vector<uint8_t> chars;
    if (kind == ScreenKind::graphics13) {
        return chars;
    }
    for (int column = 0; column < text_row_cells; ++column) {
        const size_t at = (static_cast<size_t>(row) * text_row_cells + column) * text_cell_bytes;
        if (at < text.size()) {
            chars.push_back(text[at]);
        }
    }
    return chars;
}

std::array<uint8_t, 768> Vga::default_palette_13h() {
    std::array<uint8_t, 768> pal{};
    auto put = [&pal](int index, int r, int g, int b) {
        pal[index * 3] = static_cast<uint8_t>(r);
        pal[index * 3 + 1] = static_cast<uint8_t>(g);
        pal[index * 3 + 2] = static_cast<uint8_t>(b);
    };
    // 0..15: the sixteen colours; entry 6 is brown rather than dark yellow.
    for (int n = 0; n < 16; ++n) {
        // Bit 3 of the index lifts both levels. Entry 4 is (42, 0, 0) and entry 12 is (63, 21,
        // 21).
        const int low = n >= 8 ? 21 : 0;
        const int high = n >= 8 ? 63 : 42;
        put(n, (n & 4) ? high : low, (n & 2) ? high : low, (n & 1) ? high : low);
    }
    put(6, 42, 21, 0);
    // 16..31: the grey ramp.
    constexpr int greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int n = 0; n < 16; ++n) {
        put(16 + n, greys[n], greys[n], greys[n]);
    }
    // 32..247: nine runs of 24 hues, three intensities by three saturations.
    constexpr int levels[9][5] = {
        {0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
    };
    int index = 32;
    for (const auto& l : levels) {
        const int lo = l[0];
        const int hi = l[4];
        // Each leg moves one component in four steps and leaves its end point to the next leg, so
        // no hue repeats. The first run starts at entry 32 with (0, 0, 63), (16, 0, 63), (31, 0,
        // 63), (47, 0, 63), and entry 36 opens the second leg at (63, 0, 63). Six legs of four
        // over nine rows fill 216 entries, ending at 247.
        for (int s = 0; s < 4; ++s) put(index++, l[s], lo, hi);       // red up: blue to magenta
        for (int s = 0; s < 4; ++s) put(index++, hi, lo, l[4 - s]);   // blue down: to red
        for (int s = 0; s < 4; ++s) put(index++, hi, l[s], lo);       // green up: to yellow
        for (int s = 0; s < 4; ++s) put(index++, l[4 - s], hi, lo);   // red down: to green
        for (int s = 0; s < 4; ++s) put(index++, lo, hi, l[s]);       // blue up: to cyan
        for (int s = 0; s < 4; ++s) put(index++, lo, l[4 - s], hi);   // green down: toward blue
    }
    // 248..255 stay black.
    return pal;
}

// Bits 0 to 2 add 42 and bits 3 to 5 add 21 to blue, green and red in that order. Entry 20, which
// text colour 6 uses, has bits 2 and 4 set and gives brown (42, 21, 0). Entries from 64 on stay
// black.
std::array<uint8_t, 768> Vga::default_palette_text() {
    std::array<uint8_t, 768> pal{};
    for (int n = 0; n < 64; ++n) {
        auto bit = [n](int b) { return (n >> b) & 1; };
        pal[n * 3] = static_cast<uint8_t>(42 * bit(2) + 21 * bit(5));
        pal[n * 3 + 1] = static_cast<uint8_t>(42 * bit(1) + 21 * bit(4));
        pal[n * 3 + 2] = static_cast<uint8_t>(42 * bit(0) + 21 * bit(3));
    }
    return pal;
}

// The assignment must come first: it puts the pending scan lines back to 400, without which the
// set of mode 3 could be refused.
void Vga::reset(Memory& memory) {
    *this = Vga{};
    set_mode(0x03, memory);
}

void Vga::load_default_palette() {
    dac_ = graphics() ? default_palette_13h() : default_palette_text();
}

// A refused request returns before any member or video memory changes, so the former mode stays in
// force. Numbers outside the VGA's ranges are absent; those inside them that are not implemented
// here are unsupported.
ModeSet Vga::set_mode(uint8_t al, Memory& memory) {
    const uint8_t number = al & 0x7F;
    const bool keep_memory = (al & 0x80) != 0;
    const bool vga_has = number <= 0x07 || (number >= 0x0D && number <= 0x13);
    if (!vga_has) {
        return ModeSet::absent;
    }
    if (number == 0x13) {
        mode_ = VideoMode::graphics13;
        text_rows_ = 25;
        font_height_ = 8;
        if (!keep_memory) {
            std::memset(memory.at(graphics_base), 0, graphics_window_bytes);
        }
    } else if (number == 0x03) {
        // The scan line choice is not used up by a mode set; it holds until it is selected again
        // or the machine is reset.
        if (pending_scan_lines_ != 400) {
            return ModeSet::unsupported;
        }
        mode_ = VideoMode::text3;
        text_rows_ = 25;
        font_height_ = 16;
        if (!keep_memory) {
            for (uint32_t a = text_base; a < video_end; a += text_cell_bytes) {
                // A blank cell is a space, 0x20, with attribute 7. Zeros would give black on
                // black, hiding characters later written without an attribute.
                memory.write16(a, 0x0720);
            }
        }
    } else {
        return ModeSet::unsupported;
    }
    // The palette is chosen by mode_, so this has to follow the assignment above. It is reloaded
    // even when bit 7 asks to keep video memory.
    load_default_palette();
    return ModeSet::done;
}

// Cells and palette are left alone: the 400 lines now hold 50 rows, and rows 25 to 49 show
// whatever memory already has there. Setting mode 3 again returns to 25 rows.
bool Vga::load_8x8_font() {
    if (graphics()) {
        return false;
    }
    font_height_ = 8;
    text_rows_ = 400 / 8;
    return true;
}

ScreenKind Vga::kind() const {
    if (graphics()) {
        return ScreenKind::graphics13;
    }
    return text_rows_ == 50 ? ScreenKind::text80x50 : ScreenKind::text80x25;
}

// The index must be 0 to 255, as it is not checked here.
void Vga::set_dac_entry(int index, uint8_t r, uint8_t g, uint8_t b) {
    dac_[index * 3] = r & 63;
    dac_[index * 3 + 1] = g & 63;
    dac_[index * 3 + 2] = b & 63;
}

void Vga::port_out(uint16_t port, uint8_t value) {
    switch (port) {
    case 0x3C7:
        read_index_ = value;
        read_component_ = 0;
        dac_state_ = 3;
        break;
    case 0x3C8:
        write_index_ = value;
        write_component_ = 0;
        dac_state_ = 0;
        break;
    case 0x3C9:
        // Components wait in the latch until the third arrives, so an entry never shows a
        // half-written colour. Writing a new index midway drops those already latched.
        write_latch_[write_component_] = value & 63;
        if (++write_component_ == 3) {
            set_dac_entry(write_index_, write_latch_[0], write_latch_[1], write_latch_[2]);
            write_component_ = 0;
            ++write_index_;  // wraps at 256
        }
        break;
    default:
        break;
    }
}

uint8_t Vga::port_in(uint16_t port) {
    switch (port) {
    case 0x3C7:
        return dac_state_;
    case 0x3C8:
        return write_index_;
    case 0x3C9: {
        // Reading has its own index and component count, so it does not disturb a write in
        // progress.
        const uint8_t v = dac_[read_index_ * 3 + read_component_];
        if (++read_component_ == 3) {
            read_component_ = 0;
            ++read_index_;
        }
        return v;
    }
    default:
        return 0xFF;
    }
}

bool Vga::shows(const Memory& memory, const Screen& screen) const {
    if (screen.kind != kind() || screen.palette != dac_) {
        return false;
    }
    if (graphics()) {
        // The size is tested before memcmp, which would otherwise read past the end of a shorter
        // or empty buffer.
        return screen.pixels.size() == graphics_frame_bytes &&
               std::memcmp(screen.pixels.data(), memory.at(graphics_base), graphics_frame_bytes) == 0;
    }
    const size_t bytes = static_cast<size_t>(text_rows_) * text_row_cells * text_cell_bytes;
    return screen.text.size() == bytes && std::memcmp(screen.text.data(), memory.at(text_base), bytes) == 0;
}

TextCursor Vga::cursor(const Memory& memory, uint64_t refresh) const {
    TextCursor c;
    // Refreshes 0 to 7 show the cursor, 8 to 15 do not.
    if (graphics() || (refresh / cursor_blink_refreshes) % 2 != 0) {
        return c;
    }
    const int column = memory.read8(bda_cursor_pos);
    const int row = memory.read8(bda_cursor_pos + 1);
    const uint8_t end_line = memory.read8(bda_cursor_shape);
    const uint8_t start_line = memory.read8(bda_cursor_shape + 1);
    if ((start_line & cursor_hidden) != 0 || column >= text_row_cells || row >= text_rows_) {
        return c;
    }
    int first = start_line & 0x1F;
    int last = end_line & 0x1F;
    if (font_height_ == 16 && last < 8) {
        // Cursor emulation: a shape of the 8-line cell, drawn on the 16-line one.
        first = first * 2 + 1;
        last = last * 2;
    }
    last = std::min(last, font_height_ - 1);
    if (first > last) {
        return c;
    }
    const uint8_t attribute =
        memory.read8(text_base + (static_cast<uint32_t>(row) * text_row_cells + column) * text_cell_bytes + 1);
    c.shown = true;
    c.x = static_cast<uint16_t>(column * 8);
    c.y = static_cast<uint16_t>(row * font_height_ + first);
    c.lines = static_cast<uint16_t>(last - first + 1);
    c.colour = text_colour_dac[attribute & 15];
    return c;
}

// cells points at the first cell of this row, but pixels at the start of the whole picture, since
// the row offset is added here.
void Vga::render_text_row(const uint8_t* cells, int row, uint8_t* pixels) const {
    for (int column = 0; column < text_row_cells; ++column) {
        const uint8_t ch = cells[column * text_cell_bytes];
        const uint8_t attr = cells[column * text_cell_bytes + 1];
        const uint8_t fg = text_colour_dac[attr & 15];
        // Three bits give the background, so bit 7 of the attribute has no effect. Attribute 0x1E
        // draws entry 62 on entry 1.
        const uint8_t bg = text_colour_dac[(attr >> 4) & 7];
        for (int line = 0; line < font_height_; ++line) {
            const uint8_t bits = font_height_ == 16 ? font::glyph_line_8x16(ch, line) : font::glyph_line_8x8(ch, line);
            uint8_t* out = &pixels[(static_cast<size_t>(row) * font_height_ + line) * 640 + column * 8];
            for (int b = 0; b < 8; ++b) {
                out[b] = (bits & (0x80 >> b)) ? fg : bg;
            }
        }
    }
}

Screen Vga::snapshot(const Memory& memory, uint64_t refresh) const {
    Screen s;
    s.kind = kind();
    s.palette = dac_;
    s.cursor = cursor(memory, refresh);
    if (graphics()) {
        s.width = graphics_width;
        s.height = graphics_height;
        const uint8_t* v = memory.at(graphics_base);
        s.pixels.assign(v, v + graphics_frame_bytes);
        return s;
    }
    s.width = 640;
    s.height = 400;
    const size_t row_bytes = static_cast<size_t>(text_row_cells) * text_cell_bytes;
    const uint8_t* t = memory.at(text_base);
    s.text.assign(t, t + text_rows_ * row_bytes);
    // Both text layouts, 25 rows of 16 lines and 50 of 8, come to 400 lines, so the rows drawn
    // below cover the whole buffer.
    s.pixels.assign(static_cast<size_t>(640) * 400, 0);
    for (int row = 0; row < text_rows_; ++row) {
        render_text_row(t + row * row_bytes, row, s.pixels.data());
    }
    return s;
}

bool Vga::update(const Memory& memory, uint64_t refresh, Screen& screen, std::vector<uint8_t>& changed_rows) const {
    const size_t row_bytes = static_cast<size_t>(text_row_cells) * text_cell_bytes;
    const size_t pixel_count = graphics() ? graphics_frame_bytes : static_cast<size_t>(640) * 400;
    // The in-place path below indexes the old buffers without further checks, so their sizes must
    // match the current mode. An empty Screen therefore also takes the full rebuild.
    if (screen.kind != kind() || screen.pixels.size() != pixel_count ||
        (!graphics() && screen.text.size() != text_rows_ * row_bytes)) {
        // Another mode: the picture anew.
        screen = snapshot(memory, refresh);
        changed_rows.assign(screen.height, 1);
        return true;
    }
    screen.cursor = cursor(memory, refresh);
    changed_rows.assign(screen.height, 0);
    bool changed = false;
    // Pixels are indices and do not change here, so the result can be true with no row flagged. A
    // caller that converts to real colours must then redo the whole picture.
    if (screen.palette != dac_) {
        screen.palette = dac_;
        changed = true;
    }
    if (graphics()) {
        const uint8_t* v = memory.at(graphics_base);
        for (int y = 0; y < graphics_height; ++y) {
            const size_t at = static_cast<size_t>(y) * graphics_width;
            if (std::memcmp(&screen.pixels[at], v + at, graphics_width) != 0) {
                std::memcpy(&screen.pixels[at], v + at, graphics_width);
                changed_rows[y] = 1;
                changed = true;
            }
        }
        return changed;
    }
    // Text: only the rows of cells that changed are drawn again.
    const uint8_t* t = memory.at(text_base);
    for (int row = 0; row < text_rows_; ++row) {
        const size_t at = row * row_bytes;
        if (std::memcmp(&screen.text[at], t + at, row_bytes) != 0) {
            // The stored cells must follow memory along with the pixels, as the next update and
            // shows() compare against them.
            std::memcpy(&screen.text[at], t + at, row_bytes);
            render_text_row(t + at, row, screen.pixels.data());
            // One changed cell flags its full text row: row 3 at 16 lines marks pixel rows 48 to
            // 63.
            std::fill_n(changed_rows.begin() + static_cast<ptrdiff_t>(row) * font_height_, font_height_, 1);
            changed = true;
        }
    }
    return changed;
}

}  // namespace vpc
