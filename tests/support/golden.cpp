/*
 * Compares the frames a run displayed with a stored record, or rewrites that record when
 * DEMO_GOLDEN_UPDATE asks for it. Both ways start in matches, which reduces each frame to a
 * refresh number, a screen kind and a 64-bit digest; these lines alone decide whether the run
 * passes. The compressed frames file only helps to describe a mismatch, and it is believed only as
 * far as its frames digest to the recorded lines. Digest and frames file both rest on serialize,
 * so changing its byte layout makes existing records disagree.
 */
#include "golden.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>

#include "capture.h"

namespace golden {
namespace {

using vpc::Screen;
using vpc::ScreenKind;
using Bytes = std::vector<uint8_t>;

// These names are written into the digest file and read back by kind_from, so renaming one makes
// existing records unreadable.
const char* kind_name(ScreenKind k) {
    switch (k) {
        case ScreenKind::graphics13: return "graphics13";
        case ScreenKind::text80x25: return "text80x25";
        case ScreenKind::text80x50: return "text80x50";
    }
    return "?";
}

// Searches through kind_name, so the two directions cannot drift apart. A new kind has to be added
// to this list as well, or its recorded lines are refused.
std::optional<ScreenKind> kind_from(const std::string& s) {
    for (ScreenKind k : {ScreenKind::graphics13, ScreenKind::text80x25, ScreenKind::text80x50}) {
        if (s == kind_name(k)) return k;
    }
    return std::nullopt;
}

// Low byte first: put(out, 320, 2) appends 0x40 and then 0x01. Bits above the requested bytes are
// dropped.
void put(Bytes& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; i++) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The inverse of put; the caller makes sure that many bytes are there. Each byte is widened before
// the shift, since 0x80 shifted by 24 would not fit a 32-bit int.
uint64_t get(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; i++) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

// A screen as bytes: a fixed header, the DAC, the pixels, the text cells.
// Frames of one kind have one length, so the difference of two is mostly 0.
constexpr size_t header_bytes = 1 + 2 + 2 + 4 + 4;

// Kind is at offset 0, width at 1, height at 3, the pixel count at 5 and the text count at 9; the
// palette starts at 13. deserialize reads these same offsets, so the two must change together.
Bytes serialize(const Screen& s) {
    Bytes out;
    out.reserve(header_bytes + s.palette.size() + s.pixels.size() + s.text.size());
    put(out, static_cast<uint8_t>(s.kind), 1);
    put(out, s.width, 2);
    put(out, s.height, 2);
    put(out, s.pixels.size(), 4);
    put(out, s.text.size(), 4);
    out.insert(out.end(), s.palette.begin(), s.palette.end());
    out.insert(out.end(), s.pixels.begin(), s.pixels.end());
    out.insert(out.end(), s.text.begin(), s.text.end());
    return out;
}

std::optional<Screen> deserialize(const Bytes& b) {
    if (b.size() < header_bytes) return std::nullopt;
    Screen s;
    s.kind = static_cast<ScreenKind>(b[0]);
    s.width = static_cast<uint16_t>(get(&b[1], 2));
    s.height = static_cast<uint16_t>(get(&b[3], 2));
    const size_t pixels = get(&b[5], 4);
    const size_t text = get(&b[9], 4);
    // The copies below rely on the two counts, so they must first account for the exact length.
    // Surplus bytes are refused as well as missing ones.
    if (b.size() != header_bytes + s.palette.size() + pixels + text) return std::nullopt;
    const uint8_t* p = b.data() + header_bytes;
    std::memcpy(s.palette.data(), p, s.palette.size());
    p += s.palette.size();
    s.pixels.assign(p, p + pixels);
    s.text.assign(p + pixels, p + pixels + text);
    return s;
}

// Padded with zeros to 16 digits, because read_lines refuses a digest of another length: 42
// becomes 000000000000002a.
std::string hex(uint64_t v) {
    std::ostringstream o;
    o << std::hex << std::setw(16) << std::setfill('0') << v;
    return o.str();
}

// --- the digest file ------------------------------------------------------

std::optional<std::vector<Line>> read_lines(const std::filesystem::path& path, std::string* why) {
    std::ifstream in(path);
    if (!in) {
        *why = "there is no record " + path.string();
        return std::nullopt;
    }
    std::vector<Line> out;
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        // Blank and comment lines count too, so the number in the message is the line's place in
        // the file.
        number++;
        if (text.empty() || text[0] == '#') continue;
        std::istringstream fields(text);
        std::string kind, digest;
        Line line;
        fields >> line.refresh >> kind >> digest;
        const auto k = kind_from(kind);
        // The stream has failed when the refresh is not a number or a field is missing. One bad
        // line refuses the whole record.
        if (!fields || !k || digest.size() != 16) {
            *why = path.string() + ":" + std::to_string(number) + ": not 'refresh kind digest'";
            return std::nullopt;
        }
        line.kind = *k;
        line.digest = std::stoull(digest, nullptr, 16);
        out.push_back(line);
    }
    return out;
}

// A file that cannot be opened leaves the stream failed, so that case also ends in false.
bool write_lines(const std::filesystem::path& path, const std::vector<Line>& lines) {
    std::ofstream out(path);
    out << "# refresh kind digest: one line per displayed frame\n";
    for (const Line& l : lines) out << l.refresh << ' ' << kind_name(l.kind) << ' ' << hex(l.digest) << '\n';
    return static_cast<bool>(out);
}

// --- the frames file ------------------------------------------------------
// A zlib stream of one entry per frame: its length (4 bytes), 1 when it is
// stored as the byte-wise XOR with the frame before (same length) or 0 when
// stored whole, then its bytes.

bool write_frames(const std::filesystem::path& path, const std::vector<vpc::testing::Frame>& frames) {
    z_stream z{};
    // Tried before the output is opened, so a failure here leaves an existing frames file
    // untouched.
    if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK) return false;
    std::ofstream out(path, std::ios::binary);
    Bytes chunk(1 << 16);
    bool ok = static_cast<bool>(out);
    auto feed = [&](const Bytes& in, int flush) {
        // zlib declares its input pointer non-const, but deflate only reads from it.
        z.next_in = const_cast<Bytef*>(in.data());
        z.avail_in = static_cast<uInt>(in.size());
        int rc;
        // A full output buffer means more may be waiting, so deflate is called again until it
        // leaves room. When finishing, the loop also goes on until the end of the stream is
        // reported.
        do {
            z.next_out = chunk.data();
            z.avail_out = static_cast<uInt>(chunk.size());
            rc = deflate(&z, flush);
            // avail_out is the space left: with 60000 of 65536 left, 5536 bytes are written.
            out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size() - z.avail_out));
        } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    };
    // Empty at first, so the first frame never matches it in length and is stored whole.
    Bytes previous;
    for (const auto& f : frames) {
        Bytes body = serialize(f.screen);
        const bool delta = body.size() == previous.size();
        Bytes entry;
        put(entry, body.size(), 4);
        entry.push_back(delta ? 1 : 0);
        const size_t head = entry.size();
        entry.insert(entry.end(), body.begin(), body.end());
        if (delta) {
            // Equal bytes become 0, and a 9 over an 8 becomes 1. The same XOR in the reader gives
            // the 9 back.
            for (size_t i = 0; i < body.size(); i++) entry[head + i] ^= previous[i];
        }
        feed(entry, Z_NO_FLUSH);
        // The plain bytes are kept, not the XORed ones, because the reader also works from the
        // decoded frame before. The move comes last, as it empties body.
        previous = std::move(body);
    }
    // No new input; this drains what deflate still holds and writes the end of the stream.
    feed({}, Z_FINISH);
    deflateEnd(&z);
    return ok && static_cast<bool>(out);
}

