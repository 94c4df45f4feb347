// The window host (SDL2).
//
// Picture: the 8-bit screen is expanded through a 256-entry colour table into
// one streaming texture. That texture is scaled by whole numbers with nearest
// neighbour into a target texture at least as large as the 4:3 picture area,
// which is then scaled linearly down into it: every pixel row and column
// comes out equally thick, with soft edges no wider than a screen pixel.
// The picture area is the largest 4:3 rectangle of the window, centred,
// black around it, in the drawable's real pixels (high-DPI aware).
//
// Presenting waits for the vertical blank where the driver offers it; no more
// than one picture goes out per display frame, so the program never waits
// on the display longer than that. Sleeps are real sleeps, woken by events.
//
// Without a graphics device (no /dev/dri, as under a virtual X server) a GL
// renderer would rasterise in software at many times the cost, so the host
// scales the picture itself into the window's surface: the same sharp
// scaling, computed as one pass of precomputed taps per column and row.
#include "window.h"

#include <SDL.h>
#include <dlfcn.h>
#include <errno.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "audio.h"
#include "capture.h"
#include "scaler.h"

namespace vpc {

namespace {

constexpr int64_t ns_per_ms = 1'000'000;

// ---- keys -------------------------------------------------------------

// BIOS key words of one key: plain, with Shift, with Ctrl, with Alt
// (0: the BIOS puts nothing in the buffer for that combination).
struct KeyWords {
    uint16_t plain, shift, ctrl, alt;
};

constexpr uint16_t kw(uint8_t scan, uint8_t ch) { return static_cast<uint16_t>(scan << 8 | ch); }

// A letter: lower case, upper case, control character, scan code alone.
constexpr KeyWords letter(uint8_t scan, char c) {
    return {kw(scan, static_cast<uint8_t>(c)), kw(scan, static_cast<uint8_t>(c - 32)),
            kw(scan, static_cast<uint8_t>(c - 'a' + 1)), kw(scan, 0)};
}

// A function key: the four scan codes of F1..F10, F11 and F12.
constexpr KeyWords fkey(uint8_t plain, uint8_t shift, uint8_t ctrl, uint8_t alt) {
    return {kw(plain, 0), kw(shift, 0), kw(ctrl, 0), kw(alt, 0)};
}

struct NumpadKey {
    SDL_Scancode code;
    uint16_t digit;    // Num Lock on
    uint16_t moving;   // Num Lock off (or Shift with it on)
    uint16_t ctrl;
};

// The keyboard as a US PC keyboard: SDL scan codes are physical positions,
// as the PC's are.
KeyWords key_words(SDL_Scancode code) {
    switch (code) {
        case SDL_SCANCODE_A: return letter(0x1E, 'a');
        case SDL_SCANCODE_B: return letter(0x30, 'b');
        case SDL_SCANCODE_C: return letter(0x2E, 'c');
        case SDL_SCANCODE_D: return letter(0x20, 'd');
        case SDL_SCANCODE_E: return letter(0x12, 'e');
        case SDL_SCANCODE_F: return letter(0x21, 'f');
        case SDL_SCANCODE_G: return letter(0x22, 'g');
        case SDL_SCANCODE_H: return letter(0x23, 'h');
        case SDL_SCANCODE_I: return letter(0x17, 'i');
        case SDL_SCANCODE_J: return letter(0x24, 'j');
        case SDL_SCANCODE_K: return letter(0x25, 'k');
        case SDL_SCANCODE_L: return letter(0x26, 'l');
        case SDL_SCANCODE_M: return letter(0x32, 'm');
        case SDL_SCANCODE_N: return letter(0x31, 'n');
        case SDL_SCANCODE_O: return letter(0x18, 'o');
        case SDL_SCANCODE_P: return letter(0x19, 'p');
        case SDL_SCANCODE_Q: return letter(0x10, 'q');
        case SDL_SCANCODE_R: return letter(0x13, 'r');
        case SDL_SCANCODE_S: return letter(0x1F, 's');
        case SDL_SCANCODE_T: return letter(0x14, 't');
        case SDL_SCANCODE_U: return letter(0x16, 'u');
        case SDL_SCANCODE_V: return letter(0x2F, 'v');
        case SDL_SCANCODE_W: return letter(0x11, 'w');
        case SDL_SCANCODE_X: return letter(0x2D, 'x');
        case SDL_SCANCODE_Y: return letter(0x15, 'y');
        case SDL_SCANCODE_Z: return letter(0x2C, 'z');
        case SDL_SCANCODE_1: return {kw(0x02, '1'), kw(0x02, '!'), 0, kw(0x78, 0)};
        case SDL_SCANCODE_2: return {kw(0x03, '2'), kw(0x03, '@'), kw(0x03, 0), kw(0x79, 0)};
        case SDL_SCANCODE_3: return {kw(0x04, '3'), kw(0x04, '#'), 0, kw(0x7A, 0)};
        case SDL_SCANCODE_4: return {kw(0x05, '4'), kw(0x05, '$'), 0, kw(0x7B, 0)};
        case SDL_SCANCODE_5: return {kw(0x06, '5'), kw(0x06, '%'), 0, kw(0x7C, 0)};
        case SDL_SCANCODE_6: return {kw(0x07, '6'), kw(0x07, '^'), kw(0x07, 0x1E), kw(0x7D, 0)};
        case SDL_SCANCODE_7: return {kw(0x08, '7'), kw(0x08, '&'), 0, kw(0x7E, 0)};
        case SDL_SCANCODE_8: return {kw(0x09, '8'), kw(0x09, '*'), 0, kw(0x7F, 0)};
        case SDL_SCANCODE_9: return {kw(0x0A, '9'), kw(0x0A, '('), 0, kw(0x80, 0)};
        case SDL_SCANCODE_0: return {kw(0x0B, '0'), kw(0x0B, ')'), 0, kw(0x81, 0)};
        case SDL_SCANCODE_MINUS: return {kw(0x0C, '-'), kw(0x0C, '_'), kw(0x0C, 0x1F), kw(0x82, 0)};
        case SDL_SCANCODE_EQUALS: return {kw(0x0D, '='), kw(0x0D, '+'), 0, kw(0x83, 0)};
        case SDL_SCANCODE_LEFTBRACKET: return {kw(0x1A, '['), kw(0x1A, '{'), kw(0x1A, 0x1B), kw(0x1A, 0)};
        case SDL_SCANCODE_RIGHTBRACKET: return {kw(0x1B, ']'), kw(0x1B, '}'), kw(0x1B, 0x1D), kw(0x1B, 0)};
        case SDL_SCANCODE_SEMICOLON: return {kw(0x27, ';'), kw(0x27, ':'), 0, kw(0x27, 0)};
        case SDL_SCANCODE_APOSTROPHE: return {kw(0x28, '\''), kw(0x28, '"'), 0, kw(0x28, 0)};
        case SDL_SCANCODE_GRAVE: return {kw(0x29, '`'), kw(0x29, '~'), 0, kw(0x29, 0)};
        case SDL_SCANCODE_BACKSLASH: return {kw(0x2B, '\\'), kw(0x2B, '|'), kw(0x2B, 0x1C), kw(0x2B, 0)};
        case SDL_SCANCODE_COMMA: return {kw(0x33, ','), kw(0x33, '<'), 0, kw(0x33, 0)};
        case SDL_SCANCODE_PERIOD: return {kw(0x34, '.'), kw(0x34, '>'), 0, kw(0x34, 0)};
        case SDL_SCANCODE_SLASH: return {kw(0x35, '/'), kw(0x35, '?'), 0, kw(0x35, 0)};
        case SDL_SCANCODE_ESCAPE: return {kw(0x01, 0x1B), kw(0x01, 0x1B), kw(0x01, 0x1B), kw(0x01, 0)};
        case SDL_SCANCODE_BACKSPACE: return {kw(0x0E, 0x08), kw(0x0E, 0x08), kw(0x0E, 0x7F), kw(0x0E, 0)};
        case SDL_SCANCODE_TAB: return {kw(0x0F, 0x09), kw(0x0F, 0), kw(0x94, 0), kw(0xA5, 0)};
        case SDL_SCANCODE_RETURN: return {kw(0x1C, 0x0D), kw(0x1C, 0x0D), kw(0x1C, 0x0A), kw(0x1C, 0)};
        case SDL_SCANCODE_SPACE: return {kw(0x39, ' '), kw(0x39, ' '), kw(0x39, ' '), kw(0x39, ' ')};
        case SDL_SCANCODE_F1: return fkey(0x3B, 0x54, 0x5E, 0x68);
        case SDL_SCANCODE_F2: return fkey(0x3C, 0x55, 0x5F, 0x69);
        case SDL_SCANCODE_F3: return fkey(0x3D, 0x56, 0x60, 0x6A);
        case SDL_SCANCODE_F4: return fkey(0x3E, 0x57, 0x61, 0x6B);
        case SDL_SCANCODE_F5: return fkey(0x3F, 0x58, 0x62, 0x6C);
        case SDL_SCANCODE_F6: return fkey(0x40, 0x59, 0x63, 0x6D);
        case SDL_SCANCODE_F7: return fkey(0x41, 0x5A, 0x64, 0x6E);
        case SDL_SCANCODE_F8: return fkey(0x42, 0x5B, 0x65, 0x6F);
        case SDL_SCANCODE_F9: return fkey(0x43, 0x5C, 0x66, 0x70);
        case SDL_SCANCODE_F10: return fkey(0x44, 0x5D, 0x67, 0x71);
        case SDL_SCANCODE_F11: return fkey(0x85, 0x87, 0x89, 0x8B);
        case SDL_SCANCODE_F12: return fkey(0x86, 0x88, 0x8A, 0x8C);
        // The grey cursor keys read as the keypad's through the standard BIOS call.
        case SDL_SCANCODE_HOME: return fkey(0x47, 0x47, 0x77, 0x97);
        case SDL_SCANCODE_UP: return fkey(0x48, 0x48, 0x8D, 0x98);
        case SDL_SCANCODE_PAGEUP: return fkey(0x49, 0x49, 0x84, 0x99);
        case SDL_SCANCODE_LEFT: return fkey(0x4B, 0x4B, 0x73, 0x9B);
        case SDL_SCANCODE_RIGHT: return fkey(0x4D, 0x4D, 0x74, 0x9D);
        case SDL_SCANCODE_END: return fkey(0x4F, 0x4F, 0x75, 0x9F);
        case SDL_SCANCODE_DOWN: return fkey(0x50, 0x50, 0x91, 0xA0);
        case SDL_SCANCODE_PAGEDOWN: return fkey(0x51, 0x51, 0x76, 0xA1);
        case SDL_SCANCODE_INSERT: return fkey(0x52, 0x52, 0x92, 0xA2);
        case SDL_SCANCODE_DELETE: return fkey(0x53, 0x53, 0x93, 0xA3);
        case SDL_SCANCODE_KP_MULTIPLY: return {kw(0x37, '*'), kw(0x37, '*'), kw(0x96, 0), kw(0x37, 0)};
        case SDL_SCANCODE_KP_MINUS: return {kw(0x4A, '-'), kw(0x4A, '-'), kw(0x8E, 0), kw(0x4A, 0)};
        case SDL_SCANCODE_KP_PLUS: return {kw(0x4E, '+'), kw(0x4E, '+'), kw(0x90, 0), kw(0x4E, 0)};
        case SDL_SCANCODE_KP_DIVIDE: return {kw(0x35, '/'), kw(0x35, '/'), kw(0x95, 0), kw(0xA4, 0)};
        case SDL_SCANCODE_KP_ENTER: return {kw(0x1C, 0x0D), kw(0x1C, 0x0D), kw(0x1C, 0x0A), kw(0xA6, 0)};
        default: return {0, 0, 0, 0};
    }
}

constexpr NumpadKey numpad[] = {
    {SDL_SCANCODE_KP_7, kw(0x47, '7'), kw(0x47, 0), kw(0x77, 0)},
    {SDL_SCANCODE_KP_8, kw(0x48, '8'), kw(0x48, 0), kw(0x8D, 0)},
    {SDL_SCANCODE_KP_9, kw(0x49, '9'), kw(0x49, 0), kw(0x84, 0)},
    {SDL_SCANCODE_KP_4, kw(0x4B, '4'), kw(0x4B, 0), kw(0x73, 0)},
    {SDL_SCANCODE_KP_5, kw(0x4C, '5'), 0, kw(0x8F, 0)},
    {SDL_SCANCODE_KP_6, kw(0x4D, '6'), kw(0x4D, 0), kw(0x74, 0)},
    {SDL_SCANCODE_KP_1, kw(0x4F, '1'), kw(0x4F, 0), kw(0x75, 0)},
    {SDL_SCANCODE_KP_2, kw(0x50, '2'), kw(0x50, 0), kw(0x91, 0)},
    {SDL_SCANCODE_KP_3, kw(0x51, '3'), kw(0x51, 0), kw(0x76, 0)},
    {SDL_SCANCODE_KP_0, kw(0x52, '0'), kw(0x52, 0), kw(0x92, 0)},
    {SDL_SCANCODE_KP_PERIOD, kw(0x53, '.'), kw(0x53, 0), kw(0x93, 0)},
};

// ---- the host -----------------------------------------------------------

class WindowHost : public Host {
public:
    explicit WindowHost(Machine& machine) : machine_(machine) {}
    ~WindowHost() override { close(); }

