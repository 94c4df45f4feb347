// The refresh at which a fade-in ended, from a --frames folder: a fade
// changes only the palette, and the first change of pixels after it (the logo
// of the blow) follows its last step. Prints the refresh number of the last
// mode 13h frame before the first change of pixels that follows a change of
// the palette alone.
//
//   fade_end DIR
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Frame {
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> palette;  // r, g, b
};

// Reads a 320 x 200 palette PNG from file into *frame (no pixels for any
// other picture); false when it cannot be decoded.
bool decode(FILE* file, Frame* frame) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    if (png_get_image_width(png, info) == 320 && png_get_image_height(png, info) == 200 &&
        png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8) {
        frame->pixels.resize(320 * 200);
        for (int y = 0; y < 200; ++y) png_read_row(png, &frame->pixels[y * 320], nullptr);
        png_colorp colours = nullptr;
        int count = 0;
        if (png_get_PLTE(png, info, &colours, &count) != 0) {
            for (int i = 0; i < count; ++i) {
                frame->palette.insert(frame->palette.end(), {colours[i].red, colours[i].green, colours[i].blue});
            }
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

Frame read_frame(const std::string& path) {
    Frame frame;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        if (!decode(file, &frame)) frame = Frame{};
        std::fclose(file);
    }
    return frame;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fade_end DIR\n");
        return 2;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        if (entry.path().extension() == ".png") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    Frame previous;
    std::string previous_refresh;
    bool fading = false;
    for (const auto& file : files) {
        Frame frame = read_frame(file.string());
        if (frame.pixels.empty()) continue;
        if (!previous.pixels.empty()) {
            if (frame.pixels != previous.pixels) {
                if (fading) {
                    std::printf("%d\n", std::atoi(previous_refresh.c_str()));
                    return 0;
                }
            } else if (frame.palette != previous.palette) {
                fading = true;
            }
        }
        previous = std::move(frame);
        previous_refresh = file.stem().string();
    }
    std::fprintf(stderr, "fade_end: no change of pixels after a fade in %s\n", argv[1]);
    return 1;
}
