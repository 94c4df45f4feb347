// The picture on a graphics device: the 8-bit screen is expanded through the
// colour table into one streaming texture. That texture is scaled by whole
// numbers with nearest neighbour into a target texture at least as large as
// the picture area, which is then scaled linearly down into it.
//
// Presenting waits for the vertical blank where the driver offers it.
#include <algorithm>

#include "window_view.h"

namespace vpc {

namespace {

class DeviceView : public WindowView {
public:
    explicit DeviceView(SDL_Renderer* renderer) : renderer_(renderer) {
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0) {
            max_texture_w_ = info.max_texture_width;
            max_texture_h_ = info.max_texture_height;
        }
    }
    ~DeviceView() override {
        if (scaled_) SDL_DestroyTexture(scaled_);
        if (screen_texture_) SDL_DestroyTexture(screen_texture_);
        SDL_DestroyRenderer(renderer_);
    }
    DeviceView(const DeviceView&) = delete;
    DeviceView& operator=(const DeviceView&) = delete;

    void draw(const Picture* picture, bool changed, bool full) override;

private:
    void upload(const Picture& picture);

    SDL_Renderer* renderer_;
    SDL_Texture* screen_texture_ = nullptr;  // the screen in colour, its own size
    SDL_Texture* scaled_ = nullptr;          // the whole-number enlargement
    int screen_w_ = 0, screen_h_ = 0;
    int scaled_w_ = 0, scaled_h_ = 0;
    int max_texture_w_ = 4096, max_texture_h_ = 4096;
};

void DeviceView::upload(const Picture& picture) {
    if (!screen_texture_ || picture.width != screen_w_ || picture.height != screen_h_) {
        if (screen_texture_) SDL_DestroyTexture(screen_texture_);
        screen_w_ = screen_h_ = 0;
        screen_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                            picture.width, picture.height);
        if (!screen_texture_) return;
        SDL_SetTextureScaleMode(screen_texture_, SDL_ScaleModeNearest);
        screen_w_ = picture.width;
        screen_h_ = picture.height;
    }
    // Opaque ARGB.
    std::array<uint32_t, 256> colours;
    for (size_t i = 0; i < colours.size(); ++i) {
        colours[i] = 0xFF000000u | (*picture.colours)[i];
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(screen_texture_, nullptr, &pixels, &pitch) != 0) return;
    const uint8_t* src = picture.pixels;
    for (int y = 0; y < picture.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * pitch);
        for (int x = 0; x < picture.width; ++x) {
            row[x] = colours[src[x]];
        }
        src += picture.width;
    }
    SDL_UnlockTexture(screen_texture_);
}

void DeviceView::draw(const Picture* picture, bool changed, bool /*full: every draw is whole*/) {
    if (picture && changed) {
        upload(*picture);
    }
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (screen_texture_ && out_w > 0 && out_h > 0) {
        const SDL_Rect area = picture_area(out_w, out_h);
        // Whole-number factors that reach the area (or the screen's own size).
        const int fx = std::max(1, std::min((area.w + screen_w_ - 1) / screen_w_, max_texture_w_ / screen_w_));
        const int fy = std::max(1, std::min((area.h + screen_h_ - 1) / screen_h_, max_texture_h_ / screen_h_));
        const int sw = screen_w_ * fx;
        const int sh = screen_h_ * fy;
        if (sw == area.w && sh == area.h) {
            SDL_RenderCopy(renderer_, screen_texture_, nullptr, &area);
        } else {
            if (!scaled_ || sw != scaled_w_ || sh != scaled_h_) {
                if (scaled_) SDL_DestroyTexture(scaled_);
                scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, sw, sh);
                if (scaled_) SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
                scaled_w_ = sw;
                scaled_h_ = sh;
            }
            if (scaled_ && SDL_SetRenderTarget(renderer_, scaled_) == 0) {
                SDL_RenderCopy(renderer_, screen_texture_, nullptr, nullptr);
                SDL_SetRenderTarget(renderer_, nullptr);
                SDL_RenderCopy(renderer_, scaled_, nullptr, &area);
            } else {
                SDL_RenderCopy(renderer_, screen_texture_, nullptr, &area);
            }
        }
    }
    SDL_RenderPresent(renderer_);
}

}  // namespace

std::unique_ptr<WindowView> make_device_view(SDL_Window* window) {
    SDL_Renderer* renderer = SDL_CreateRenderer(
        window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer) {
        return nullptr;
    }
    return std::make_unique<DeviceView>(renderer);
}

}  // namespace vpc
