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

bool SpeakerAudio::open() {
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
        want.callback = [](void* wave, Uint8* stream, int len) {
            static_cast<SquareWave*>(wave)->render(reinterpret_cast<float*>(stream),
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
            device_ = device;
            return true;
        }
    }
    std::fprintf(stderr, "%s: no audio device (%s); running silently\n", program_invocation_short_name,
                 why.empty() ? "none found" : why.c_str());
    return false;
}

void SpeakerAudio::close() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    wave_.reset();
    paused_ = true;
    silent_since_ns_ = INT64_MAX;
}

void SpeakerAudio::tone(uint16_t hz, int64_t now_ns) {
    if (!wave_) {
        return;
    }
    wave_->set_tone(hz);
    if (hz != 0 && paused_) {
        SDL_PauseAudioDevice(device_, 0);
        paused_ = false;
    }
    silent_since_ns_ = hz == 0 ? now_ns : INT64_MAX;
}

void SpeakerAudio::rest_if_silent(int64_t now_ns) {
    if (!paused_ && silent_since_ns_ != INT64_MAX && now_ns - silent_since_ns_ > rest_after_ns) {
        SDL_PauseAudioDevice(device_, 1);
        paused_ = true;
    }
}

}  // namespace vpc
