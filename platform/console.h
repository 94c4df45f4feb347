// The DOS console: the program's standard output. Bytes pass an ANSI
// interpreter (SGR colours and bold, cursor moves, erase) and reach the BIOS
// teletype, which writes the text buffer in text modes and draws 8 x 8 glyphs
// in mode 13h. A zero byte prints a blank cell. The same bytes are mirrored
// to the host's standard output as UTF-8 (code page 437 translated, ANSI
// sequences passed through, CR LF as the host's line end).
#pragma once

#include <cstdint>
#include <string>

namespace vpc {

class Machine;

class Console {
public:
    explicit Console(Machine& machine) : machine_(&machine) {}
    void reset();  // a fresh console: nothing written, default colours

    void write(const char* bytes, size_t n);
    void write(const std::string& s) { write(s.data(), s.size()); }
    void clear_screen();  // clrscr and ESC[2J: clear and home
    void flush_mirror();
    // At the end of the run: a CR still held back (waiting to see whether an
    // LF follows) goes out too.
    void finish_mirror();

    // Teletype: the console's output in the colours of attribute, or, for
    // the BIOS call (bios), the character alone in text modes (the cell keeps
    // its attribute) and colour attribute on black in mode 13h.
    void teletype(uint8_t ch, uint8_t attribute, bool bios = false);
    // Scrolls rows top..bottom up; new rows get fill_attribute in text modes,
    // colour fill_attribute in mode 13h.
    void scroll_up(int top, int bottom, int lines, uint8_t fill_attribute);

    const std::string& bytes() const { return bytes_; }    // what the program wrote
    const std::string& mirror() const { return mirror_; }  // what the host got
    uint8_t attribute() const { return attribute_; }

    // Code page 437 to UTF-8, one character.
    static std::string cp437_to_utf8(uint8_t ch);

private:
    void put_char(uint8_t ch);
    // The BIOS cursor of page 0, kept within the screen.
    void cursor(int* column, int* row) const;
    void sgr(int code);
    void finish_escape(char final_byte);
    void mirror_byte(uint8_t ch);
    // A CR held back to see whether an LF follows goes out as it is.
    void release_cr();
    void put_cell(int column, int row, uint8_t ch, uint8_t attribute, bool bios = false);

    Machine* machine_;
    std::string bytes_;
    std::string mirror_;
    std::string mirror_pending_;
    bool pending_cr_ = false;
    bool mirror_ended_ = false;  // standard output failed: no more mirror
    uint8_t attribute_ = 0x07;
    bool bold_ = false;
    bool reverse_ = false;
    int fg_ = 7;
    int bg_ = 0;
    enum class State { plain, escape, csi } state_ = State::plain;
    std::string params_;
    std::string sequence_;
    int saved_column_ = 0;
    int saved_row_ = 0;
};

}  // namespace vpc
