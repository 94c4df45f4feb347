/*
 * Saves screens as palette PNG files, either singly or one for each refresh on which the picture
 * changed. A picture is encoded whole in memory, written to a temporary file beside its
 * destination, closed, and only then renamed into place, so the final name never shows a
 * half-written picture. FramesWriter::open first makes the folder and tries it with a probe file;
 * on_refresh then reuses one encoder for all its frames. Failures return false or nullptr with a
 * sentence in *why, except in on_refresh, which throws MachineStop.
 */
#include "capture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vpc {

// pwrite may take fewer bytes than asked, so the loop goes on from where it stopped: if 6 of 10
// bytes at offset 0 are taken, the next call writes 4 at offset 6. On false, errno holds the
// reason.
bool write_fully_at(int fd, const void* bytes, size_t size, int64_t offset) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, p, size, static_cast<off_t>(offset));
        if (n < 0) {
            // A signal arrived before anything was written; the same piece is tried again.
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            // A zero-length write sets no errno. Supplying one gives callers a reason to print,
            // and returning avoids an endless loop.
            errno = ENOSPC;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

// ---- NewFile --------------------------------------------------------------

NewFile::~NewFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    // The name is still set unless place succeeded, so every early return in a caller removes the
    // unfinished file.
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
    }
}

// Messages name the path as the caller gave it, not the resolved or temporary one.
std::string NewFile::fail(const std::string& what, int error) const {
    return what + " " + path_ + ": " + std::strerror(error);
}

bool NewFile::open(const std::string& path, std::string* why) {
    path_ = path;
    target_ = path;
    struct stat link;
    // Renaming onto a symbolic link would replace the link itself, so the file it points to
    // becomes the target. If the link cannot be resolved, the link's own path stays the target.
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            target_ = resolved;
            std::free(resolved);
        }
    }
    // The temporary file shares the target's folder because rename cannot cross file systems. For
    // out/a.png and process 123 the first name tried is out/.a.png.123-0.
    const size_t slash = target_.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    // The name tells what the file was to become, cut short so that the
    // temporary name is no longer than a name may be.
    const std::string stem = folder + "." + base.substr(0, 200) + "." + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string name = stem + std::to_string(attempt);
        // O_EXCL refuses a name that exists, so no other file is opened or truncated; the loop
        // then tries the next number. Any other error ends the search.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fd_ = fd;
            temporary_ = name;
            return true;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    *why = fail("cannot write", errno);
    return false;
}

bool NewFile::close(std::string* why) {
    const int fd = fd_;
    // Cleared before closing, so the destructor cannot close the same descriptor number again,
    // even after a failure.
    fd_ = -1;
    // close can report a delayed write error, which is why it is checked before the file is put in
    // place.
    if (fd >= 0 && ::close(fd) != 0) {
        *why = fail("cannot write", errno);
        return false;
    }
    return true;
}

bool NewFile::place(std::string* why) {
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        *why = fail("cannot write", errno);
        return false;
    }
    // An empty name tells the destructor that there is nothing left to remove.
    temporary_.clear();
    return true;
}

// The caller takes over the descriptor and must close it. The temporary name stays, so the
// destructor still unlinks the file unless place is called.
int NewFile::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

// ---- PNG --------------------------------------------------------------------

// An 8-bit palette PNG encoder that keeps its compressor and buffers from one
// picture to the next, so that a run of frames allocates nothing after the
// first. The rows are stored unfiltered and compressed by run-length
// matching: the screens are runs of one colour, and this is several times
// faster than the usual matching at about the same size.
class PngEncoder {
public:
    PngEncoder() = default;
    ~PngEncoder() {
        if (ready_) deflateEnd(&zip_);
    }
    // A copy would share zlib's internal state, and both destructors would then free it.
    PngEncoder(const PngEncoder&) = delete;
    PngEncoder& operator=(const PngEncoder&) = delete;