    bool open(const Settings& settings, std::string* why);

    bool real_time() const override { return true; }
    int64_t wall_now_ns() override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_)
            .count();
    }
    void sleep_until(int64_t t_ns) override;
    void poll_events() override;
    void present(uint64_t refresh, const Screen& screen, bool changed) override;
    void speaker(uint16_t hz) override {
        if (!wave_) {
            return;
        }
        wave_->set_tone(hz);
        if (hz != 0 && audio_paused_) {
            SDL_PauseAudioDevice(audio_, 0);
            audio_paused_ = false;
        }
        silent_since_ns_ = hz == 0 ? wall_now_ns() : INT64_MAX;
    }
    void finish() override { close(); }

private:
    void open_audio();
    void close();
    void handle(const SDL_Event& event);
    void key_down(const SDL_KeyboardEvent& key);
    struct Cursor {
        bool on = false;
        int x = 0, y = 0, lines = 0;
        uint8_t colour = 0;
        bool operator==(const Cursor&) const = default;
    };
    Cursor cursor_for(uint64_t refresh, const Screen& screen) const;
    void upload(const Screen& screen);
    void draw();
    void draw_software();
    void toggle_fullscreen();
    void save_screenshot();
    int64_t display_period_ns();

    Machine& machine_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    bool video_ = false;
    bool software_ = false;                  // our own scaler into the window surface
    SharpScaler scaler_;
    SDL_Surface* staging_ = nullptr;         // 32-bit, when the window's surface is not
    // What the surface holds, to draw only what changed.
    bool full_redraw_ = true;
    SDL_Surface* last_surface_ = nullptr;
    int last_surface_w_ = 0, last_surface_h_ = 0;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* screen_texture_ = nullptr;  // the screen in colour, its own size
    SDL_Texture* scaled_ = nullptr;          // the whole-number enlargement
    int screen_w_ = 0, screen_h_ = 0;
    int scaled_w_ = 0, scaled_h_ = 0;
    int max_texture_w_ = 4096, max_texture_h_ = 4096;
    std::array<uint32_t, 256> colours_{};
    Screen shown_;                           // the last picture, for screenshots
    std::vector<uint8_t> displayed_;         // the same with the text cursor
    Cursor cursor_;
    bool have_picture_ = false;
    bool draw_pending_ = false;
    int64_t last_draw_ns_ = INT64_MIN / 2;
    int64_t period_ns_ = 0;                  // the display's frame time, 0: unknown
    SDL_AudioDeviceID audio_ = 0;
    bool audio_paused_ = true;               // while silent the device rests
    int64_t silent_since_ns_ = INT64_MAX;
    std::unique_ptr<SquareWave> wave_;
};

