// int 10h, the video service:
//   AH=00h set mode AL (bit 7: keep video memory); modes 03h and 13h, a mode
//          number the VGA lacks leaves the display unchanged
//   AH=01h cursor shape CH/CL (CH bit 5 hides the cursor)
//   AH=02h set cursor position DH, DL; AH=03h read it (and the shape)
//   AH=06h scroll rows CH..DH (whole width) up by AL lines (0: clear), fill BH
//   AH=0Eh teletype AL (text: the cell keeps its attribute; mode 13h: colour BL)
//   AH=0Fh current mode: AL mode, AH columns, BH page
//   AX=1112h load the ROM 8 x 8 font (text: 50 rows after 400 scan lines)
//   AH=12h BL=30h select 200/350/400 scan lines (AL = 0/1/2) for text modes
// int 16h, the keyboard service:
//   AH=00h/10h read a key word (waits); AH=01h/11h test: ZF set when none,
//   else AX the key word, left in the buffer; AH=02h shift flags
#include "bios.h"

#include <cstdio>

#include "machine.h"

namespace vpc {

namespace {

constexpr uint16_t zero_flag = 0x0040;

[[noreturn]] void unsupported(Machine& m, int intno, const dos::REGS& r) {
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "int %02Xh with AX=%04Xh BX=%04Xh is not supported by this virtual PC", intno,
                  r.x.ax, r.x.bx);
    m.fatal(buf);
}

void note_mode(Machine& m) {
    m.memory.write8(bda_video_mode, static_cast<uint8_t>(m.vga.mode()));
    m.memory.write16(bda_columns, static_cast<uint16_t>(m.vga.text_columns()));
    m.memory.write8(bda_rows_minus_one, static_cast<uint8_t>(m.vga.text_rows() - 1));
    m.memory.write8(bda_char_height, static_cast<uint8_t>(m.vga.font_height()));
}

void video(Machine& m, const dos::REGS& in, dos::REGS& out) {
    switch (in.h.ah) {
    case 0x00: {
        switch (m.vga.set_mode(in.h.al, m.memory)) {
        case ModeSet::done:
            note_mode(m);
            m.memory.write16(bda_cursor_pos, 0);
            m.memory.write16(bda_cursor_shape, 0x0607);
            break;
        case ModeSet::absent:
            break;  // the VGA has no such mode: nothing changes
        case ModeSet::unsupported:
            unsupported(m, 0x10, in);
        }
        break;
    }
    case 0x01:
        m.memory.write8(bda_cursor_shape, in.h.cl);
        m.memory.write8(bda_cursor_shape + 1, in.h.ch);
        break;
    case 0x02:
        m.memory.write8(bda_cursor_pos, in.h.dl);
        m.memory.write8(bda_cursor_pos + 1, in.h.dh);
        break;
    case 0x03:
        out.h.dl = m.memory.read8(bda_cursor_pos);
        out.h.dh = m.memory.read8(bda_cursor_pos + 1);
        out.h.cl = m.memory.read8(bda_cursor_shape);
        out.h.ch = m.memory.read8(bda_cursor_shape + 1);
        break;
    case 0x06:
        if (in.h.cl != 0 || in.h.dl < m.vga.text_columns() - 1) {
            unsupported(m, 0x10, in);  // only whole-width windows
        }
        m.console.scroll_up(in.h.ch, in.h.dh, in.h.al, in.h.bh);
        break;
    case 0x0E:
        m.console.teletype(in.h.al, in.h.bl, true);
        break;
    case 0x0F:
        out.h.al = static_cast<uint8_t>(m.vga.mode());
        out.h.ah = static_cast<uint8_t>(m.vga.text_columns());
        out.h.bh = 0;
        break;
    case 0x11:
        if (in.h.al == 0x12 && in.h.bl == 0 && m.vga.load_8x8_font()) {
            note_mode(m);
            break;
        }
        unsupported(m, 0x10, in);
    case 0x12:
        if (in.h.bl == 0x30 && in.h.al <= 2) {
            constexpr uint16_t lines[3] = {200, 350, 400};
            m.vga.select_scan_lines(lines[in.h.al]);
            out.h.al = 0x12;  // function supported
            break;
        }
        unsupported(m, 0x10, in);
    default:
        unsupported(m, 0x10, in);
    }
}

void keyboard(Machine& m, const dos::REGS& in, dos::REGS& out) {
    switch (in.h.ah) {
    case 0x00:
    case 0x10:
        m.wait_for_key();
        out.x.ax = *m.keyboard.pop();
        break;
    case 0x01:
    case 0x11:
        m.key_test();
        if (const auto word = m.keyboard.peek()) {
            out.x.ax = *word;
            out.x.flags = static_cast<uint16_t>(in.x.flags & ~zero_flag);
        } else {
            out.x.flags = static_cast<uint16_t>(in.x.flags | zero_flag);
        }
        break;
    case 0x02:
        out.h.al = m.memory.read8(bda_shift_flags);
        break;
    default:
        unsupported(m, 0x16, in);
    }
}

}  // namespace

void bios_reset(Machine& m) {
    note_mode(m);
    m.memory.write16(bda_cursor_pos, 0);
    m.memory.write16(bda_cursor_shape, 0x0607);
}

void bios_interrupt(Machine& m, int intno, const dos::REGS& in, dos::REGS& out) {
    m.service();
    dos::REGS result = in;
    result.x.cflag = 0;  // every service carried out succeeds: carry clear
    switch (intno) {
    case 0x10:
        video(m, in, result);
        break;
    case 0x16:
        keyboard(m, in, result);
        break;
    default:
        unsupported(m, intno, in);
    }
    out = result;
}

}  // namespace vpc