// Reads the frames file entry by entry, inflating only as far as needed.
class FrameReader {
public:
    explicit FrameReader(const std::filesystem::path& path) : in_(path, std::ios::binary) {
        // With no file the second half is skipped and there is nothing to release. initialised_ is
        // kept apart from ok_, which turns false on damage while the zlib state still has to be
        // freed.
        ok_ = static_cast<bool>(in_) && inflateInit(&z_) == Z_OK;
        initialised_ = ok_;
    }
    ~FrameReader() {
        if (initialised_) inflateEnd(&z_);
    }
    // A copy would share the zlib state and release it twice.
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;

    // The next frame's bytes, or nothing at the end or on damage.
    std::optional<Bytes> next() {
        if (!need(5)) return std::nullopt;
        const size_t length = get(&raw_[at_], 4);
        const bool delta = raw_[at_ + 4] == 1;
        at_ += 5;
        // need drops the five bytes just read and moves at_ back to 0, which is why length and
        // delta were taken out first. A difference against a frame of another length cannot be
        // undone and counts as damage.
        if ((delta && previous_.size() != length) || !need(length)) return std::nullopt;
        Bytes body(raw_.begin() + static_cast<ptrdiff_t>(at_), raw_.begin() + static_cast<ptrdiff_t>(at_ + length));
        at_ += length;
        if (delta) {
            // The XOR needs the decoded frame before, so frames can only be read in order from the
            // first.
            for (size_t i = 0; i < length; i++) body[i] ^= previous_[i];
        }
        previous_ = body;
        return body;
    }

private:
    // At least n unread bytes inflated.
    bool need(size_t n) {
        // Consumed bytes are dropped here, so at_ is 0 on return whatever the result, and indexes
        // or iterators into raw_ from before the call no longer hold.
        if (at_ > 0) {
            raw_.erase(raw_.begin(), raw_.begin() + static_cast<ptrdiff_t>(at_));
            at_ = 0;
        }
        while (raw_.size() < n) {
            if (!ok_ || ended_) return false;
            // The file is read only when the packed input is used up. A read of no bytes means the
            // file ended before the zlib stream did.
            if (z_.avail_in == 0) {
                in_.read(reinterpret_cast<char*>(packed_.data()), static_cast<std::streamsize>(packed_.size()));
                z_.next_in = packed_.data();
                z_.avail_in = static_cast<uInt>(in_.gcount());
                if (z_.avail_in == 0) return false;
            }
            Bytes chunk(1 << 16);
            z_.next_out = chunk.data();
            z_.avail_out = static_cast<uInt>(chunk.size());
            const int rc = inflate(&z_, Z_NO_FLUSH);
            ok_ = rc == Z_OK || rc == Z_STREAM_END;
            ended_ = rc == Z_STREAM_END;
            // The output is kept even if this call ended the stream; the loop then checks whether
            // it is enough.
            raw_.insert(raw_.end(), chunk.begin(), chunk.begin() + static_cast<ptrdiff_t>(chunk.size() - z_.avail_out));
        }
        return true;
    }