bool WindowHost::open(const Settings& settings, std::string* why) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    const bool asked = chosen && *chosen;
    if (!asked && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::filesystem::exists("/dev/dri")) {
        *why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *why = SDL_GetError();
        return false;
    }
    video_ = true;
    // SDL falls back on drivers that show nothing; only take them when asked.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!asked && (driver == "offscreen" || driver == "dummy")) {
        *why = "no display found";
        return false;
    }

    int scale = settings.scale;
    if (scale <= 0) {
        // The largest multiple of 320 x 240 that fits the desktop, leaving
        // room for the window's frame.
        SDL_Rect usable{0, 0, 640, 480};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
            SDL_GetDisplayBounds(0, &usable);
        }
        scale = std::max(1, std::min(usable.w / 320, (usable.h - 48) / 240));
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    window_ = SDL_CreateWindow(program_invocation_short_name, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               320 * scale, 240 * scale, flags);
    if (!window_) {
        *why = SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 320, 240);
    software_ = !std::filesystem::exists("/dev/dri");
    if (software_) {
        // The window surface itself, not a texture behind it: SDL would
        // otherwise load a GL driver just to find out it is not accelerated.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (!software_) {
        renderer_ = SDL_CreateRenderer(
            window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
        if (!renderer_) {
            software_ = true;
        }
    }
    if (renderer_) {
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0) {
            max_texture_w_ = info.max_texture_width;
            max_texture_h_ = info.max_texture_height;
        }
    } else if (!SDL_GetWindowSurface(window_)) {
        *why = SDL_GetError();
        return false;
    }
    if (settings.fullscreen) {
        SDL_ShowCursor(SDL_DISABLE);
    }
    SDL_StopTextInput();
    period_ns_ = display_period_ns();
    draw_pending_ = true;
    draw();
    open_audio();
    start_ = std::chrono::steady_clock::now();
    return true;
}

