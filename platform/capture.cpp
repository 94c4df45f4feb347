#include "capture.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace vpc {

bool write_png(const std::string& path, const Screen& screen, std::string* why) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        *why = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        *why = "cannot encode " + path;
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, screen.width, screen.height, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    for (int i = 0; i < 256; ++i) {
        palette[i].red = dac_to_8bit(screen.palette[i * 3]);
        palette[i].green = dac_to_8bit(screen.palette[i * 3 + 1]);
        palette[i].blue = dac_to_8bit(screen.palette[i * 3 + 2]);
    }
    png_set_PLTE(png, info, palette, 256);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    for (int y = 0; y < screen.height; ++y) {
        png_write_row(png, const_cast<png_bytep>(&screen.pixels[static_cast<size_t>(y) * screen.width]));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(file) != 0) {
        *why = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

namespace {

class FramesWriter : public FrameSink {
public:
    explicit FramesWriter(std::string dir) : dir_(std::move(dir)) {}

    void on_refresh(uint64_t refresh, const Screen& screen, bool changed) override {
        if (!changed) {
            return;
        }
        char name[32];
        std::snprintf(name, sizeof name, "/%06llu.png", static_cast<unsigned long long>(refresh));
        std::string why;
        if (!write_png(dir_ + name, screen, &why)) {
            machine().fatal(why);
        }
    }

private:
    std::string dir_;
};

}  // namespace

std::unique_ptr<FrameSink> make_frames_writer(const std::string& dir, std::string* why) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir)) {
        *why = "cannot create the folder " + dir + (ec ? ": " + ec.message() : "");
        return nullptr;
    }
    const std::string probe = dir + "/.write-test";
    FILE* file = std::fopen(probe.c_str(), "wb");
    if (!file) {
        *why = "cannot write into " + dir + ": " + std::strerror(errno);
        return nullptr;
    }
    std::fclose(file);
    std::filesystem::remove(probe, ec);
    return std::make_unique<FramesWriter>(dir);
}

}  // namespace vpc