    std::ifstream in_;
    z_stream z_{};
    bool ok_ = false, initialised_ = false, ended_ = false;
    // A member and not a local, because z_.next_in keeps pointing into it between calls.
    Bytes packed_ = Bytes(1 << 16);
    Bytes raw_;
    // Index in raw_ of the first byte not yet handed out.
    size_t at_ = 0;
    Bytes previous_;
};

// Frame k of the frames file, when the file holds the recorded frames up to
// it (each frame's digest as recorded).
std::optional<Screen> recorded_frame(const std::filesystem::path& path, size_t k, const std::vector<Line>& want) {
    // Happens when the run shows more frames than the record: k then equals want.size() and there
    // is nothing to look up.
    if (k >= want.size()) return std::nullopt;
    FrameReader reader(path);
    for (size_t i = 0; i <= k; i++) {
        const auto body = reader.next();
        if (!body) return std::nullopt;
        auto screen = deserialize(*body);
        // Checked for each frame on the way, not only for frame k, so a file from another run is
        // dropped at the first frame that disagrees.
        if (!screen || digest(*screen) != want[i].digest) return std::nullopt;
        if (i == k) return screen;
    }
    return std::nullopt;
}

// --- reporting ------------------------------------------------------------

// What differs between the frame shown and the one expected, in words.
std::string difference(const Screen& got, const Screen& want) {
    // Each finding starts with a semicolon, because the caller appends the result to a sentence
    // already begun. Screens of unlike kind or size stop there, as their positions could not be
    // compared.
    std::ostringstream o;
    if (got.kind != want.kind || got.width != want.width || got.height != want.height) {
        o << "; it is " << kind_name(got.kind) << ' ' << got.width << " x " << got.height << " instead of "
          << kind_name(want.kind) << ' ' << want.width << " x " << want.height;
        return o.str();
    }
    size_t count = 0, first = 0;
    for (size_t i = 0; i < got.pixels.size() && i < want.pixels.size(); i++) {
        // The count is raised only for a differing pixel, and first is set only when it was still
        // 0. Pixel 1000 of a 320 wide screen is reported as column 40, row 3.
        if (got.pixels[i] != want.pixels[i] && count++ == 0) first = i;
    }
    if (count > 0) {
        o << "; " << count << " pixels differ, the first at column " << first % got.width << ", row "
          << first / got.width << ": " << int(got.pixels[first]) << " instead of " << int(want.pixels[first]);
    }
    count = 0;
    // first is reused, now as a DAC entry, so the pixel text had to be finished before this loop.
    // Entry 97 starts at byte 291.
    for (size_t e = 0; e < 256; e++) {
        if (std::memcmp(&got.palette[3 * e], &want.palette[3 * e], 3) != 0 && count++ == 0) first = e;
    }
    if (count > 0) {
        auto rgb = [&](const Screen& s) {
            std::ostringstream c;
            c << '(' << int(s.palette[3 * first]) << ", " << int(s.palette[3 * first + 1]) << ", "
              << int(s.palette[3 * first + 2]) << ')';
            return c.str();
        };
        o << "; " << count << " DAC entries differ, the first " << first << ": " << rgb(got) << " instead of "
          << rgb(want);
    }
    count = 0;
    for (size_t i = 0; i < got.text.size() && i < want.text.size(); i++) {
        if (got.text[i] != want.text[i] && count++ == 0) first = i;
    }
    if (count > 0 || got.text.size() != want.text.size()) {
        o << "; " << count << " bytes of text cells differ";
        // A text row is 160 bytes, 80 cells of two bytes each: byte 325 is in row 2, column 2.
        if (count > 0) o << ", the first in row " << first / 160 << ", column " << first % 160 / 2;
    }
    return o.str();
}