// ALSA reports a missing sound card in many lines of its own; the host says
// it once. The library SDL loads is the same one, so a quiet error handler
// set here holds for SDL's use of it too.
void alsa_says_nothing(const char*, int, const char*, int, const char*, ...) {}

void quieten_alsa() {
    using SetHandler = int (*)(decltype(&alsa_says_nothing));
    static void* alsa = dlopen("libasound.so.2", RTLD_LAZY);
    if (!alsa) return;
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
        set(&alsa_says_nothing);
    }
}

void WindowHost::open_audio() {
    std::string why;
    quieten_alsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
    } else {
        SDL_AudioSpec want{};
        want.freq = 48000;
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        want.samples = 512;
        want.callback = [](void* self, Uint8* stream, int len) {
            static_cast<SquareWave*>(self)->render(reinterpret_cast<float*>(stream),
                                                   len / static_cast<int>(sizeof(float)));
        };
        wave_ = std::make_unique<SquareWave>(want.freq);
        want.userdata = wave_.get();
        // SDL converts to whatever the device takes.
        SDL_AudioSpec have{};
        const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device == 0) {
            why = SDL_GetError();
            wave_.reset();
        } else {
            audio_ = device;
            return;
        }
    }
    std::fprintf(stderr, "%s: no audio device (%s); running silently\n", program_invocation_short_name,
                 why.empty() ? "none found" : why.c_str());
}

