/*
 * Turns the bytes of a GIF89a file into a list of fully composed pictures. The reader walks the
 * blocks in file order up to the trailer, unpacks each image with the LZW decoder and paints it
 * over one running canvas, of which each frame keeps a copy. A graphic control block comes before
 * its image, so its delay and disposal wait in a pending frame until that image is read. A fault
 * in the structure is thrown as Bad and ends up as the error text of the result.
 */
#include "gif_reader.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace gif_reader {

namespace {

// Thrown for a malformed file and caught in read, so callers see an error string rather than this
// exception.
struct Bad : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A reading position over the bytes. It holds only a reference, so the vector must outlive it. The
// other reads go through u8, whose end check therefore covers them too.
class Input {
public:
    explicit Input(const std::vector<uint8_t>& b) : b_(b) {}
    uint8_t u8() {
        if (at_ >= b_.size()) throw Bad("file ends early");
        return b_[at_++];
    }
    uint16_t u16() {
        // The low byte is read in a statement of its own, because C++ does not fix the order in
        // which the two sides of | are evaluated. Bytes 80h, 02h give 280h = 640.
        const uint16_t lo = u8();
        return static_cast<uint16_t>(lo | u8() << 8);
    }
    bool done() const { return at_ >= b_.size(); }
    // The data sub-blocks up to the empty one, joined.
    std::vector<uint8_t> blocks() {
        std::vector<uint8_t> out;
        // Each sub-block is a length byte and that many data bytes; a length of 0 ends the chain.
        for (uint8_t n = u8(); n != 0; n = u8()) {
            for (int i = 0; i < n; ++i) out.push_back(u8());
        }
        return out;
    }

private:
    const std::vector<uint8_t>& b_;
    size_t at_ = 0;
};

// LZW as a decoder sees it: the table grows one entry per code after the
// first, and the code width grows when the next entry no longer fits.
std::vector<uint8_t> decode_lzw(int min_size, const std::vector<uint8_t>& data, size_t expected) {
    // With min_size 8, codes 0 to 255 are colours, 256 clears the table, 257 ends the data and 258
    // is the first code to be learnt.
    const int clear = 1 << min_size;
    const int end = clear + 1;
    std::vector<std::vector<uint8_t>> table;
    int size = 0;
    auto reset = [&] {
        // The two extra empty entries stand for the clear and end codes, so that a code is also
        // its index in the table.
        table.assign(static_cast<size_t>(clear) + 2, {});
        for (int i = 0; i < clear; ++i) table[i] = {static_cast<uint8_t>(i)};
        size = min_size + 1;
    };
    reset();
    std::vector<uint8_t> out;
    size_t bit = 0;
    int previous = -1;
    bool seen_end = false;
    // When fewer bits are left than a code needs, the loop stops without an end code, which is
    // reported below.
    while (bit + size <= data.size() * 8) {
        int code = 0;
        for (int i = 0; i < size; ++i, ++bit) {
            // Codes are packed from the lowest bit up and may run across byte boundaries.
            code |= ((data[bit / 8] >> (bit % 8)) & 1) << i;
        }
        if (code == clear) {
            reset();
            // The first code after a clear has no predecessor and so adds no entry.
            previous = -1;
            continue;
        }
        if (code == end) {
            seen_end = true;
            break;
        }
        std::vector<uint8_t> entry;
        if (code < static_cast<int>(table.size())) {
            entry = table[code];
            // Codes have at most 12 bits, so at 4096 entries the table stops growing until the
            // next clear.
            if (previous >= 0 && table.size() < 4096) {
                auto grown = table[previous];
                grown.push_back(entry[0]);
                table.push_back(grown);
            }
        } else if (code == static_cast<int>(table.size()) && previous >= 0) {
            // The code names the entry that this very step creates: the previous string plus its
            // own first byte. After the single colour 5, code 258 means 5, 5.
            entry = table[previous];
            entry.push_back(entry[0]);
            table.push_back(entry);
        } else {
            throw Bad("LZW code beyond the table");
        }
        // Runs after the new entry is in. With 9-bit codes, the table reaching 512 entries makes
        // the next code 10 bits wide.
        if (table.size() == (1u << size) && size < 12) ++size;
        out.insert(out.end(), entry.begin(), entry.end());
        previous = code;
    }
    if (!seen_end) throw Bad("LZW data without an end code");
    if (out.size() != expected) throw Bad("LZW data of the wrong length");
    return out;
}

}  // namespace

