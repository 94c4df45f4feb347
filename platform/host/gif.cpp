// The recorder: a looping animated GIF89a of the display, written as the run
// goes.
//
// The canvas is 640 x 400, what the VGA scans in both kinds of screen: text
// screens as they are, mode 13h pixels doubled in both directions. One frame
// is taken at every second display refresh (35 a second); frame k is shown
// for 3 centiseconds, or 2 for every seventh, so seven frames last 20 cs,
// as fourteen refreshes at 70.086 Hz do. A frame equal to the one before is
// not written: the one before is shown longer instead. Each frame carries its
// own colour table, so palette fades show; when the palette has not changed
// only the rectangle of changed pixels is written.
//
// The file is a valid GIF at every moment: it is first written under a
// temporary name (header and trailer) and renamed, and each frame then goes
// after the trailer, with a new trailer, before its first byte replaces the
// old trailer. A write that fails (a full disk) cuts the file back to the
// frames written before and ends the run.
#include "gif.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "capture.h"

namespace vpc {

namespace {

constexpr int canvas_width = 640;
constexpr int canvas_height = 400;
constexpr uint32_t max_delay_cs = 60000;  // the field holds 65535; split long frames

// Display time of the first `slots` frames: 3 cs each, the seventh 2 cs.
uint64_t delay_before(uint64_t slots) { return slots / 7 * 20 + slots % 7 * 3; }

// GIF's variable-width LZW, 8-bit pixels, codes up to 12 bits.
class LzwEncoder {
public:
    // Appends the image data (minimum code size byte, sub-blocks, terminator).
    void encode(const uint8_t* pixels, int stride, int width, int height, std::vector<uint8_t>& out) {
        out_ = &out;
        out.push_back(8);
        block_len_ = 0;
        bits_ = 0;
        bit_count_ = 0;
        reset_table();
        emit(clear_code);
        int32_t prefix = -1;
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = pixels + static_cast<size_t>(y) * stride;
            for (int x = 0; x < width; ++x) {
                const uint8_t p = row[x];
                if (prefix < 0) {
                    prefix = p;
                    continue;
                }
                const uint32_t key = static_cast<uint32_t>(prefix) << 8 | p;
                uint32_t slot = hash(key);
                while (keys_[slot] != empty_key && keys_[slot] != key) {
                    slot = (slot + 1) & (table_size - 1);
                }
                if (keys_[slot] == key) {
                    prefix = codes_[slot];
                    continue;
                }
                emit(static_cast<uint16_t>(prefix));
                if (next_code_ < 4096) {
                    keys_[slot] = key;
                    codes_[slot] = next_code_++;
                    if (next_code_ > (1u << code_size_) && code_size_ < 12) {
                        ++code_size_;
                    }
                } else {
                    emit(clear_code);
                    reset_table();
                }
                prefix = p;
            }
        }
        if (prefix >= 0) {
            emit(static_cast<uint16_t>(prefix));
        }
        emit(end_code);
        if (bit_count_ > 0) {
            put_byte(static_cast<uint8_t>(bits_));
        }
        flush_block();
        out.push_back(0);
    }

private:
    static constexpr uint16_t clear_code = 256;
    static constexpr uint16_t end_code = 257;
    static constexpr uint32_t table_size = 8192;
    static constexpr uint32_t empty_key = 0xFFFFFFFF;

    static uint32_t hash(uint32_t key) { return (key * 2654435761u) >> 19; }

    void reset_table() {
        keys_.fill(empty_key);
        next_code_ = 258;
        code_size_ = 9;
    }
    void emit(uint16_t code) {
        bits_ |= static_cast<uint32_t>(code) << bit_count_;
        bit_count_ += code_size_;
        while (bit_count_ >= 8) {
            put_byte(static_cast<uint8_t>(bits_));
            bits_ >>= 8;
            bit_count_ -= 8;
        }
    }
    void put_byte(uint8_t b) {
        block_[block_len_++] = b;
        if (block_len_ == 255) {
            flush_block();
        }
    }
    void flush_block() {
        if (block_len_ == 0) {
            return;
        }
        out_->push_back(static_cast<uint8_t>(block_len_));
        out_->insert(out_->end(), block_.begin(), block_.begin() + block_len_);
        block_len_ = 0;
    }

    std::array<uint32_t, table_size> keys_{};
    std::array<uint16_t, table_size> codes_{};
    uint16_t next_code_ = 258;
    int code_size_ = 9;
    uint32_t bits_ = 0;
    int bit_count_ = 0;
    std::array<uint8_t, 255> block_{};
    int block_len_ = 0;
    std::vector<uint8_t>* out_ = nullptr;
};

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

constexpr uint8_t trailer = 0x3B;

class GifRecorder : public FrameSink {
public:
    explicit GifRecorder(std::string path) : path_(std::move(path)) {
        canvas_.assign(static_cast<size_t>(canvas_width) * canvas_height, 0);
        frame_.assign(canvas_.size(), 0);
    }
    ~GifRecorder() override {
        // An abandoned run: finish what can be finished, and say so if not.
        try {
            finish(last_refresh_);
        } catch (const MachineStop& stop) {
            std::fprintf(stderr, "%s\n", stop.message.c_str());
        } catch (const std::exception&) {
            close_file();
        }
    }