void WindowHost::close() {
    if (audio_ != 0) {
        SDL_CloseAudioDevice(audio_);
        audio_ = 0;
    }
    wave_.reset();
    if (scaled_) SDL_DestroyTexture(scaled_);
    if (screen_texture_) SDL_DestroyTexture(screen_texture_);
    if (staging_) SDL_FreeSurface(staging_);
    staging_ = nullptr;
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    scaled_ = screen_texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    if (video_) {
        SDL_Quit();
        video_ = false;
    }
}

int64_t WindowHost::display_period_ns() {
    SDL_DisplayMode mode;
    const int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    if (SDL_GetCurrentDisplayMode(std::max(display, 0), &mode) != 0 || mode.refresh_rate <= 0) {
        return 0;
    }
    return ns_per_second / mode.refresh_rate;
}

void WindowHost::sleep_until(int64_t t_ns) {
    for (;;) {
        int64_t now = wall_now_ns();
        // A picture held back to keep to one per display frame goes out
        // when its time comes.
        if (draw_pending_ && now >= last_draw_ns_ + period_ns_ - ns_per_ms) {
            draw();
            now = wall_now_ns();
        }
        if (now >= t_ns) {
            return;
        }
        int64_t wake = t_ns;
        if (draw_pending_) {
            wake = std::min(wake, last_draw_ns_ + period_ns_ - ns_per_ms);
        }
        const int64_t left = wake - now;
        if (left > 2 * ns_per_ms) {
            // Sleep in the event queue: an event ends the sleep at once.
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, static_cast<int>((left - ns_per_ms) / ns_per_ms))) {
                handle(event);
            }
        } else if (left > 0) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(left);
            const int64_t abs_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                       until.time_since_epoch()).count();
            timespec ts{static_cast<time_t>(abs_ns / ns_per_second), static_cast<long>(abs_ns % ns_per_second)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
            }
        }
    }
}

