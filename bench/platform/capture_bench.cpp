// Cost per frame of capture: a --frames PNG and a --record GIF frame, for a
// mode 13h picture that changes every frame (the demos' usual case) and an
// 80 x 25 text screen.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "capture.h"
#include "host/gif.h"
#include "vga.h"

namespace {

// A moving plasma-like picture: every pixel changes from one frame to the next.
vpc::Screen moving_picture(int frame) {
    vpc::Screen s;
    s.kind = vpc::ScreenKind::graphics13;
    s.width = 320;
    s.height = 200;
    s.pixels.resize(64000);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            // The sum is formed as int and the cast keeps its low 8 bits, so values past 255 wrap.
            // At x = 16, y = 0, frame = 1 it is 4 + 0 + 5 = 9, and 9 ^ 1 stores 8.
            s.pixels[y * 320 + x] = static_cast<uint8_t>((x * x / 64 + y * 3 + frame * 5) ^ (y + frame));
        }
    }
    s.palette = vpc::Vga::default_palette_13h();
    return s;
}

vpc::Screen text_picture(int frame) {
    vpc::Screen s;
    s.kind = vpc::ScreenKind::text80x25;
    s.width = 640;
    s.height = 400;
    s.pixels.assign(640 * 400, 0);
    // The fixed seed gives the same cells on every call, so two text frames differ only by the
    // marker pixel set at the end.
    std::mt19937 random(1);
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            const uint8_t colour = static_cast<uint8_t>(random() % 2 ? 7 : 0);
            for (int line = 3; line < 13; ++line) {
                for (int b = 1; b < 7; b += 2) s.pixels[(row * 16 + line) * 640 + col * 8 + b] = colour;
            }
        }
    }
    // The marker moves down one line per frame and wraps after 400: frame 3 sets pixel 3 * 640 + 5
    // = 1925.
    s.pixels[(frame % 400) * 640 + 5] = 15;
    s.palette = vpc::Vga::default_palette_text();
    return s;
}

std::string scratch(const char* name) {
    // The process id keeps two runs at the same time from writing to one file.
    return (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(getpid()))).string();
}

void BM_PngFrame(benchmark::State& state) {
    const auto frame = state.range(0) ? text_picture(0) : moving_picture(0);
    const std::string path = scratch("bench_png") + ".png";
    std::string why;
    for (auto _ : state) {
        if (!vpc::write_png(path, frame, &why)) state.SkipWithError(why.c_str());
    }
    std::filesystem::remove(path);
    state.SetLabel(state.range(0) ? "text 640x400" : "13h 320x200");
}
BENCHMARK(BM_PngFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One GIF frame: two display refreshes of a new picture each.
void BM_GifFrame(benchmark::State& state) {
    const bool text = state.range(0) != 0;
    std::vector<vpc::Screen> frames;
    // The pictures are built before the timed loop, so drawing them is not measured.
    for (int i = 0; i < 16; ++i) frames.push_back(text ? text_picture(i) : moving_picture(i));
    const std::string path = scratch("bench_gif") + ".gif";
    std::string why;
    auto sink = vpc::make_gif_recorder(path, &why);
    if (!sink) {
        state.SkipWithError(why.c_str());
        return;
    }
    uint64_t refresh = 0;
    for (auto _ : state) {
        // refresh grows by 2 per iteration, so refresh 34 picks picture 17 % 16 = 1.
        const auto& s = frames[refresh / 2 % frames.size()];
        sink->on_refresh(refresh, s, true);
        sink->on_refresh(refresh + 1, s, false);
        refresh += 2;
    }
    sink->finish(refresh);
    // The size is taken after finish and before the file is removed; whatever the file holds
    // besides frames is spread over the iterations.
    state.counters["bytes/frame"] =
        static_cast<double>(std::filesystem::file_size(path)) / static_cast<double>(state.iterations());
    std::filesystem::remove(path);
    state.SetLabel(text ? "text 640x400" : "13h 320x200, all pixels change");
}
BENCHMARK(BM_GifFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
