// Turns the editable font source into C++ arrays.
//
// Source format: lines starting with '#' are comments. Each glyph starts with
// a line "char XX" (XX: the code in hex, anything after it is a note), then
// eight lines of eight cells, '#' for a lit pixel and '.' for a dark one.
// All 256 characters must be present, each once.
//
// The 8 x 16 form repeats every row of the 8 x 8 design twice, so that
// lines and box-drawing characters join across cells as they do in 8 x 8.
//
// usage: fontc SOURCE OUTPUT.cpp
#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: fontc SOURCE OUTPUT.cpp\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "fontc: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::array<std::array<uint8_t, 8>, 256> glyphs{};
    std::array<bool, 256> seen{};
    std::string line;
    int line_no = 0;
    auto fail = [&](const std::string& what) {
        std::cerr << argv[1] << ":" << line_no << ": " << what << "\n";
        return 1;
    };
    while (std::getline(in, line)) {
        ++line_no;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream head(line);
        std::string word;
        std::string code;
        head >> word >> code;
        if (word != "char") {
            return fail("expected 'char XX'");
        }
        const unsigned long c = std::stoul(code, nullptr, 16);
        if (c > 255) {
            return fail("character code above FF");
        }
        if (seen[c]) {
            return fail("character " + code + " given twice");
        }
        seen[c] = true;
        for (int row = 0; row < 8; ++row) {
            if (!std::getline(in, line)) {
                return fail("glyph cut short");
            }
            ++line_no;
            if (line.size() < 8) {
                return fail("a glyph row needs 8 cells");
            }
            uint8_t bits = 0;
            for (int x = 0; x < 8; ++x) {
                if (line[x] == '#') {
                    bits |= static_cast<uint8_t>(0x80 >> x);
                } else if (line[x] != '.') {
                    return fail("a cell is '#' or '.'");
                }
            }
            glyphs[c][row] = bits;
        }
    }
    for (int c = 0; c < 256; ++c) {
        if (!seen[c]) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "character %02X missing", c);
            return fail(buf);
        }
    }
    std::ofstream out(argv[2]);
    out << "// Generated from the font source by fontc; do not edit.\n#include \"font.h\"\n\n"
           "namespace vpc::font {\n\nconst uint8_t glyphs_8x8[256][8] = {\n";
    char buf[32];
    for (int c = 0; c < 256; ++c) {
        out << "    {";
        for (int r = 0; r < 8; ++r) {
            std::snprintf(buf, sizeof buf, "0x%02X%s", glyphs[c][r], r < 7 ? ", " : "");
            out << buf;
        }
        out << "},\n";
    }
    out << "};\n\nconst uint8_t glyphs_8x16[256][16] = {\n";
    for (int c = 0; c < 256; ++c) {
        out << "    {";
        for (int r = 0; r < 16; ++r) {
            std::snprintf(buf, sizeof buf, "0x%02X%s", glyphs[c][r / 2], r < 15 ? ", " : "");
            out << buf;
        }
        out << "},\n";
    }
    out << "};\n\n}  // namespace vpc::font\n";
    return out ? 0 : 1;
}
