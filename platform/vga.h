// The VGA: display modes, the DAC and the input status register.
//
// DAC ports (6 bits per component):
//   3C7h write: read index; the next three reads of 3C9h give red, green and
//               blue of that entry, then the index moves on to the next entry.
//   3C8h write: write index; the next three writes of 3C9h set red, green and
//               blue (low 6 bits kept), then the index moves on.
//   3C7h read:  DAC state (0 after a write index, 3 after a read index).
//   3C8h read:  the write index.
// Input status register 1 (3DAh) follows the display's timing: retrace.h.
// Text cursor: the VGA lays it over the text at the BIOS cursor position
// (page 0), over the lines of the cursor shape, in the cell's foreground
// colour, blinking eight refreshes on and eight off.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "memory.h"
#include "screen.h"

namespace vpc {

enum class VideoMode : uint8_t { text3 = 0x03, graphics13 = 0x13 };

// What a set-mode request came to.
enum class ModeSet { done, absent, unsupported };

class Vga {
public:
    void reset(Memory& memory);  // power-on: mode 3, 80 x 25 text

    // BIOS set mode, AL as given (bit 7: keep video memory).
    ModeSet set_mode(uint8_t al, Memory& memory);
    // Scan lines for the next text mode set: 200, 350 or 400.
    void select_scan_lines(uint16_t lines) { pending_scan_lines_ = lines; }
    // Load the ROM 8 x 8 font into character block 0 (text modes only).
    bool load_8x8_font();

    VideoMode mode() const { return mode_; }
    bool graphics() const { return mode_ == VideoMode::graphics13; }
    int text_rows() const { return text_rows_; }
    int text_columns() const { return graphics() ? graphics_width / 8 : text_row_cells; }
    int font_height() const { return font_height_; }
    ScreenKind kind() const;

    // The DAC ports 3C7h..3C9h.
    void port_out(uint16_t port, uint8_t value);
    uint8_t port_in(uint16_t port);

    const std::array<uint8_t, 768>& dac() const { return dac_; }
    void set_dac_entry(int index, uint8_t r, uint8_t g, uint8_t b);
    void load_default_palette();

    // The picture the display shows at this refresh, with the text cursor.
    Screen snapshot(const Memory& memory, uint64_t refresh) const;
    // Brings screen, the picture of an earlier refresh, to what the display
    // shows at this refresh, in its own buffers, and sets changed_rows to
    // one flag a pixel row: the rows whose pixels changed (all of them in
    // another mode). Returns whether the picture changed, the palette
    // included; as with shows(), the cursor is no part of that.
    bool update(const Memory& memory, uint64_t refresh, Screen& screen, std::vector<uint8_t>& changed_rows) const;
    // The text cursor alone: the BIOS cursor state of the data area at 450h
    // and 460h, and the blink's phase at this refresh.
    TextCursor cursor(const Memory& memory, uint64_t refresh) const;
    // Whether the display shows screen now: the same mode, palette and video
    // memory (text pixels follow from the cells), without building a picture.
    // The cursor is not compared: a blink is no new picture.
    bool shows(const Memory& memory, const Screen& screen) const;

    static std::array<uint8_t, 768> default_palette_13h();
    static std::array<uint8_t, 768> default_palette_text();
    // Text colours 0..15 show these DAC entries.
    static constexpr std::array<uint8_t, 16> text_colour_dac = {0, 1, 2, 3, 4, 5, 20, 7,
                                                                56, 57, 58, 59, 60, 61, 62, 63};
    // The cursor is on for this many refreshes, then off for as many.
    static constexpr uint64_t cursor_blink_refreshes = 8;

private:
    // One row of text cells drawn into a 640 x 400 picture.
    void render_text_row(const uint8_t* cells, int row, uint8_t* pixels) const;

    VideoMode mode_ = VideoMode::text3;
    int text_rows_ = 25;
    int font_height_ = 16;
    uint16_t pending_scan_lines_ = 400;
    std::array<uint8_t, 768> dac_{};
    uint8_t read_index_ = 0;
    uint8_t read_component_ = 0;
    uint8_t write_index_ = 0;
    uint8_t write_component_ = 0;
    std::array<uint8_t, 3> write_latch_{};
    uint8_t dac_state_ = 0;
};

}  // namespace vpc
