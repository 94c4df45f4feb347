#include "speaker_audio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace vpc {

namespace {

constexpr int64_t ns_per_ms = 1'000'000;
// Longer than the wave's fade-out.
constexpr int64_t rest_after_ns = 100 * ns_per_ms;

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

}  // namespace

bool SpeakerAudio::start(std::string* why) {
    quieten_alsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *why = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = [](void* wave, Uint8* stream, int len) {
        static_cast<SquareWave*>(wave)->render(reinterpret_cast<float*>(stream),
                                               len / static_cast<int>(sizeof(float)));
    };
    wave_ = std::make_unique<SquareWave>(want.freq);
    want.userdata = wave_.get();
    // SDL converts to whatever the device takes.
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        *why = SDL_GetError();
        stop();
        return false;
    }
    return true;
}

void SpeakerAudio::stop() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    wave_.reset();
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    silent_since_ns_ = INT64_MAX;
}

void SpeakerAudio::say_silent(const std::string& why) {
    if (!said_silent_) {
        said_silent_ = true;
        std::fprintf(stderr, "%s: no audio device (%s); running silently\n", program_invocation_short_name,
                     why.empty() ? "none found" : why.c_str());
    }
}

bool SpeakerAudio::open() {
    std::string why;
    available_ = start(&why);
    stop();
    if (!available_) {
        say_silent(why);
    }
    return available_;
}

void SpeakerAudio::close() {
    stop();
    available_ = false;
}

void SpeakerAudio::tone(uint16_t hz, int64_t now_ns) {
    if (!available_) {
        return;
    }
    if (hz != 0 && device_ == 0) {
        std::string why;
        if (!start(&why)) {
            // The device went away since the start.
            available_ = false;
            say_silent(why);
            return;
        }
        wave_->set_tone(hz);
        SDL_PauseAudioDevice(device_, 0);
    } else if (wave_) {
        wave_->set_tone(hz);
    }
    silent_since_ns_ = hz == 0 && device_ != 0 ? now_ns : INT64_MAX;
}

int64_t SpeakerAudio::rest_time_ns() const {
    return silent_since_ns_ == INT64_MAX ? INT64_MAX : silent_since_ns_ + rest_after_ns;
}

void SpeakerAudio::rest_if_silent(int64_t now_ns) {
    if (device_ != 0 && silent_since_ns_ != INT64_MAX && now_ns >= rest_time_ns()) {
        stop();
    }
}

}  // namespace vpc
