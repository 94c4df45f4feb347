// PNG capture: an 8-bit palette PNG of the palette indices with the DAC as
// palette, each 6-bit component v as (v << 2) | (v >> 4).
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>

#include "capture.h"
#include "dos.h"
#include "nusk.h"
#include "testing.h"

#include <unistd.h>
#include <algorithm>

namespace {

struct Png {
    uint32_t width = 0, height = 0;
    int bit_depth = 0, colour_type = 0;
    std::vector<png_color> palette;
    std::vector<uint8_t> pixels;
};

Png read_png(const std::string& path) {
    Png out;
    FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr);
    if (!f) return out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        ADD_FAILURE() << "cannot decode " << path;
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return out;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    out.bit_depth = png_get_bit_depth(png, info);
    out.colour_type = png_get_color_type(png, info);
    png_colorp pal = nullptr;
    int n = 0;
    png_get_PLTE(png, info, &pal, &n);
    out.palette.assign(pal, pal + n);
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    for (uint32_t y = 0; y < out.height; ++y) png_read_row(png, &out.pixels[y * out.width], nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return out;
}

std::string temp_dir(const char* name) {
    const auto dir = std::filesystem::temp_directory_path() / (std::string("vpc-") + name + "-" +
                                                               std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

}  // namespace

TEST(Capture, SixBitToEightBitOverAllValues) {
    for (int v = 0; v < 64; ++v) {
        EXPECT_EQ(vpc::dac_to_8bit(static_cast<uint8_t>(v)), (v << 2) | (v >> 4));
    }
    EXPECT_EQ(vpc::dac_to_8bit(63), 255);
    EXPECT_EQ(vpc::dac_to_8bit(42), 170);
}

TEST(Capture, Mode13hPngHoldsIndicesAndTheDac) {
    vpc::Screen screen;
    screen.kind = vpc::ScreenKind::graphics13;
    screen.width = 320;
    screen.height = 200;
    screen.pixels.resize(64000);
    for (int i = 0; i < 64000; ++i) screen.pixels[i] = static_cast<uint8_t>(i % 251);
    for (int i = 0; i < 768; ++i) screen.palette[i] = static_cast<uint8_t>(i % 64);
    const std::string path = temp_dir("png") + "/f.png";
    std::string why;
    ASSERT_TRUE(vpc::write_png(path, screen, &why)) << why;
    const Png png = read_png(path);
    EXPECT_EQ(png.width, 320u);
    EXPECT_EQ(png.height, 200u);
    EXPECT_EQ(png.bit_depth, 8);
    EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(png.palette.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(png.palette[i].red, vpc::dac_to_8bit(screen.palette[i * 3]));
        EXPECT_EQ(png.palette[i].blue, vpc::dac_to_8bit(screen.palette[i * 3 + 2]));
    }
    EXPECT_EQ(png.pixels, screen.pixels);
}

TEST(Capture, UnwritablePlacesAreReported) {
    std::string why;
    vpc::Screen screen;
    screen.pixels.resize(640 * 400);
    EXPECT_FALSE(vpc::write_png("/nonexistent-dir/x.png", screen, &why));
    EXPECT_NE(why.find("/nonexistent-dir/x.png"), std::string::npos);
    EXPECT_EQ(vpc::make_frames_writer("/proc/no-such/frames", &why), nullptr);
    EXPECT_FALSE(why.empty());
}

TEST(Capture, FramesFolderGetsOneFilePerChangedRefreshInBothTextModes) {
    const std::string dir = temp_dir("frames");
    const auto result = vpc::testing::run(
        [] {
            dos::printf("text 25\n");
            dos::delay(50);
            nusk::hires();
            dos::printf("text 50\n");
            dos::delay(50);
            return 0;
        },
        {{"--frames", dir}});
    ASSERT_EQ(result.exit_code, 0) << result.error;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), result.frames.size());
    ASSERT_EQ(names.size(), 2u);
    char expected[16];
    std::snprintf(expected, sizeof expected, "%06llu.png",
                  static_cast<unsigned long long>(result.frames[1].refresh));
    EXPECT_EQ(names[1], expected);
    for (const auto& name : names) {
        const Png png = read_png(dir + "/" + name);
        EXPECT_EQ(png.width, 640u);
        EXPECT_EQ(png.height, 400u);
    }
    EXPECT_EQ(result.frames[0].screen.kind, vpc::ScreenKind::text80x25);
    EXPECT_EQ(result.frames[1].screen.kind, vpc::ScreenKind::text80x50);
}
