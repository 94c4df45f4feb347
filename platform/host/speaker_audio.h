// The speaker through the host's audio device (SDL2): the square wave of
// audio.h played by SDL's audio thread. Without a device the run is silent,
// said once.
#pragma once

#include <cstdint>
#include <memory>

#include "audio.h"

namespace vpc {

class SpeakerAudio {
public:
    SpeakerAudio() = default;
    ~SpeakerAudio() { close(); }
    SpeakerAudio(const SpeakerAudio&) = delete;
    SpeakerAudio& operator=(const SpeakerAudio&) = delete;

    // Opens the device (SDL's audio subsystem); false: none, the run is silent.
    bool open();
    void close();

    // The tone to play from now on, 0 for silence.
    void tone(uint16_t hz, int64_t now_ns);
    // Lets the device rest once a silence has lasted long enough for the
    // tone to have faded out.
    void rest_if_silent(int64_t now_ns);

private:
    uint32_t device_ = 0;                  // SDL_AudioDeviceID, 0: none
    bool paused_ = true;                   // while silent the device rests
    int64_t silent_since_ns_ = INT64_MAX;
    std::unique_ptr<SquareWave> wave_;
};

}  // namespace vpc