    // The file's bytes (valid until the next call), or nullptr when the
    // compressor cannot be had.
    const std::vector<uint8_t>* encode(const Screen& screen) {
        const size_t width = screen.width;
        const size_t height = screen.height;
        // Every row gains one leading byte: a 320 by 200 screen needs 321 * 200 = 64,200 bytes.
        rows_.resize((width + 1) * height);
        for (size_t y = 0; y < height; ++y) {
            rows_[y * (width + 1)] = 0;  // filter type: none
            std::memcpy(&rows_[y * (width + 1) + 1], &screen.pixels[y * width], width);
        }
        if (!ready_) {
            if (deflateInit2(&zip_, 1, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) return nullptr;
            // Set only after success, so a failed start is tried afresh and the destructor never
            // ends a stream that was not begun.
            ready_ = true;
        } else if (deflateReset(&zip_) != Z_OK) {
            return nullptr;
        }
        static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        out_.assign(signature, signature + 8);

        // The last three bytes stay zero, which in PNG means deflate, the standard filter method
        // and no interlacing.
        uint8_t header[13] = {};
        put32(header, static_cast<uint32_t>(width));
        put32(header + 4, static_cast<uint32_t>(height));
        header[8] = 8;  // bits per index
        header[9] = 3;  // colour type: palette
        put_chunk("IHDR", header, sizeof header);

        uint8_t palette[768];
        for (size_t i = 0; i < sizeof palette; ++i) {
            palette[i] = dac_to_8bit(screen.palette[i]);
        }
        put_chunk("PLTE", palette, sizeof palette);

        // IDAT: compressed straight into place, then its length and CRC.
        const size_t start = out_.size();
        // The bound is the worst-case size, so a single deflate call can finish the stream.
        const uLong bound = deflateBound(&zip_, rows_.size());
        // The 8 extra bytes hold length and type. Resizing may move the buffer, so next_out is
        // taken only afterwards.
        out_.resize(start + 8 + bound);
        std::memcpy(&out_[start + 4], "IDAT", 4);
        zip_.next_in = rows_.data();
        zip_.avail_in = static_cast<uInt>(rows_.size());
        zip_.next_out = &out_[start + 8];
        zip_.avail_out = static_cast<uInt>(bound);
        if (deflate(&zip_, Z_FINISH) != Z_STREAM_END) return nullptr;
        const size_t size = bound - zip_.avail_out;
        // The unused tail must go before put_crc, which sums to the end of out_. With a bound of
        // 1,000 and 940 bytes left over, the data is 60 bytes long.
        out_.resize(start + 8 + size);
        put32(&out_[start], static_cast<uint32_t>(size));
        put_crc(start + 4);

        put_chunk("IEND", nullptr, 0);
        return &out_;
    }

private:
    // PNG stores numbers with the high byte first: 320 becomes 00 00 01 40 in hexadecimal.
    static void put32(uint8_t* at, uint32_t v) {
        at[0] = static_cast<uint8_t>(v >> 24);
        at[1] = static_cast<uint8_t>(v >> 16);
        at[2] = static_cast<uint8_t>(v >> 8);
        at[3] = static_cast<uint8_t>(v);
    }
    // The CRC of the chunk whose type starts at `type`, up to the end.
    void put_crc(size_t type) {
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, &out_[type], static_cast<uInt>(out_.size() - type)));
        uint8_t bytes[4];
        put32(bytes, crc);
        out_.insert(out_.end(), bytes, bytes + 4);
    }
    void put_chunk(const char* type, const uint8_t* data, size_t size) {
        uint8_t length[4];
        put32(length, static_cast<uint32_t>(size));
        out_.insert(out_.end(), length, length + 4);
        // The position is taken after the length, because the CRC covers type and data but not the
        // length.
        const size_t at = out_.size();
        out_.insert(out_.end(), type, type + 4);
        if (size > 0) out_.insert(out_.end(), data, data + size);
        put_crc(at);
    }

    z_stream zip_{};
    bool ready_ = false;
    std::vector<uint8_t> rows_;  // each row after its filter type byte
    std::vector<uint8_t> out_;
};