// Returns the path, or a note in brackets if the picture could not be written, so the report of
// the mismatch still comes out. Refresh 42 of a run named demo gives demo-000042-actual.png.
std::string save(const std::filesystem::path& dir, const std::string& name, uint64_t refresh, const char* what, const Screen& s) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    char file[64];
    std::snprintf(file, sizeof file, "-%06llu-%s.png", static_cast<unsigned long long>(refresh), what);
    const std::string path = (dir / (name + file)).string();
    std::string why;
    if (!vpc::write_png(path, s, &why)) return "(could not write " + path + ": " + why + ")";
    return path;
}

std::string how_to_accept() {
    std::string filter;
    // The pattern is anchored at both ends so that it selects the running test and not others that
    // contain its name. Outside a test there is no filter.
    if (const auto* t = ::testing::UnitTest::GetInstance()->current_test_info()) {
        filter = std::string(" -R '^") + t->test_suite_name() + "\\." + t->name() + "$'";
    }
    return "If the change is intended, accept it: DEMO_GOLDEN_UPDATE=1 ctest --test-dir " +
           std::filesystem::path(GOLDEN_BUILD_DIR).parent_path().string() + filter + " (then commit tests/golden/)";
}

// The largest frames file kept in the tree.
constexpr uintmax_t max_frames_bytes = 1'000'000;

// Unset, empty and 0 mean compare; other values, even the word no, mean rewrite.
bool updating() {
    const char* v = std::getenv("DEMO_GOLDEN_UPDATE");
    return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
}

}  // namespace

// 64-bit FNV-1a over the serialized bytes; the multiplication wraps, as unsigned arithmetic does.
// The palette is included, so equal pixels under other colours give another digest, but the
// refresh is not.
uint64_t digest(const Screen& screen) {
    uint64_t h = 14695981039346656037u;
    for (uint8_t b : serialize(screen)) h = (h ^ b) * 1099511628211u;
    return h;
}

// Line k belongs to frame k of the run; matches uses one index for both.
std::vector<Line> lines(const vpc::testing::Result& run) {
    std::vector<Line> out;
    out.reserve(run.frames.size());
    for (const auto& f : run.frames) out.push_back({f.refresh, f.screen.kind, digest(f.screen)});
    return out;
}

Places default_places() { return {GOLDEN_SOURCE_DIR, GOLDEN_BUILD_DIR}; }

