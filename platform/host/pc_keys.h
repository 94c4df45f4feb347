// The keys of a US PC keyboard and the BIOS key words they give: one table
// for the window's key presses and for the key names of --keys.
//
// Each key is known by its USB HID usage (keyboard page), the number of its
// physical place; SDL's scan codes are these same numbers. A key word is the
// scan code in the high byte and the character in the low byte, 0 for keys
// without a character; a word of 0 means the BIOS stores nothing for that
// combination (Ctrl+1, for one).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vpc {

// The lock that swaps a key's plain and shifted words while it is on.
enum class KeyLock : uint8_t { none, caps, num };

struct PcKey {
    uint16_t usage;       // USB HID usage of the key's place
    const char* name;     // its --keys name, nullptr for keys without one
    KeyLock lock;
    uint16_t plain, shift, ctrl, alt;
};

struct KeyModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool caps_lock = false;
    bool num_lock = false;
};

std::span<const PcKey> pc_keys();
const PcKey* pc_key_by_usage(uint16_t usage);

// The word a key gives with these modifiers: Alt before Ctrl before Shift,
// the key's lock swapping plain and shifted.
uint16_t key_word(const PcKey& key, const KeyModifiers& mods);

// Key names of --keys and their BIOS key words: space, esc, enter, tab,
// backspace, a..z (A..Z shifted), 0..9, up, down, left, right, home, end,
// pgup, pgdn, ins, del, f1..f10.
std::optional<uint16_t> key_word_for(const std::string& name);

}  // namespace vpc
