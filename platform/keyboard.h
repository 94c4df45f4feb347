// The BIOS keyboard buffer in the BIOS data area, as the keyboard interrupt
// fills it: head word at 41Ah, tail word at 41Ch (offsets from 400h), sixteen
// key words from 41Eh to 43Dh. Head equal to tail: empty; one slot always
// stays free, so the buffer holds 15 keys and a further key is dropped.
// A key word is the scan code in the high byte and the character in the low
// byte (0 for keys without one, such as arrows and function keys).
#pragma once

#include <cstdint>
#include <optional>

#include "memory.h"

namespace vpc {

class Keyboard {
public:
    explicit Keyboard(Memory& memory) : memory_(memory) {}
    void reset();

    bool push(uint16_t key_word);        // false: the buffer was full, key dropped
    std::optional<uint16_t> pop();
    std::optional<uint16_t> peek() const;
    bool empty() const;
    int count() const;

    // getch's second byte of a key without a character.
    std::optional<uint8_t> pending_scan;

private:
    Memory& memory_;
};

}  // namespace vpc