void WindowHost::poll_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        handle(event);
    }
    // Once the tone has faded out the device can rest until the next one.
    if (!audio_paused_ && silent_since_ns_ != INT64_MAX && wall_now_ns() - silent_since_ns_ > 100 * ns_per_ms) {
        SDL_PauseAudioDevice(audio_, 1);
        audio_paused_ = true;
    }
}

void WindowHost::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            machine_.request_close(0);
            break;
        case SDL_KEYDOWN:
            key_down(event.key);
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_RESTORED:
                    draw_pending_ = true;
                    full_redraw_ = true;
                    break;
                case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                    period_ns_ = display_period_ns();
                    draw_pending_ = true;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Keys held when the focus went are released: no modifier
                    // stays down, and the system's key repeat stops.
                    SDL_SetModState(KMOD_NONE);
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
}

void WindowHost::key_down(const SDL_KeyboardEvent& key) {
    const SDL_Scancode code = key.keysym.scancode;
    const Uint16 mod = key.keysym.mod;
    const bool alt = (mod & KMOD_ALT) != 0;
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    const bool shift = (mod & KMOD_SHIFT) != 0;
    if (alt && (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER)) {
        if (!key.repeat) toggle_fullscreen();
        return;
    }
    if (ctrl && code == SDL_SCANCODE_F5) {
        if (!key.repeat) save_screenshot();
        return;
    }
    uint16_t word = 0;
    bool numpad_key = false;
    for (const auto& k : numpad) {
        if (k.code == code) {
            numpad_key = true;
            const bool digits = ((mod & KMOD_NUM) != 0) != shift;
            word = alt ? 0 : ctrl ? k.ctrl : digits ? k.digit : k.moving;
        }
    }
    if (!numpad_key) {
        const KeyWords w = key_words(code);
        if (alt) {
            word = w.alt;
        } else if (ctrl) {
            word = w.ctrl;
        } else {
            bool upper = shift;
            // Caps Lock shifts the letters only.
            if ((mod & KMOD_CAPS) && code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) upper = !upper;
            word = upper ? w.shift : w.plain;
        }
    }
    if (word != 0) {
        machine_.press_key(word);
    }
}

