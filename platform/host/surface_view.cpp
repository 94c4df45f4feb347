// The picture drawn into the window's surface. Without a graphics device (no
// /dev/dri, as under a virtual X server) a GL renderer would rasterise in
// software at many times the cost, so the host scales the picture itself:
// the same sharp scaling, computed by SharpScaler as one pass of precomputed
// taps per column and row, and only the rows that changed (as the picture
// says) are drawn and shown again.
#include "scaler.h"
#include "window_view.h"

namespace vpc {

namespace {

class SurfaceView : public WindowView {
public:
    explicit SurfaceView(SDL_Window* window) : window_(window) {}
    ~SurfaceView() override {
        if (staging_) SDL_FreeSurface(staging_);
    }
    SurfaceView(const SurfaceView&) = delete;
    SurfaceView& operator=(const SurfaceView&) = delete;

    void draw(const Picture* picture, bool changed, bool full) override;

private:
    SDL_Window* window_;
    SharpScaler scaler_;
    SDL_Surface* staging_ = nullptr;  // 32-bit, when the window's surface is not
    // What the surface holds, to draw only what changed.
    SDL_Surface* last_surface_ = nullptr;
    int last_surface_w_ = 0, last_surface_h_ = 0;
};

void SurfaceView::draw(const Picture* picture, bool /*changed: the scaler tells*/, bool full_redraw) {
    SDL_Surface* window_surface = SDL_GetWindowSurface(window_);
    if (!window_surface || window_surface->w <= 0 || window_surface->h <= 0) {
        return;
    }
    // Write 0x00RRGGBB pixels straight into the window surface when it has
    // that layout, else into a staging surface that SDL converts.
    const SDL_PixelFormat* f = window_surface->format;
    const bool direct = f->BytesPerPixel == 4 && f->Rmask == 0xFF0000u && f->Gmask == 0x00FF00u &&
                        f->Bmask == 0x0000FFu;
    SDL_Surface* target = window_surface;
    if (!direct) {
        if (!staging_ || staging_->w != window_surface->w || staging_->h != window_surface->h) {
            if (staging_) SDL_FreeSurface(staging_);
            staging_ = SDL_CreateRGBSurfaceWithFormat(0, window_surface->w, window_surface->h, 32,
                                                      SDL_PIXELFORMAT_RGB888);
            if (!staging_) return;
        }
        target = staging_;
    }
    const SDL_Rect area = picture_area(target->w, target->h);
    // Everything again when the surface or its size is new; else the scaler
    // draws only what changed.
    const bool full = full_redraw || !direct || window_surface != last_surface_ ||
                      target->w != last_surface_w_ || target->h != last_surface_h_;
    last_surface_ = window_surface;
    last_surface_w_ = target->w;
    last_surface_h_ = target->h;
    const bool have_picture = picture && picture->width > 0 && picture->height > 0;
    if (full || !have_picture) {
        // Black bars around the picture area (the whole target without a picture).
        const SDL_Rect bars[4] = {{0, 0, target->w, area.y},
                                  {0, area.y + area.h, target->w, target->h - area.y - area.h},
                                  {0, area.y, area.x, area.h},
                                  {area.x + area.w, area.y, target->w - area.x - area.w, area.h}};
        if (!have_picture) {
            SDL_FillRect(target, nullptr, 0);
        } else {
            for (const SDL_Rect& bar : bars) {
                if (bar.w > 0 && bar.h > 0) SDL_FillRect(target, &bar, 0);
            }
        }
    }
    SharpScaler::Band band;
    if (have_picture) {
        if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
        auto* origin = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target->pixels) +
                                                   static_cast<size_t>(area.y) * target->pitch) + area.x;
        band = scaler_.draw_rows(picture->pixels, picture->width, picture->height, *picture->colours, origin,
                                 static_cast<size_t>(target->pitch), area.w, area.h,
                                 full ? nullptr : picture->changed_rows);
        if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    }
    if (target != window_surface) {
        SDL_BlitSurface(target, nullptr, window_surface, nullptr);
    }
    if (full || !have_picture) {
        SDL_UpdateWindowSurface(window_);
    } else if (!band.empty()) {
        // Show only the band of rows drawn again.
        const SDL_Rect shown{area.x, area.y + band.top, area.w, band.bottom - band.top + 1};
        SDL_UpdateWindowSurfaceRects(window_, &shown, 1);
    }
}

}  // namespace

std::unique_ptr<WindowView> make_surface_view(SDL_Window* window) {
    if (!SDL_GetWindowSurface(window)) {
        return nullptr;
    }
    return std::make_unique<SurfaceView>(window);
}

}  // namespace vpc
