#include "capture.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vpc {

bool write_fully_at(int fd, const void* bytes, size_t size, int64_t offset) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, p, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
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
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
    }
}

std::string NewFile::fail(const std::string& what, int error) const {
    return what + " " + path_ + ": " + std::strerror(error);
}

bool NewFile::open(const std::string& path, std::string* why) {
    path_ = path;
    target_ = path;
    struct stat link;
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            target_ = resolved;
            std::free(resolved);
        }
    }
    const size_t slash = target_.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    const std::string stem = folder + "." + base + "." + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string name = stem + std::to_string(attempt);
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
    fd_ = -1;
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
    temporary_.clear();
    return true;
}

int NewFile::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

// ---- PNG --------------------------------------------------------------------

namespace {

// The encoded file, in memory: written to disk in one piece afterwards.
struct PngBytes {
    std::vector<uint8_t> data;
    bool overflow = false;
};

void append_png_bytes(png_structp png, png_bytep bytes, png_size_t size) {
    auto* out = static_cast<PngBytes*>(png_get_io_ptr(png));
    // The buffer was sized for the worst case; growing it here could throw
    // through the library's C frames.
    if (out->data.size() + size > out->data.capacity()) {
        out->overflow = true;
        png_error(png, "the encoded picture outgrew its buffer");
    }
    out->data.insert(out->data.end(), bytes, bytes + size);
}

void flush_png_bytes(png_structp) {}

bool encode_png(const Screen& screen, PngBytes* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, append_png_bytes, flush_png_bytes);
    png_set_IHDR(png, info, screen.width, screen.height, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    for (int i = 0; i < 256; ++i) {
        palette[i].red = dac_to_8bit(screen.palette[i * 3]);
        palette[i].green = dac_to_8bit(screen.palette[i * 3 + 1]);
        palette[i].blue = dac_to_8bit(screen.palette[i * 3 + 2]);
    }
    png_set_PLTE(png, info, palette, 256);
    // The screens are runs of one colour on a background: run-length
    // matching of unfiltered rows is several times faster than the default
    // and about as small.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_strategy(png, Z_RLE);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    for (int y = 0; y < screen.height; ++y) {
        png_write_row(png, const_cast<png_bytep>(&screen.pixels[static_cast<size_t>(y) * screen.width]));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool write_png(const std::string& path, const Screen& screen, std::string* why) {
    const size_t pixels = static_cast<size_t>(screen.width) * screen.height;
    if (screen.pixels.size() < pixels) {
        *why = "cannot write " + path + ": the picture is incomplete";
        return false;
    }
    PngBytes bytes;
    // Deflate never grows data by more than a few bytes per 16 KB block; the
    // rest is the chunks around it.
    bytes.data.reserve(pixels + screen.height + pixels / 64 + 8192);
    if (!encode_png(screen, &bytes)) {
        *why = "cannot encode " + path + (bytes.overflow ? ": the encoded picture outgrew its buffer" : "");
        return false;
    }
    NewFile file;
    if (!file.open(path, why)) {
        return false;
    }
    if (!write_fully_at(file.fd(), bytes.data.data(), bytes.data.size(), 0)) {
        *why = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return file.close(why) && file.place(why);
}

// ---- --frames ---------------------------------------------------------------

namespace {

std::string without_trailing_slashes(std::string path) {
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
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        ::rmdir(it->c_str());
    }
}

std::string frame_path(const std::string& dir, uint64_t refresh) {
    char name[32];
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
        if (!probe.open(frame_path(folder, 0), &probe_why)) {
            const int error = errno;
            *why = "cannot write into " + folder + ": " + std::strerror(error);
            remove_folders(made);
            return nullptr;
        }
    }
    return std::unique_ptr<FramesWriter>(new FramesWriter(folder, std::move(made)));
}

void FramesWriter::on_refresh(uint64_t refresh, const Screen& screen, bool changed) {
    if (!changed) {
        return;
    }
    std::string why;
    if (!write_png(frame_path(dir_, refresh), screen, &why)) {
        throw MachineStop{why, 1};
    }
}

void FramesWriter::remove_made_folders() {
    remove_folders(made_);
    made_.clear();
}

}  // namespace vpc