void WindowHost::toggle_fullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
    draw_pending_ = true;
    full_redraw_ = true;
}

void WindowHost::save_screenshot() {
    if (!have_picture_) {
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories("capture", ec);
    char name[64];
    std::string path;
    for (int n = 0;; ++n) {
        std::snprintf(name, sizeof name, n == 0 ? "%06llu" : "%06llu-%d",
                      static_cast<unsigned long long>(machine_.refresh_count()), n);
        path = std::string("capture/") + program_invocation_short_name + "-" + name + ".png";
        if (!std::filesystem::exists(path, ec)) break;
    }
    std::string why;
    if (write_png(path, shown_, &why)) {
        std::fprintf(stderr, "%s: screenshot %s\n", program_invocation_short_name, path.c_str());
    } else {
        std::fprintf(stderr, "%s: no screenshot: %s\n", program_invocation_short_name, why.c_str());
    }
}

WindowHost::Cursor WindowHost::cursor_for(uint64_t refresh, const Screen& screen) const {
    // The text cursor as the VGA shows it: at the BIOS cursor position, in the
    // cell's foreground colour, over the lines of the cursor shape, blinking
    // eight refreshes on and eight off; hidden by bit 5 of its start line.
    Cursor c;
    if (screen.kind == ScreenKind::graphics13 || ((refresh / 8) & 1) != 0) {
        return c;
    }
    const Memory& memory = machine_.memory;
    const int column = memory.read8(0x450);
    const int row = memory.read8(0x451);
    const uint8_t start_line = memory.read8(0x461);
    const uint8_t end_line = memory.read8(0x460);
    const int rows = screen.kind == ScreenKind::text80x50 ? 50 : 25;
    const int cell_h = 400 / rows;
    if ((start_line & 0x20) != 0 || column >= 80 || row >= rows) {
        return c;
    }
    int first = start_line & 0x1F;
    int last = end_line & 0x1F;
    if (cell_h == 16 && last < 8) {
        // Cursor emulation: an 8-line shape on the 16-line cell.
        first = first * 2 + 1;
        last = last * 2;
    }
    last = std::min(last, cell_h - 1);
    const size_t cell = (static_cast<size_t>(row) * 80 + column) * 2 + 1;
    if (first > last || cell >= screen.text.size()) {
        return c;
    }
    c.on = true;
    c.x = column * 8;
    c.y = row * cell_h + first;
    c.lines = last - first + 1;
    c.colour = Vga::text_colour_dac[screen.text[cell] & 15];
    return c;
}

void WindowHost::present(uint64_t refresh, const Screen& screen, bool changed) {
    const Cursor cursor = cursor_for(refresh, screen);
    if (changed || !have_picture_ || !(cursor == cursor_)) {
        cursor_ = cursor;
        upload(screen);
        draw_pending_ = true;
    }
    if (draw_pending_ && wall_now_ns() >= last_draw_ns_ + period_ns_ - ns_per_ms) {
        draw();
    }
}

void WindowHost::upload(const Screen& screen) {
    if (screen.pixels.size() < static_cast<size_t>(screen.width) * screen.height || screen.width == 0) {
        return;
    }
    // What the window shows: the screen with the text cursor on it (captures
    // and screenshots keep the screen as it is).
    displayed_ = screen.pixels;
    if (cursor_.on) {
        for (int line = 0; line < cursor_.lines; ++line) {
            uint8_t* row = &displayed_[static_cast<size_t>(cursor_.y + line) * screen.width + cursor_.x];
            std::fill(row, row + 8, cursor_.colour);
        }
    }
    // The DAC as 32-bit colours: 0x00RRGGBB for our scaler, opaque ARGB for
    // the texture.
    const uint32_t alpha = software_ ? 0u : 0xFF000000u;
    for (int i = 0; i < 256; ++i) {
        colours_[i] = alpha | static_cast<uint32_t>(dac_to_8bit(screen.palette[i * 3])) << 16 |
                      static_cast<uint32_t>(dac_to_8bit(screen.palette[i * 3 + 1])) << 8 |
                      dac_to_8bit(screen.palette[i * 3 + 2]);
    }
    if (software_) {
        screen_w_ = screen.width;
        screen_h_ = screen.height;
        shown_ = screen;
        have_picture_ = true;
        return;
    }
    if (!screen_texture_ || screen.width != screen_w_ || screen.height != screen_h_) {
        if (screen_texture_) SDL_DestroyTexture(screen_texture_);
        screen_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                            screen.width, screen.height);
        if (!screen_texture_) return;
        SDL_SetTextureScaleMode(screen_texture_, SDL_ScaleModeNearest);
        screen_w_ = screen.width;
        screen_h_ = screen.height;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(screen_texture_, nullptr, &pixels, &pitch) != 0) return;
    const uint8_t* src = displayed_.data();
    for (int y = 0; y < screen.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * pitch);
        for (int x = 0; x < screen.width; ++x) {
            row[x] = colours_[src[x]];
        }
        src += screen.width;
    }
    SDL_UnlockTexture(screen_texture_);
    shown_ = screen;
    have_picture_ = true;
}