    // Writes the header and the trailer to fd at its start; false with errno set.
    bool write_start(int fd) {
        std::vector<uint8_t> out;
        const char header[] = "GIF89a";
        out.insert(out.end(), header, header + 6);
        put16(out, canvas_width);
        put16(out, canvas_height);
        out.push_back(0x70);  // no global colour table, 8 bits of colour resolution
        out.push_back(0);     // background
        out.push_back(0);     // pixel aspect not given
        // Loop for ever.
        const uint8_t loop[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E',
                                '2', '.', '0', 0x03, 0x01, 0x00, 0x00, 0x00};
        out.insert(out.end(), loop, loop + sizeof loop);
        trailer_at_ = static_cast<int64_t>(out.size());
        out.push_back(trailer);
        return write_fully_at(fd, out.data(), out.size(), 0);
    }
    // The recorder writes to fd from now on and closes it.
    void take(int fd) { fd_ = fd; }

    void on_refresh(uint64_t refresh, const Screen& screen, bool changed) override {
        if (fd_ < 0) {
            return;
        }
        last_refresh_ = refresh;
        if (!started_) {
            started_ = true;
            first_refresh_ = refresh;
        }
        dirty_ = dirty_ || changed;
        const uint64_t slot = (refresh - first_refresh_) / 2;
        if (have_pending_ && slot < next_slot_) {
            if (changed) {
                latest_ = screen;  // kept in case the run ends before the next sample
            }
            return;
        }
        next_slot_ = slot + 1;
        if (have_pending_) {
            const bool same = !dirty_ || same_picture(screen, pending_);
            if (same && delay_before(slot) - delay_before(pending_slot_) < max_delay_cs) {
                dirty_ = false;
                return;
            }
            write_frame(slot);
        }
        pending_ = screen;
        pending_slot_ = slot;
        have_pending_ = true;
        dirty_ = false;
    }

    void finish(uint64_t last_refresh) override {
        if (fd_ < 0) {
            return;
        }
        if (have_pending_ && dirty_ && !same_picture(latest_, pending_)) {
            // The picture changed after the last sample: the last slot shows
            // the final picture, as the next sample would have.
            const uint64_t last_slot = next_slot_ - 1;
            if (pending_slot_ < last_slot) {
                write_frame(last_slot);
            }
            pending_ = std::move(latest_);
            pending_slot_ = last_slot;
            dirty_ = false;
        }
        if (have_pending_) {
            const uint64_t end = started_ && last_refresh >= first_refresh_
                                     ? (last_refresh - first_refresh_) / 2 + 1
                                     : pending_slot_ + 1;
            write_frame(std::max(end, pending_slot_ + 1));
            have_pending_ = false;
        }
        if (!close_file()) {
            fail(errno);
        }
    }

private:
    static bool same_picture(const Screen& a, const Screen& b) {
        return a.width == b.width && a.pixels == b.pixels && a.palette == b.palette;
    }

    // Writes the pending frame, shown from its slot up to end_slot.
    void write_frame(uint64_t end_slot) {
        if (fd_ < 0) {
            return;
        }
        const uint32_t delay = static_cast<uint32_t>(delay_before(end_slot) - delay_before(pending_slot_));
        to_canvas(pending_, frame_);

        // Only the changed rectangle when the colours are those of the frame
        // before; the rest of the canvas stays as it was drawn.
        int left = 0;
        int top = 0;
        int right = canvas_width;
        int bottom = canvas_height;
        if (frames_written_ > 0 && pending_.palette == canvas_palette_) {
            changed_rectangle(left, top, right, bottom);
        }
        std::vector<uint8_t> out;
        out.reserve(4096);
        // Graphic control: do not dispose, the delay, no transparency.
        out.insert(out.end(), {0x21, 0xF9, 0x04, 0x04});
        put16(out, std::min<uint32_t>(delay, 65535));
        out.insert(out.end(), {0x00, 0x00});
        out.push_back(0x2C);
        put16(out, static_cast<uint32_t>(left));
        put16(out, static_cast<uint32_t>(top));
        put16(out, static_cast<uint32_t>(right - left));
        put16(out, static_cast<uint32_t>(bottom - top));
        out.push_back(0x87);  // local colour table of 256 entries
        for (const uint8_t v : pending_.palette) {
            out.push_back(dac_to_8bit(v));
        }
        lzw_.encode(&frame_[static_cast<size_t>(top) * canvas_width + left], canvas_width, right - left,
                    bottom - top, out);
        append(out);
        ++frames_written_;
        canvas_.swap(frame_);
        canvas_palette_ = pending_.palette;
    }

