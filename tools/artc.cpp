// Turns an editable picture source (text art) into a C++ array.
//
// Source format (lines starting with '#' are comments):
//   name NAME            the array's name
//   namespace NS         optional: the namespace it is defined in
//   type u8 | u16        element type (bytes, or words as the program stores them)
//   size WIDTH HEIGHT
//   pad N                optional: N zero elements after the picture
//   colour C VALUE       the character C stands for VALUE (0..255); one line each
//   pixels               then HEIGHT lines of WIDTH characters
//
// The array holds the rows top to bottom, each left to right, then the pad.
//
// usage: artc SOURCE OUTPUT.cpp
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: artc SOURCE OUTPUT.cpp\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "artc: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::string name, ns, type = "u8";
    long width = 0, height = 0, pad = 0;
    std::map<char, int> colours;
    std::vector<int> values;
    std::string line;
    int line_no = 0;
    auto fail = [&](const std::string& what) {
        std::cerr << argv[1] << ":" << line_no << ": " << what << "\n";
        return 1;
    };
    bool in_pixels = false;
    long row = 0;
    while (std::getline(in, line)) {
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (in_pixels) {
            if (row == height) {
                if (line.empty() || line[0] == '#') continue;
                return fail("more pixel rows than the size says");
            }
            if (static_cast<long>(line.size()) != width) {
                return fail("a pixel row must be exactly " + std::to_string(width) + " characters");
            }
            for (char c : line) {
                const auto it = colours.find(c);
                if (it == colours.end()) {
                    return fail(std::string("no colour for character '") + c + "'");
                }
                values.push_back(it->second);
            }
            ++row;
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "name") {
            words >> name;
        } else if (key == "namespace") {
            words >> ns;
        } else if (key == "type") {
            words >> type;
            if (type != "u8" && type != "u16") return fail("type is u8 or u16");
        } else if (key == "size") {
            words >> width >> height;
        } else if (key == "pad") {
            words >> pad;
        } else if (key == "colour") {
            // "colour C VALUE": C is the character right after one blank.
            if (line.size() < 10 || line[6] != ' ' || line[8] != ' ') {
                return fail("expected 'colour C VALUE'");
            }
            const char c = line[7];
            const int value = std::stoi(line.substr(9));
            if (value < 0 || value > (type == "u8" ? 255 : 65535)) return fail("colour value out of range");
            if (colours.count(c)) return fail(std::string("character '") + c + "' given twice");
            colours[c] = value;
        } else if (key == "pixels") {
            if (name.empty() || width <= 0 || height <= 0) return fail("name and size come before the pixels");
            in_pixels = true;
        } else {
            return fail("unknown line '" + key + "'");
        }
    }
    if (!in_pixels || row != height) {
        return fail("expected " + std::to_string(height) + " pixel rows");
    }
    std::ofstream out(argv[2]);
    out << "// Generated from " << argv[1] << " by artc; do not edit.\n#include <cstdint>\n\n";
    if (!ns.empty()) out << "namespace " << ns << " {\n\n";
    const char* ctype = type == "u8" ? "uint8_t" : "uint16_t";
    const long total = width * height + pad;
    out << "extern const " << ctype << " " << name << "[" << total << "];\n";
    out << "const " << ctype << " " << name << "[" << total << "] = {\n";
    for (long i = 0; i < total; ++i) {
        const int v = i < width * height ? values[i] : 0;
        out << v << (i + 1 < total ? "," : "") << ((i + 1) % 24 == 0 ? "\n" : "");
    }
    out << "\n};\n";
    if (!ns.empty()) out << "\n}  // namespace " << ns << "\n";
    return out ? 0 : 1;
}