namespace {

// The 4:3 picture area of a drawable: the largest such rectangle, centred.
SDL_Rect picture_area(int out_w, int out_h) {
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

}  // namespace

void WindowHost::draw_software() {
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
    const bool full = full_redraw_ || !direct || window_surface != last_surface_ ||
                      target->w != last_surface_w_ || target->h != last_surface_h_;
    full_redraw_ = false;
    last_surface_ = window_surface;
    last_surface_w_ = target->w;
    last_surface_h_ = target->h;
    if (full || !have_picture_) {
        // Black bars around the picture area (the whole target without a picture).
        const SDL_Rect bars[4] = {{0, 0, target->w, area.y},
                                  {0, area.y + area.h, target->w, target->h - area.y - area.h},
                                  {0, area.y, area.x, area.h},
                                  {area.x + area.w, area.y, target->w - area.x - area.w, area.h}};
        if (!have_picture_) {
            SDL_FillRect(target, nullptr, 0);
        } else {
            for (const SDL_Rect& bar : bars) {
                if (bar.w > 0 && bar.h > 0) SDL_FillRect(target, &bar, 0);
            }
        }
    }
    SharpScaler::Band band;
    if (have_picture_ && screen_w_ > 0 && screen_h_ > 0) {
        if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
        auto* origin = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target->pixels) +
                                                   static_cast<size_t>(area.y) * target->pitch) + area.x;
        band = scaler_.draw(displayed_.data(), screen_w_, screen_h_, colours_, origin,
                            static_cast<size_t>(target->pitch), area.w, area.h, full);
        if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    }
    if (target != window_surface) {
        SDL_BlitSurface(target, nullptr, window_surface, nullptr);
    }
    if (full || !have_picture_) {
        SDL_UpdateWindowSurface(window_);
    } else if (!band.empty()) {
        // Show only the band of rows drawn again.
        const SDL_Rect shown{area.x, area.y + band.top, area.w, band.bottom - band.top + 1};
        SDL_UpdateWindowSurfaceRects(window_, &shown, 1);
    }
}

void WindowHost::draw() {
    draw_pending_ = false;
    last_draw_ns_ = wall_now_ns();
    if (software_) {
        draw_software();
        return;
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

std::unique_ptr<Host> make_window_host(Machine& machine, const Settings& settings, std::string* why) {
    auto host = std::make_unique<WindowHost>(machine);
    if (!host->open(settings, why)) {
        return nullptr;
    }
    return host;
}

}  // namespace vpc