namespace {

bool write_png_with(PngEncoder& encoder, const std::string& path, const Screen& screen, std::string* why) {
    // encode copies width * height pixels without a check of its own, so a short buffer must be
    // turned away here.
    if (screen.pixels.size() < static_cast<size_t>(screen.width) * screen.height) {
        *why = "cannot write " + path + ": the picture is incomplete";
        return false;
    }
    // Encoding comes before any file is opened, so a failure here leaves the disk untouched.
    const std::vector<uint8_t>* bytes = encoder.encode(screen);
    if (!bytes) {
        *why = "cannot encode " + path + ": no memory for the compressor";
        return false;
    }
    NewFile file;
    if (!file.open(path, why)) {
        return false;
    }
    if (!write_fully_at(file.fd(), bytes->data(), bytes->size(), 0)) {
        *why = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    // place runs only if close succeeded; otherwise the old file of that name stays as it was.
    return file.close(why) && file.place(why);
}

}  // namespace

bool write_png(const std::string& path, const Screen& screen, std::string* why) {
    PngEncoder encoder;
    return write_png_with(encoder, path, screen, why);
}

// ---- --frames ---------------------------------------------------------------

namespace {

std::string without_trailing_slashes(std::string path) {
    // The size test keeps the root folder "/" from becoming empty.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// The folder that holds path: empty for a name in the current folder.
std::string parent_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return "";
    }
    if (slash == 0) {
        return "/";
    }
    return without_trailing_slashes(path.substr(0, slash));
}

// Makes the folder dir and any missing parents; each one made is appended to
// *made, outermost first.
bool make_folders(const std::string& dir, std::vector<std::string>* made, std::string* why) {
    struct stat st;
    // stat follows links, so a link to a folder is accepted.
    if (::stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            return true;
        }
        *why = dir + " is not a folder";
        return false;
    }
    if (errno != ENOENT) {
        *why = "cannot create the folder " + dir + ": " + std::strerror(errno);
        return false;
    }
    const std::string parent = parent_of(dir);
    // The recursion climbs until it meets an existing folder. After a failure, made still lists
    // what was created, so the caller can undo it.
    if (!parent.empty() && !make_folders(parent, made, why)) {
        return false;
    }
    if (::mkdir(dir.c_str(), 0777) != 0) {
        *why = "cannot create the folder " + dir + ": " + std::strerror(errno);
        return false;
    }
    made->push_back(dir);
    return true;
}

void remove_folders(const std::vector<std::string>& made) {
    // Innermost first, since rmdir removes only empty folders; one that holds files simply stays.
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        ::rmdir(it->c_str());
    }
}

std::string frame_path(const std::string& dir, uint64_t refresh) {
    char name[32];
    // Refresh 42 gives /000042.png. Six digits keep names in order up to 999999; larger numbers
    // grow longer and still fit the buffer.
    std::snprintf(name, sizeof name, "/%06llu.png", static_cast<unsigned long long>(refresh));
    return dir + name;
}

}  // namespace

std::unique_ptr<FramesWriter> FramesWriter::open(const std::string& dir, std::string* why) {
    const std::string folder = without_trailing_slashes(dir);
    std::vector<std::string> made;
    if (!make_folders(folder, &made, why)) {
        remove_folders(made);
        return nullptr;
    }
    {
        // A file of the kind a frame is written as, made and removed again.
        NewFile probe;
        std::string probe_why;
        // Only a temporary name is created, so an existing frame 0 is untouched, and the probe
        // removes its file at the end of the block.
        if (!probe.open(frame_path(folder, 0), &probe_why)) {
            const int error = errno;
            *why = "cannot write into " + folder + ": " + std::strerror(error);
            remove_folders(made);
            return nullptr;
        }
    }
    return std::unique_ptr<FramesWriter>(new FramesWriter(folder, std::move(made)));
}

FramesWriter::FramesWriter(std::string dir, std::vector<std::string> made)
    : dir_(std::move(dir)), made_(std::move(made)), encoder_(std::make_unique<PngEncoder>()) {}

// Defined here because destroying encoder_ needs the full PngEncoder class.
FramesWriter::~FramesWriter() = default;

void FramesWriter::on_refresh(uint64_t refresh, const Screen& screen, bool changed) {
    // Unchanged refreshes write nothing, so a gap in the numbers shows how long the previous
    // picture stayed.
    if (!changed) {
        return;
    }
    std::string why;
    if (!write_png_with(*encoder_, frame_path(dir_, refresh), screen, &why)) {
        throw MachineStop{why, 1};
    }
}

void FramesWriter::remove_made_folders() {
    remove_folders(made_);
    // Forgetting the list makes a second call harmless.
    made_.clear();
}

}  // namespace vpc
