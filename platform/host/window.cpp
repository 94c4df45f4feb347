// The window host (SDL2): the window and its event loop. It opens the window,
// serves SDL's events (keys through the PC key table, closing, resizing,
// Alt+Enter, Ctrl+F5), sleeps in the event queue, and hands each picture to
// the view that draws it (window_view.h) and each tone to the speaker's
// audio (speaker_audio.h). Of the machine it sees only what present hands
// it, the picture and the text cursor; it gives the machine keys and the
// request to close.
//
// No more than one picture goes out per display frame, so the program never
// waits on the display longer than that, and pictures are drawn while the
// program waits (delay, retrace, pacing), so that drawing does not lengthen
// its steps. Sleeps are real sleeps, woken by events.
#include "window.h"

#include <SDL.h>
#include <errno.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "capture.h"
#include "pc_keys.h"
#include "speaker_audio.h"
#include "window_view.h"

namespace vpc {

namespace {

constexpr int64_t ns_per_ms = 1'000'000;
// A picture held back for the program's next wait goes out without one
// after this long.
constexpr int64_t draw_overdue_ns = 4 * ns_per_ms;

// SDL's scan codes are the USB usages the key table is written in.
static_assert(SDL_SCANCODE_A == 0x04 && SDL_SCANCODE_RETURN == 0x28 && SDL_SCANCODE_F1 == 0x3A &&
              SDL_SCANCODE_INSERT == 0x49 && SDL_SCANCODE_KP_PERIOD == 0x63);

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
    void sleep_until(int64_t t_ns) override { sleep(t_ns, false); }
    void sleep_until_event(int64_t t_ns) override { sleep(t_ns, true); }
    void poll_events() override;
    void present(uint64_t refresh, const Screen& screen, bool changed,
                 const std::vector<uint8_t>& changed_rows) override;
    void speaker(uint16_t hz) override { audio_.tone(hz, wall_now_ns()); }
    void finish() override { close(); }

private:
    // Sleeps until t (or the first event, if asked), drawing a held-back
    // picture and letting the audio device rest when their times come.
    void sleep(int64_t t_ns, bool until_event);
    bool draw_due(int64_t now_ns) const { return draw_pending_ && now_ns >= last_draw_ns_ + period_ns_ - ns_per_ms; }
    void close();
    void handle(const SDL_Event& event);
    void key_down(const SDL_KeyboardEvent& key);
    void upload(const Screen& screen, const std::vector<uint8_t>& changed_rows);
    void draw();
    void toggle_fullscreen();
    void save_screenshot();
    int64_t display_period_ns();