::testing::AssertionResult matches(const vpc::testing::Result& run, const std::string& name, const Places& where) {
    const auto txt = where.records / (name + ".txt");
    const auto bin = where.records / (name + ".frames");
    const std::vector<Line> got = lines(run);

    // A rewrite returns without comparing, so it fails only when a file cannot be written.
    if (updating()) {
        if (!write_lines(txt, got) || !write_frames(bin, run.frames)) {
            return ::testing::AssertionFailure() << "could not rewrite the record " << txt.string();
        }
        std::error_code ec;
        // write_frames has closed its stream by now, so this is the full size. If it cannot be
        // read, the file stays.
        const auto size = std::filesystem::file_size(bin, ec);
        if (!ec && size > max_frames_bytes) {
            // Too large to keep in the tree: the digests alone, and a
            // failure shows the last frame that matched instead.
            std::filesystem::remove(bin, ec);
            std::cerr << "golden: rewrote " << txt.string() << " (" << got.size() << " frames; the frames, "
                      << size << " bytes deflated, are not kept)\n";
        } else {
            std::cerr << "golden: rewrote " << txt.string() << " and " << bin.string() << " (" << got.size()
                      << " frames)\n";
        }
        return ::testing::AssertionSuccess();
    }

    std::string why;
    const auto want = read_lines(txt, &why);
    if (!want) return ::testing::AssertionFailure() << why << ". " << how_to_accept();

    // Becomes the index of the first disagreement, or the shorter length if one list is the start
    // of the other: 5 frames that agree with a record of 7 give k = 5.
    size_t k = 0;
    while (k < got.size() && k < want->size() && got[k] == (*want)[k]) k++;
    if (k == got.size() && k == want->size()) return ::testing::AssertionSuccess();

    // The stored frames serve only to show a failure; a frame counts only
    // when the file agrees with the digests up to it.
    const auto expected = recorded_frame(bin, k, *want);
    const std::string no_store = " (" + bin.string() + " does not hold the recorded frames)";

    std::ostringstream o;
    o << "golden run " << name << ": ";
    if (k < got.size() && k < want->size()) {
        const Line& g = got[k];
        const Line& w = (*want)[k];
        o << "frame " << k << " (refresh " << g.refresh << ") differs from the record";
        // The kind is part of the digested bytes, so with equal digests it is the refresh that
        // differs.
        if (g.digest == w.digest) {
            o << ": the same picture, shown at refresh " << g.refresh << " instead of " << w.refresh;
        } else if (expected) {
            if (g.refresh != w.refresh) o << ", which shows its frame " << k << " at refresh " << w.refresh;
            o << difference(run.frames[k].screen, *expected);
        } else {
            o << ": a " << kind_name(g.kind) << " frame of digest " << hex(g.digest) << " instead of a "
              << kind_name(w.kind) << " frame at refresh " << w.refresh << " of digest " << hex(w.digest);
        }
        o << ".\nShown: " << save(where.pictures, name, g.refresh, "actual", run.frames[k].screen);
        if (expected) {
            o << "\nExpected: " << save(where.pictures, name, w.refresh, "expected", *expected);
        } else if (k > 0) {
            // Frame k - 1 still agreed with the record, so it shows the screen just before the two
            // part. With k = 0 there is no such frame.
            o << "\nLast frame that matched: " << save(where.pictures, name, got[k - 1].refresh, "matched", run.frames[k - 1].screen)
              << no_store;
        }
    } else if (k < got.size()) {
        // Here k equals want->size(), so expected is empty and only the run's own frame can be
        // saved.
        o << "the run shows " << got.size() << " frames, the record " << want->size() << "; the first extra one is frame "
          << k << " (refresh " << got[k].refresh << ").\nShown: " << save(where.pictures, name, got[k].refresh, "actual", run.frames[k].screen);
    } else {
        // Here k equals got.size(), so run.frames[k] does not exist and only the recorded frame
        // can be shown.
        o << "the run ends after " << got.size() << " frames, the record has " << want->size()
          << "; the first missing one is frame " << k << " (refresh " << (*want)[k].refresh << ")";
        if (expected) {
            o << ".\nExpected: " << save(where.pictures, name, (*want)[k].refresh, "expected", *expected);
        } else {
            o << no_store;
        }
    }
    o << "\n" << how_to_accept();
    return ::testing::AssertionFailure() << o.str();
}

}  // namespace golden
