// The speaker through the host's audio device (SDL2): the square wave of
// audio.h played by SDL's audio thread. The device is open only while a tone
// plays and for a short time after it, so no audio thread runs while the
// speaker is silent. Without a device the run is silent, said once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio.h"

namespace vpc {

class SpeakerAudio {
public:
    SpeakerAudio() = default;
    ~SpeakerAudio() { close(); }
    SpeakerAudio(const SpeakerAudio&) = delete;
    SpeakerAudio& operator=(const SpeakerAudio&) = delete;

    // Finds out whether there is a device (opening it once and closing it
    // again); false: none, the run is silent.
    bool open();
    void close();

    // The tone to play from now on, 0 for silence; a tone opens the device.
    void tone(uint16_t hz, int64_t now_ns);
    // Closes the device once a silence has lasted long enough for the tone
    // to have faded out.
    void rest_if_silent(int64_t now_ns);
    // When rest_if_silent will close the device; INT64_MAX: not at all.
    int64_t rest_time_ns() const;

private:
    // Opens the audio subsystem and the device; false with *why set when
    // there is none.
    bool start(std::string* why);
    void stop();
    void say_silent(const std::string& why);

    bool available_ = false;               // open() found a device
    bool said_silent_ = false;
    uint32_t device_ = 0;                  // SDL_AudioDeviceID, 0: closed
    int64_t silent_since_ns_ = INT64_MAX;
    std::unique_ptr<SquareWave> wave_;
};

}  // namespace vpc