    Machine& machine_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    bool video_ = false;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<WindowView> view_;
    SpeakerAudio audio_;
    std::array<uint32_t, 256> colours_{};    // the DAC as 0x00RRGGBB
    Screen shown_;                           // the last picture, for screenshots
    std::vector<uint8_t> displayed_;         // the same with the text cursor
    TextCursor cursor_;                      // the cursor in displayed_
    std::vector<uint8_t> changed_rows_;      // rows of displayed_ changed since the last draw
    uint64_t refresh_ = 0;                   // of the last present, to name screenshots
    bool have_picture_ = false;
    bool picture_changed_ = false;           // since the last draw
    bool full_redraw_ = true;                // the window's contents were lost
    bool draw_pending_ = false;
    int64_t pending_since_ns_ = 0;           // when the held-back picture came
    int64_t last_draw_ns_ = INT64_MIN / 2;
    int64_t period_ns_ = 0;                  // the display's frame time, 0: unknown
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
    if (!std::filesystem::exists("/dev/dri")) {
        // The window surface itself, not a texture behind it: SDL would
        // otherwise load a GL driver just to find out it is not accelerated.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    } else {
        view_ = make_device_view(window_);
    }
    if (!view_) {
        view_ = make_surface_view(window_);
        if (!view_) {
            *why = SDL_GetError();
            return false;
        }
    }
    if (settings.fullscreen) {
        SDL_ShowCursor(SDL_DISABLE);
    }
    SDL_StopTextInput();
    period_ns_ = display_period_ns();
    draw_pending_ = true;
    draw();
    audio_.open();
    start_ = std::chrono::steady_clock::now();
    return true;
}

void WindowHost::close() {
    audio_.close();
    view_.reset();
    if (window_) SDL_DestroyWindow(window_);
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

void WindowHost::sleep(int64_t t_ns, bool until_event) {
    for (;;) {
        int64_t now = wall_now_ns();
        // A picture held back to keep to one per display frame, or to the
        // program's next wait, goes out when its time comes.
        if (draw_due(now)) {
            draw();
            now = wall_now_ns();
        }
        audio_.rest_if_silent(now);
        if (now >= t_ns) {
            return;
        }
        int64_t wake = std::min(t_ns, audio_.rest_time_ns());
        if (draw_pending_) {
            wake = std::min(wake, last_draw_ns_ + period_ns_ - ns_per_ms);
        }
        const int64_t left = wake - now;
        if (left > 2 * ns_per_ms) {
            // Sleep in the event queue: an event ends the sleep at once.
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, static_cast<int>((left - ns_per_ms) / ns_per_ms))) {
                handle(event);
                if (until_event) {
                    return;
                }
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
    const int64_t now = wall_now_ns();
    // A picture is drawn in the program's next wait, so that drawing does not
    // lengthen its steps; one that has waited long (an unpaced program, a
    // long step) goes out here.
    if (draw_due(now) && now - pending_since_ns_ >= draw_overdue_ns) {
        draw();
    }
    // Once the tone has faded out the device can rest until the next one.
    audio_.rest_if_silent(now);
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
    KeyModifiers mods;
    mods.shift = (mod & KMOD_SHIFT) != 0;
    mods.ctrl = (mod & KMOD_CTRL) != 0;
    mods.alt = (mod & KMOD_ALT) != 0;
    mods.caps_lock = (mod & KMOD_CAPS) != 0;
    mods.num_lock = (mod & KMOD_NUM) != 0;
    if (mods.alt && (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER)) {
        if (!key.repeat) toggle_fullscreen();
        return;
    }
    if (mods.ctrl && code == SDL_SCANCODE_F5) {
        if (!key.repeat) save_screenshot();
        return;
    }
    // The keyboard as a US PC keyboard: SDL scan codes are physical places,
    // as the PC's are.
    const PcKey* pc_key = pc_key_by_usage(static_cast<uint16_t>(code));
    const uint16_t word = pc_key ? key_word(*pc_key, mods) : 0;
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
                      static_cast<unsigned long long>(refresh_), n);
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

void WindowHost::present(uint64_t refresh, const Screen& screen, bool changed,
                         const std::vector<uint8_t>& changed_rows) {
    refresh_ = refresh;
    if (changed || !have_picture_ || screen.cursor != cursor_) {
        upload(screen, changed_rows);
        if (!draw_pending_) {
            draw_pending_ = true;
            pending_since_ns_ = wall_now_ns();
        }
    }
}

void WindowHost::upload(const Screen& screen, const std::vector<uint8_t>& changed_rows) {
    const size_t count = static_cast<size_t>(screen.width) * screen.height;
    if (screen.pixels.size() < count || screen.width == 0) {
        return;
    }
    // What the window shows: the screen with the text cursor on it (captures
    // and screenshots keep the screen as it is, in shown_). Only the changed
    // rows and those of the cursor, where it was and where it is, are taken
    // again; the colours only when the palette changed.
    auto fits = [&](const TextCursor& c) {
        return c.shown && c.x + 8 <= screen.width && c.y + c.lines <= screen.height;
    };
    const bool new_colours = !have_picture_ || shown_.palette != screen.palette;
    if (!have_picture_ || displayed_.size() != count || shown_.kind != screen.kind ||
        shown_.width != screen.width || shown_.pixels.size() != count || changed_rows.size() != screen.height) {
        shown_ = screen;
        displayed_ = screen.pixels;
        changed_rows_.assign(screen.height, 1);
    } else {
        shown_.palette = screen.palette;
        shown_.text = screen.text;
        shown_.cursor = screen.cursor;
        changed_rows_.resize(screen.height, 0);
        auto take = [&](int y, bool changed) {
            const size_t at = static_cast<size_t>(y) * screen.width;
            if (changed) std::copy_n(&screen.pixels[at], screen.width, &shown_.pixels[at]);
            std::copy_n(&screen.pixels[at], screen.width, &displayed_[at]);
            changed_rows_[y] = 1;
        };
        for (int y = 0; y < screen.height; ++y) {
            if (changed_rows[y]) take(y, true);
        }
        if (fits(cursor_)) {
            for (int line = 0; line < cursor_.lines; ++line) take(cursor_.y + line, false);
        }
    }
    cursor_ = screen.cursor;
    if (fits(cursor_)) {
        for (int line = 0; line < cursor_.lines; ++line) {
            uint8_t* row = &displayed_[static_cast<size_t>(cursor_.y + line) * screen.width + cursor_.x];
            std::fill(row, row + 8, cursor_.colour);
            changed_rows_[cursor_.y + line] = 1;
        }
    }
    if (new_colours) {
        for (int i = 0; i < 256; ++i) {
            colours_[i] = static_cast<uint32_t>(dac_to_8bit(screen.palette[i * 3])) << 16 |
                          static_cast<uint32_t>(dac_to_8bit(screen.palette[i * 3 + 1])) << 8 |
                          dac_to_8bit(screen.palette[i * 3 + 2]);
        }
    }
    have_picture_ = true;
    picture_changed_ = true;
}

void WindowHost::draw() {
    draw_pending_ = false;
    last_draw_ns_ = wall_now_ns();
    const Picture picture{displayed_.data(), shown_.width, shown_.height, &colours_, changed_rows_.data()};
    view_->draw(have_picture_ ? &picture : nullptr, picture_changed_, full_redraw_);
    picture_changed_ = false;
    full_redraw_ = false;
    std::fill(changed_rows_.begin(), changed_rows_.end(), 0);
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
