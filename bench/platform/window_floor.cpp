// The floor of window playback: the least a window that shows a moving
// 320 x 200 picture at 70 frames a second must do. Each frame the picture
// moves; every row is expanded through the palette across the picture area
// (nearest neighbour) once, copied into each window row that shows it, and
// the whole surface goes to the window; then the process sleeps until the
// next frame. The benchmark table compares each program's steady animation
// with it at the same size.
//
//   window_floor [--scale N]      (default: the largest that fits the desktop)
//
// Runs until Ctrl-C or SIGTERM.
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "capture.h"
#include "machine.h"
#include "vga.h"

namespace {

volatile std::sig_atomic_t stop = 0;

void on_signal(int) { stop = 1; }

int64_t now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void sleep_until_ns(int64_t t) {
    timespec ts{static_cast<time_t>(t / 1'000'000'000), static_cast<long>(t % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
        if (stop) return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    int scale = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
            scale = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: window_floor [--scale N]\n");
            return 2;
        }
    }
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "window_floor: %s\n", SDL_GetError());
        return 1;
    }
    if (scale <= 0) {
        SDL_Rect usable{0, 0, 640, 480};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
        scale = std::max(1, std::min(usable.w / 320, (usable.h - 48) / 240));
    }
    SDL_Window* window = SDL_CreateWindow("window_floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          320 * scale, 240 * scale, 0);
    if (!window) {
        std::fprintf(stderr, "window_floor: %s\n", SDL_GetError());
        return 1;
    }
    std::array<uint32_t, 256> colours{};
    const auto palette = vpc::Vga::default_palette_13h();
    for (int i = 0; i < 256; ++i) {
        colours[i] = static_cast<uint32_t>(vpc::dac_to_8bit(palette[i * 3])) << 16 |
                     static_cast<uint32_t>(vpc::dac_to_8bit(palette[i * 3 + 1])) << 8 |
                     vpc::dac_to_8bit(palette[i * 3 + 2]);
    }
    std::vector<uint8_t> picture(320 * 200);
    std::vector<int> column;  // the source column of each picture column
    const int64_t start = now_ns();
    for (uint64_t frame = 1; !stop; ++frame) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) stop = 1;
        }
        // Diagonal bands that move by one pixel a frame: every row changes.
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                picture[static_cast<size_t>(y) * 320 + x] = static_cast<uint8_t>(32 + ((x + y + frame) / 8) % 24);
            }
        }
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (surface && surface->format->BytesPerPixel == 4) {
            const int w = surface->w;
            const int h = surface->h;
            const int area_w = std::min(w, h * 4 / 3);
            const int area_h = area_w * 3 / 4;
            if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
            auto* origin = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                       static_cast<size_t>((h - area_h) / 2) * surface->pitch) +
                           (w - area_w) / 2;
            if (column.size() != static_cast<size_t>(area_w)) {
                column.resize(static_cast<size_t>(area_w));
                for (int x = 0; x < area_w; ++x) column[x] = x * 320 / area_w;
            }
            int shown_row = -1;
            uint32_t* previous = nullptr;
            for (int y = 0; y < area_h; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(origin) +
                                                        static_cast<size_t>(y) * surface->pitch);
                const int sy = y * 200 / area_h;
                if (sy == shown_row) {
                    std::memcpy(row, previous, static_cast<size_t>(area_w) * 4);
                } else {
                    const uint8_t* src = &picture[static_cast<size_t>(sy) * 320];
                    for (int x = 0; x < area_w; ++x) row[x] = colours[src[column[x]]];
                    shown_row = sy;
                }
                previous = row;
            }
            if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
            SDL_UpdateWindowSurface(window);
        }
        sleep_until_ns(start + vpc::refresh_time_ns(frame));
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