    // The bounding box of the pixels where frame_ differs from canvas_; an
    // unchanged frame (a long one split in two) keeps one pixel.
    void changed_rectangle(int& left, int& top, int& right, int& bottom) const {
        auto row_differs = [this](int y) {
            const size_t at = static_cast<size_t>(y) * canvas_width;
            return std::memcmp(&frame_[at], &canvas_[at], canvas_width) != 0;
        };
        top = 0;
        while (top < canvas_height && !row_differs(top)) ++top;
        if (top == canvas_height) {
            left = top = 0;
            right = bottom = 1;
            return;
        }
        bottom = canvas_height;
        while (!row_differs(bottom - 1)) --bottom;
        left = canvas_width;
        right = 0;
        for (int y = top; y < bottom; ++y) {
            const uint8_t* a = &frame_[static_cast<size_t>(y) * canvas_width];
            const uint8_t* b = &canvas_[static_cast<size_t>(y) * canvas_width];
            int l = 0;
            while (l < left && a[l] == b[l]) ++l;
            left = std::min(left, l);
            int r = canvas_width;
            while (r > right && a[r - 1] == b[r - 1]) --r;
            right = std::max(right, r);
        }
    }

    static void to_canvas(const Screen& screen, std::vector<uint8_t>& out) {
        if (screen.width == canvas_width && screen.height == canvas_height &&
            screen.pixels.size() == out.size()) {
            std::memcpy(out.data(), screen.pixels.data(), out.size());
            return;
        }
        // Mode 13h, or any smaller picture: each pixel doubled; anything
        // beyond the picture stays black.
        std::fill(out.begin(), out.end(), 0);
        const int w = std::min<int>(screen.width, canvas_width / 2);
        const int h = std::min<int>(screen.height, canvas_height / 2);
        if (screen.pixels.size() < static_cast<size_t>(screen.width) * screen.height) {
            return;
        }
        for (int y = 0; y < h; ++y) {
            const uint8_t* src = &screen.pixels[static_cast<size_t>(y) * screen.width];
            uint8_t* dst = &out[static_cast<size_t>(y) * 2 * canvas_width];
            for (int x = 0; x < w; ++x) {
                dst[2 * x] = dst[2 * x + 1] = src[x];
            }
            std::memcpy(dst + canvas_width, dst, canvas_width);
        }
    }

    // Appends a block before the trailer so that the file stays a valid GIF
    // at every moment: the block but its first byte, and a new trailer, go
    // after the old trailer; then the first byte replaces the old trailer.
    void append(std::vector<uint8_t>& block) {
        block.push_back(trailer);
        if (write_fully_at(fd_, block.data() + 1, block.size() - 1, trailer_at_ + 1) &&
            write_fully_at(fd_, block.data(), 1, trailer_at_)) {
            trailer_at_ += static_cast<int64_t>(block.size()) - 1;
            return;
        }
        const int error = errno;
        // Back to the frames written before, which end at the old trailer.
        const bool restored =
            ::ftruncate(fd_, trailer_at_ + 1) == 0 && write_fully_at(fd_, &trailer, 1, trailer_at_);
        fail(error, restored);
    }

    // Closes the file and ends the run with exit code 1.
    [[noreturn]] void fail(int error, bool whole = true) {
        close_file();
        std::string message = "recording to " + path_ + " failed: " + std::strerror(error);
        if (whole) {
            message += " (it holds the " + std::to_string(frames_written_) + " frames written before)";
        }
        throw MachineStop{message, 1};
    }

    bool close_file() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

    int fd_ = -1;
    std::string path_;
    int64_t trailer_at_ = 0;       // the offset of the file's trailer byte
    bool started_ = false;
    uint64_t first_refresh_ = 0;
    uint64_t last_refresh_ = 0;
    uint64_t next_slot_ = 0;
    bool dirty_ = false;
    bool have_pending_ = false;
    Screen pending_;
    Screen latest_;                // the last change between two samples
    uint64_t pending_slot_ = 0;
    uint64_t frames_written_ = 0;
    std::vector<uint8_t> canvas_;  // the canvas as the last written frame left it
    std::array<uint8_t, 768> canvas_palette_{};
    std::vector<uint8_t> frame_;   // the frame being written, on the canvas
    LzwEncoder lzw_;
};

}  // namespace

std::unique_ptr<FrameSink> make_gif_recorder(const std::string& path, std::string* why) {
    auto recorder = std::make_unique<GifRecorder>(path);
    NewFile file;
    if (!file.open(path, why)) {
        return nullptr;
    }
    if (!recorder->write_start(file.fd())) {
        *why = "cannot write " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    if (!file.place(why)) {
        return nullptr;
    }
    recorder->take(file.release());
    return recorder;
}

}  // namespace vpc
