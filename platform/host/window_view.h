// How the window's picture reaches the screen: on a graphics device through
// an SDL renderer (device_view.cpp), or scaled by the host itself into the
// window's surface (surface_view.cpp). Both show the picture in the largest
// 4:3 rectangle of the window, centred, black around it, in the drawable's
// real pixels (high-DPI aware), with sharp scaling: every pixel row and
// column equally thick, edges soft by no more than a screen pixel.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>

namespace vpc {

// What the window shows: width x height DAC indices and the DAC as
// 0x00RRGGBB colours; changed_rows flags the rows whose pixels changed since
// the picture drawn last (nullptr: all of them). A change of colours shows in
// the colours themselves.
struct Picture {
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    const std::array<uint32_t, 256>* colours = nullptr;
    const uint8_t* changed_rows = nullptr;
};

class WindowView {
public:
    virtual ~WindowView() = default;
    // Draws picture (nullptr: none yet, a black window) and shows it.
    // changed: the picture is not the one drawn last; full: the window's
    // contents were lost (exposed, resized, full screen toggled).
    virtual void draw(const Picture* picture, bool changed, bool full) = 0;
};

// An accelerated renderer with vertical sync, or nullptr when the window has
// none.
std::unique_ptr<WindowView> make_device_view(SDL_Window* window);
// The window's own surface, or nullptr when SDL cannot give one.
std::unique_ptr<WindowView> make_surface_view(SDL_Window* window);

// The 4:3 picture area of a drawable: the largest such rectangle, centred.
inline SDL_Rect picture_area(int out_w, int out_h) {
    SDL_Rect area;
    if (static_cast<int64_t>(out_w) * 3 > static_cast<int64_t>(out_h) * 4) {
        area.h = out_h;
        area.w = static_cast<int>(static_cast<int64_t>(out_h) * 4 / 3);
    } else {
        area.w = out_w;
        area.h = static_cast<int>(static_cast<int64_t>(out_w) * 3 / 4);
    }
    area.x = (out_w - area.w) / 2;
    area.y = (out_h - area.h) / 2;
    return area;
}

}  // namespace vpc