Gif read(const std::vector<uint8_t>& bytes) {
    Gif g;
    try {
        Input in(bytes);
        std::string sig;
        for (int i = 0; i < 6; ++i) sig += static_cast<char>(in.u8());
        if (sig != "GIF89a") throw Bad("not a GIF89a");
        g.width = in.u16();
        g.height = in.u16();
        const uint8_t packed = in.u8();
        // The background colour index and the pixel aspect ratio are read past.
        in.u8();
        in.u8();
        std::array<uint8_t, 768> global{};
        if (packed & 0x80) {
            // The low three bits give the table size: 7 means 2 << 7 = 256 colours, which fill the
            // 768 bytes exactly.
            const int n = 2 << (packed & 7);
            for (int i = 0; i < n * 3; ++i) global[i] = in.u8();
        }
        std::vector<uint32_t> canvas(static_cast<size_t>(g.width) * g.height, 0);
        Frame next;
        for (;;) {
            const uint8_t kind = in.u8();
            if (kind == 0x3B) {
                g.trailer = true;
                break;
            }
            if (kind == 0x21) {
                const uint8_t label = in.u8();
                auto body = in.blocks();
                if (label == 0xF9) {
                    if (body.size() != 4) throw Bad("bad graphic control block");
                    next.disposal = (body[0] >> 2) & 7;
                    // The delay is little-endian, in hundredths of a second.
                    next.delay_cs = static_cast<uint16_t>(body[1] | body[2] << 8);
                } else if (label == 0xFF && body.size() >= 11 &&
                           std::string(body.begin(), body.begin() + 11) == "NETSCAPE2.0") {
                    g.loops = true;
                }
                // Other extensions have been consumed by blocks() already and are skipped.
                continue;
            }
            if (kind != 0x2C) throw Bad("unknown block");
            next.left = in.u16();
            next.top = in.u16();
            next.width = in.u16();
            next.height = in.u16();
            const uint8_t image = in.u8();
            if (image & 0x40) throw Bad("interlaced frame");
            // A colour table of the frame's own then overwrites the entries from 0 up; if it is
            // shorter, the rest stay global.
            next.palette = global;
            if (image & 0x80) {
                const int n = 2 << (image & 7);
                for (int i = 0; i < n * 3; ++i) next.palette[i] = in.u8();
            } else if (!(packed & 0x80)) {
                throw Bad("frame without colours");
            }
            // Checked before painting, as it keeps the canvas index below in range.
            if (next.left + next.width > g.width || next.top + next.height > g.height) {
                throw Bad("frame beyond the canvas");
            }
            // Read in its own statement, since this byte comes before the data blocks.
            const int min_size = in.u8();
            const auto pixels = decode_lzw(min_size, in.blocks(),
                                           static_cast<size_t>(next.width) * next.height);
            for (int y = 0; y < next.height; ++y) {
                for (int x = 0; x < next.width; ++x) {
                    const uint8_t p = pixels[static_cast<size_t>(y) * next.width + x];
                    canvas[static_cast<size_t>(next.top + y) * g.width + next.left + x] =
                        static_cast<uint32_t>(next.palette[p * 3]) << 16 | next.palette[p * 3 + 1] << 8 |
                        next.palette[p * 3 + 2];
                }
            }
            // A copy, so that later frames painting on the canvas leave this one as it was.
            next.canvas = canvas;
            g.frames.push_back(next);
            // Keeps the delay and disposal of this frame from passing to the next one.
            next = Frame{};
        }
        if (!in.done()) throw Bad("bytes after the trailer");
    } catch (const Bad& e) {
        // Frames completed before the fault stay in the result.
        g.error = e.what();
    }
    return g;
}

Gif read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // A file that could not be opened has its fail bit set but not the end-of-file bit, and is
    // reported with its path instead of as a file that ends early.
    if (!f && !f.eof()) {
        Gif g;
        g.error = "cannot read " + path;
        return g;
    }
    return read(bytes);
}

}  // namespace gif_reader
