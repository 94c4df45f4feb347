/*
 * Turns the bytes a program prints into screen contents and into UTF-8 text for the host. write()
 * runs them through a small parser; a plain byte then goes two ways, to mirror_byte(), which
 * queues it for the host, and to put_char(), which draws it through teletype(). A finished escape
 * sequence is queued unchanged and also handed to finish_escape(), which moves the cursor, sets
 * colours or erases. The cursor is kept in the machine's memory, not in the console, so teletype()
 * and finish_escape() read it first and write it back last.
 */
#include "console.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "font.h"
#include "machine.h"

namespace vpc {

namespace {

// ANSI colour numbers 0..7 (black, red, green, yellow, blue, magenta, cyan,
// white) as PC colours.
constexpr int ansi_to_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

// Assigning a fresh object also drops a half-read escape sequence, a held CR and the stopped state
// of the mirror. The screen and the cursor are in the machine's memory and stay as they are.
void Console::reset() { *this = Console(*machine_); }

void Console::cursor(int* column, int* row) const {
    // A cursor set beyond the screen (int 10h AH=02h takes any DH, DL) is
    // held at its last column and row: output never leaves the screen.
    const Machine& m = *machine_;
    *column = std::min<int>(m.memory.read8(bda_cursor_pos), m.vga.text_columns() - 1);
    *row = std::min<int>(m.memory.read8(bda_cursor_pos + 1), m.vga.text_rows() - 1);
}

void Console::put_cell(int column, int row, uint8_t ch, uint8_t attribute, bool bios) {
    Machine& m = *machine_;
    if (m.vga.graphics()) {
        // The BIOS draws in colour BL on black; the console in the colours
        // of its attribute.
        const uint8_t fg = bios ? attribute : attribute & 0x0F;
        // The background has three bits, so attribute 0x1E draws colour 14 on colour 1.
        const uint8_t bg = bios ? 0 : (attribute >> 4) & 0x07;
        uint8_t* frame = m.memory.at(graphics_base);
        for (int line = 0; line < 8; ++line) {
            const uint8_t bits = font::glyph_line_8x8(ch, line);
            // A character cell is 8 pixel rows high and 8 bytes wide, one byte a pixel: at a width
            // of 320, row 1, column 2 starts at byte 8 * 320 + 16 = 2576.
            uint8_t* out = frame + (row * 8 + line) * graphics_width + column * 8;
            for (int b = 0; b < 8; ++b) {
                out[b] = (bits & (0x80 >> b)) ? fg : bg;
            }
        }
        return;
    }
    const uint32_t at = text_base + static_cast<uint32_t>(row * text_row_cells + column) * text_cell_bytes;
    m.memory.write8(at, ch);
    if (!bios) {
        m.memory.write8(at + 1, attribute);  // the BIOS teletype keeps the cell's
    }
}

void Console::scroll_up(int top, int bottom, int lines, uint8_t fill_attribute) {
    Machine& m = *machine_;
    const int rows = m.vga.text_rows();
    bottom = std::min(bottom, rows - 1);
    if (top > bottom) {
        return;
    }
    // Both ends of the window count: rows 0 to 24 make a span of 25, and scrolling by 1 moves 24
    // rows up and leaves row 24 to be filled.
    const int span = bottom - top + 1;
    if (lines <= 0 || lines > span) {
        lines = span;  // 0 (or more than the window) clears it
    }
    if (m.vga.graphics()) {
        uint8_t* frame = m.memory.at(graphics_base);
        const size_t row_bytes = graphics_width * 8;
        // Source and destination overlap when fewer lines scroll than remain, hence memmove. When
        // the whole window is cleared the length is 0 and only the fill below acts.
        std::memmove(frame + top * row_bytes, frame + (top + lines) * row_bytes,
                     (span - lines) * row_bytes);
        std::memset(frame + (bottom - lines + 1) * row_bytes, fill_attribute, lines * row_bytes);
        return;
    }
    uint8_t* text = m.memory.at(text_base);
    // A row is text_row_cells long in memory whatever the number of visible columns, the same step
    // that put_cell() uses; the two must agree.
    const size_t row_bytes = text_row_cells * text_cell_bytes;
    std::memmove(text + top * row_bytes, text + (top + lines) * row_bytes, (span - lines) * row_bytes);
    for (int r = bottom - lines + 1; r <= bottom; ++r) {
        for (int c = 0; c < text_row_cells; ++c) {
            text[r * row_bytes + c * text_cell_bytes] = ' ';
            text[r * row_bytes + c * text_cell_bytes + 1] = fill_attribute;
        }
    }
}

// Control characters only move the cursor; a glyph is drawn first and the cursor advanced after
// it, so a character in the last column wraps at once. Nothing here reaches the mirror or bytes_:
// those are fed by write() alone.
void Console::teletype(uint8_t ch, uint8_t attribute, bool bios) {
    Machine& m = *machine_;
    const int columns = m.vga.text_columns();
    const int rows = m.vga.text_rows();
    int column = 0;
    int row = 0;
    cursor(&column, &row);
    switch (ch) {
    case '\r':
        column = 0;
        break;
    case '\n':
        ++row;
        break;
    case '\b':
        if (column > 0) --column;
        break;
    case 7:
        break;  // the bell makes no glyph
    default:
        put_cell(column, row, ch == 0 ? ' ' : ch, attribute, bios);
        if (++column >= columns) {
            column = 0;
            ++row;
        }
        break;
    }
    // The cursor starts within the screen and moves down by one row at most, so this scrolls a
    // single line. The new row gets the default colours and not the current attribute.
    if (row >= rows) {
        scroll_up(0, rows - 1, row - rows + 1, m.vga.graphics() ? 0 : 0x07);
        row = rows - 1;
    }
    m.memory.write8(bda_cursor_pos, static_cast<uint8_t>(column));
    m.memory.write8(bda_cursor_pos + 1, static_cast<uint8_t>(row));
}

void Console::put_char(uint8_t ch) {
    Machine& m = *machine_;
    if (ch == '\n') {
        // Text-mode output: a line end is CR LF.
        teletype('\r', attribute_);
        teletype('\n', attribute_);
    } else if (ch == '\t') {
        // A tab writes at least one blank: from column 8 it runs on to 16. Near the right edge
        // teletype() wraps to column 0, which is a multiple of 8 and ends the loop.
        do {
            teletype(' ', attribute_);
        } while (m.memory.read8(bda_cursor_pos) % 8 != 0);
    } else {
        teletype(ch, attribute_);
    }
}

void Console::sgr(int code) {
    switch (code) {
    case 0:
        fg_ = 7;
        bg_ = 0;
        bold_ = reverse_ = false;
        attribute_ = 0x07;
        break;
    case 1:
        bold_ = true;
        break;
    case 7:
        reverse_ = true;
        break;
    default:
        if (code >= 30 && code <= 37) fg_ = ansi_to_pc[code - 30];
        if (code >= 40 && code <= 47) bg_ = ansi_to_pc[code - 40];
        break;
    }
    // The attribute is rebuilt from the separate fields after each code, so the order of codes
    // does not matter. Codes 1, 33 and 44 give foreground 6, background 1 and bold: 0x1E. Adding 7
    // swaps the two colours but leaves bold on the foreground: 0x69.
    const int fg = reverse_ ? bg_ : fg_;
    const int bg = reverse_ ? fg_ : bg_;
    attribute_ = static_cast<uint8_t>((bg << 4) | fg | (bold_ ? 8 : 0));
}

void Console::clear_screen() {
    Machine& m = *machine_;
    if (m.vga.graphics()) {
        std::memset(m.memory.at(graphics_base), (attribute_ >> 4) & 0x07, graphics_frame_bytes);
    } else {
        // Zero lines means the whole window, so this blanks all rows in the current attribute.
        scroll_up(0, m.vga.text_rows() - 1, 0, attribute_);
    }
    m.memory.write8(bda_cursor_pos, 0);
    m.memory.write8(bda_cursor_pos + 1, 0);
}

void Console::finish_escape(char final_byte) {
    Machine& m = *machine_;
    std::vector<int> args;
    {
        // -1 marks a parameter left out, which is not the same as 0: "5;;7" gives 5, -1, 7, and an
        // empty string gives a single -1. The characters = and ? are skipped.
        int value = -1;
        for (char c : params_) {
            if (c >= '0' && c <= '9') {
                value = (value < 0 ? 0 : value) * 10 + (c - '0');
                // The cap keeps a long run of digits from overflowing the int.
                if (value > 9999) value = 9999;
            } else if (c == ';') {
                args.push_back(value);
                value = -1;
            }
        }
        args.push_back(value);
    }
    auto arg = [&args](size_t i, int fallback) {
        return i < args.size() && args[i] >= 0 ? args[i] : fallback;
    };
    const int columns = m.vga.text_columns();
    const int rows = m.vga.text_rows();
    int column = 0;
    int row = 0;
    cursor(&column, &row);
    switch (final_byte) {
    case 'm':
        for (size_t i = 0; i < args.size(); ++i) sgr(arg(i, 0));
        break;
    case 'J':
        if (arg(0, 0) == 2) {
            clear_screen();
            // clear_screen() has already homed the cursor; going on to the end of the function
            // would put the old position back.
            return;
        }
        break;
    case 'K':
        for (int c = column; c < columns; ++c) put_cell(c, row, ' ', attribute_);
        break;
    case 'H':
    case 'f':
        // Positions in the sequence count from 1: ESC[5;10H goes to row 4, column 9, and ESC[H
        // goes to the top left. A 0 is taken as 1.
        row = std::clamp(arg(0, 1), 1, rows) - 1;
        column = std::clamp(arg(1, 1), 1, columns) - 1;
        break;
    case 'A':
        // A count of 0 or none moves by one, and the move stops at the edge without scrolling; the
        // three cases below do likewise.
        row = std::max(0, row - std::max(1, arg(0, 1)));
        break;
    case 'B':
        row = std::min(rows - 1, row + std::max(1, arg(0, 1)));
        break;
    case 'C':
        column = std::min(columns - 1, column + std::max(1, arg(0, 1)));
        break;
    case 'D':
        column = std::max(0, column - std::max(1, arg(0, 1)));
        break;
    case 's':
        saved_column_ = column;
        saved_row_ = row;
        break;
    case 'u':
        // The screen may have become smaller since the position was saved, so it is held within
        // the present one.
        column = std::min(saved_column_, columns - 1);
        row = std::min(saved_row_, rows - 1);
        break;
    default:
        // Mode settings and unknown sequences change nothing.
        break;
    }
    m.memory.write8(bda_cursor_pos, static_cast<uint8_t>(column));
    m.memory.write8(bda_cursor_pos + 1, static_cast<uint8_t>(row));
}

void Console::release_cr() {
    if (pending_cr_) {
        pending_cr_ = false;
        mirror_pending_ += '\r';
    }
}

void Console::mirror_byte(uint8_t ch) {
    // CR LF becomes a single line feed for the host. A CR followed by anything else goes out
    // before it, so CR CR LF comes out as CR and line feed.
    if (pending_cr_ && ch == '\n') {
        pending_cr_ = false;
        mirror_pending_ += '\n';
        return;
    }
    release_cr();
    switch (ch) {
    case '\r':
        pending_cr_ = true;
        break;
    case '\n':
    case '\t':
    case '\b':
    case 7:
        mirror_pending_ += static_cast<char>(ch);
        break;
    default:
        mirror_pending_ += cp437_to_utf8(ch);
        break;
    }
}

void Console::write(const char* data, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const auto ch = static_cast<uint8_t>(data[i]);
        bytes_ += static_cast<char>(ch);
        switch (state_) {
        case State::plain:
            if (ch == 0x1B) {
                state_ = State::escape;
                sequence_.assign(1, '\x1b');
            } else {
                mirror_byte(ch);
                put_char(ch);
            }
            break;
        case State::escape:
            if (ch == '[') {
                state_ = State::csi;
                params_.clear();
                sequence_ += '[';
            } else {
                // A lone ESC shows as its glyph.
                state_ = State::plain;
                mirror_byte(0x1B);
                put_char(0x1B);
                // The byte after the lone ESC has not been handled yet, so the loop takes it again
                // in the plain state, where it may itself be an ESC. It is removed from bytes_
                // because that second pass records it again. At i = 0 the unsigned index wraps and
                // ++i brings it back to 0.
                --i;
                bytes_.pop_back();
            }
            break;
        case State::csi:
            sequence_ += static_cast<char>(ch);
            if ((ch >= '0' && ch <= '9') || ch == ';' || ch == '=' || ch == '?') {
                params_ += static_cast<char>(ch);
            } else {
                state_ = State::plain;
                // A held CR must go out before the sequence, or the host would see the two in the
                // wrong order.
                release_cr();
                mirror_pending_ += sequence_;
                finish_escape(static_cast<char>(ch));
            }
            break;
        }
    }
    // A CR at the end of the data stays held, so an LF that opens the next write still joins it.
    flush_mirror();
}

void Console::finish_mirror() {
    release_cr();
    flush_mirror();
}

void Console::flush_mirror() {
    if (mirror_pending_.empty()) {
        return;
    }
    // mirror_ collects the text even when copying to standard output is off or has stopped.
    mirror_ += mirror_pending_;
    if (machine_->settings.mirror_to_stdout && !mirror_ended_) {
        // Cleared so that the test below does not see an error left by an earlier call.
        errno = 0;
        if (std::fwrite(mirror_pending_.data(), 1, mirror_pending_.size(), stdout) != mirror_pending_.size() ||
            std::fflush(stdout) != 0) {
            // Standard output went away (a closed pipe) or fails: the mirror
            // ends, the run goes on. Only a failure other than the closed
            // pipe is worth a line.
            mirror_ended_ = true;
            if (errno != EPIPE) {
                std::fprintf(stderr, "%s: standard output: %s; the console mirror stops\n",
                             program_invocation_short_name, std::strerror(errno));
            }
        }
    }
    mirror_pending_.clear();
}

}  // namespace vpc
