/*
 * Holds a constant table of keyboard keys, built at compile time by small helpers that pack scan
 * codes and characters into 16-bit words, and answers lookups in it. A key press takes two steps:
 * pc_key_by_usage finds the row, then key_word picks one of its four words from the modifiers. A
 * key name takes one step, as key_word_for searches the same rows and returns a word directly.
 * Nothing here changes after compilation, so calls may come in any order.
 */
#include "pc_keys.h"

namespace vpc {

namespace {

// The shift and the or are done in int, so the cast narrows the result back to 16 bits: kw(0x1E,
// 'a') is 0x1E61.
constexpr uint16_t kw(uint8_t scan, uint8_t ch) { return static_cast<uint16_t>(scan << 8 | ch); }

// A letter: lower case, upper case, control character, scan code alone.
constexpr PcKey letter(uint16_t usage, const char* name, uint8_t scan) {
    const auto c = static_cast<uint8_t>(name[0]);
    // The arithmetic holds only for a lower case ASCII name. For "a" with scan code 0x1E the words
    // are 0x1E61, 0x1E41 ('A'), 0x1E01 (Ctrl+A is 1) and 0x1E00.
    return {usage, name, KeyLock::caps, kw(scan, c), kw(scan, static_cast<uint8_t>(c - 32)),
            kw(scan, static_cast<uint8_t>(c - 'a' + 1)), kw(scan, 0)};
}

// A key without a character: its four scan codes.
constexpr PcKey scan_only(uint16_t usage, const char* name, uint8_t plain, uint8_t shift, uint8_t ctrl,
                          uint8_t alt) {
    // A low byte of 0 marks the missing character, so f1 gives 0x3B00, 0x5400, 0x5E00 and 0x6800.
    return {usage, name, KeyLock::none, kw(plain, 0), kw(shift, 0), kw(ctrl, 0), kw(alt, 0)};
}

// A key of the numeric keypad: digit with Num Lock, cursor movement without.
constexpr PcKey keypad(uint16_t usage, uint8_t scan, char digit, bool moves, uint8_t ctrl_scan) {
    // The digit sits in the shift column, so Num Lock or Shift alone selects it: keypad 7 has
    // 0x4700 plain and 0x4737 shifted. Keypad 5 moves nothing and has a plain word of 0. The typed
    // zero keeps the conditional a uint16_t; a bare 0 would make it int, which the braces refuse
    // to narrow. Without a name, the digits of --keys find the top row instead.
    return {usage, nullptr, KeyLock::num, moves ? kw(scan, 0) : uint16_t{0},
            kw(scan, static_cast<uint8_t>(digit)), kw(ctrl_scan, 0), 0};
}

// For keys whose columns follow no common pattern, the caller gives whole words. Tab, for one, has
// a character only in its plain word, and a bare 0 marks a combination without a word.
constexpr PcKey other(uint16_t usage, const char* name, uint16_t plain, uint16_t shift, uint16_t ctrl,
                      uint16_t alt) {
    return {usage, name, KeyLock::none, plain, shift, ctrl, alt};
}

// In the order of the USB usages.
constexpr PcKey table[] = {
    letter(0x04, "a", 0x1E), letter(0x05, "b", 0x30), letter(0x06, "c", 0x2E), letter(0x07, "d", 0x20),
    letter(0x08, "e", 0x12), letter(0x09, "f", 0x21), letter(0x0A, "g", 0x22), letter(0x0B, "h", 0x23),
    letter(0x0C, "i", 0x17), letter(0x0D, "j", 0x24), letter(0x0E, "k", 0x25), letter(0x0F, "l", 0x26),
    letter(0x10, "m", 0x32), letter(0x11, "n", 0x31), letter(0x12, "o", 0x18), letter(0x13, "p", 0x19),
    letter(0x14, "q", 0x10), letter(0x15, "r", 0x13), letter(0x16, "s", 0x1F), letter(0x17, "t", 0x14),
    letter(0x18, "u", 0x16), letter(0x19, "v", 0x2F), letter(0x1A, "w", 0x11), letter(0x1B, "x", 0x2D),
    letter(0x1C, "y", 0x15), letter(0x1D, "z", 0x2C),
    other(0x1E, "1", kw(0x02, '1'), kw(0x02, '!'), 0, kw(0x78, 0)),
    other(0x1F, "2", kw(0x03, '2'), kw(0x03, '@'), kw(0x03, 0), kw(0x79, 0)),
    other(0x20, "3", kw(0x04, '3'), kw(0x04, '#'), 0, kw(0x7A, 0)),
    other(0x21, "4", kw(0x05, '4'), kw(0x05, '$'), 0, kw(0x7B, 0)),
    other(0x22, "5", kw(0x06, '5'), kw(0x06, '%'), 0, kw(0x7C, 0)),
    other(0x23, "6", kw(0x07, '6'), kw(0x07, '^'), kw(0x07, 0x1E), kw(0x7D, 0)),
    other(0x24, "7", kw(0x08, '7'), kw(0x08, '&'), 0, kw(0x7E, 0)),
    other(0x25, "8", kw(0x09, '8'), kw(0x09, '*'), 0, kw(0x7F, 0)),
    other(0x26, "9", kw(0x0A, '9'), kw(0x0A, '('), 0, kw(0x80, 0)),
    other(0x27, "0", kw(0x0B, '0'), kw(0x0B, ')'), 0, kw(0x81, 0)),
    other(0x28, "enter", kw(0x1C, 0x0D), kw(0x1C, 0x0D), kw(0x1C, 0x0A), kw(0x1C, 0)),
    other(0x29, "esc", kw(0x01, 0x1B), kw(0x01, 0x1B), kw(0x01, 0x1B), kw(0x01, 0)),
    other(0x2A, "backspace", kw(0x0E, 0x08), kw(0x0E, 0x08), kw(0x0E, 0x7F), kw(0x0E, 0)),
    other(0x2B, "tab", kw(0x0F, 0x09), kw(0x0F, 0), kw(0x94, 0), kw(0xA5, 0)),
    other(0x2C, "space", kw(0x39, ' '), kw(0x39, ' '), kw(0x39, ' '), kw(0x39, ' ')),
    other(0x2D, nullptr, kw(0x0C, '-'), kw(0x0C, '_'), kw(0x0C, 0x1F), kw(0x82, 0)),
    other(0x2E, nullptr, kw(0x0D, '='), kw(0x0D, '+'), 0, kw(0x83, 0)),
    other(0x2F, nullptr, kw(0x1A, '['), kw(0x1A, '{'), kw(0x1A, 0x1B), kw(0x1A, 0)),
    other(0x30, nullptr, kw(0x1B, ']'), kw(0x1B, '}'), kw(0x1B, 0x1D), kw(0x1B, 0)),
    other(0x31, nullptr, kw(0x2B, '\\'), kw(0x2B, '|'), kw(0x2B, 0x1C), kw(0x2B, 0)),
    other(0x33, nullptr, kw(0x27, ';'), kw(0x27, ':'), 0, kw(0x27, 0)),
    other(0x34, nullptr, kw(0x28, '\''), kw(0x28, '"'), 0, kw(0x28, 0)),
    other(0x35, nullptr, kw(0x29, '`'), kw(0x29, '~'), 0, kw(0x29, 0)),
    other(0x36, nullptr, kw(0x33, ','), kw(0x33, '<'), 0, kw(0x33, 0)),
    other(0x37, nullptr, kw(0x34, '.'), kw(0x34, '>'), 0, kw(0x34, 0)),
    other(0x38, nullptr, kw(0x35, '/'), kw(0x35, '?'), 0, kw(0x35, 0)),
    scan_only(0x3A, "f1", 0x3B, 0x54, 0x5E, 0x68),
    scan_only(0x3B, "f2", 0x3C, 0x55, 0x5F, 0x69),
    scan_only(0x3C, "f3", 0x3D, 0x56, 0x60, 0x6A),
    scan_only(0x3D, "f4", 0x3E, 0x57, 0x61, 0x6B),
    scan_only(0x3E, "f5", 0x3F, 0x58, 0x62, 0x6C),
    scan_only(0x3F, "f6", 0x40, 0x59, 0x63, 0x6D),
    scan_only(0x40, "f7", 0x41, 0x5A, 0x64, 0x6E),
    scan_only(0x41, "f8", 0x42, 0x5B, 0x65, 0x6F),
    scan_only(0x42, "f9", 0x43, 0x5C, 0x66, 0x70),
    scan_only(0x43, "f10", 0x44, 0x5D, 0x67, 0x71),
    scan_only(0x44, nullptr, 0x85, 0x87, 0x89, 0x8B),  // F11
    scan_only(0x45, nullptr, 0x86, 0x88, 0x8A, 0x8C),  // F12
    // The grey cursor keys read as the keypad's through the standard BIOS call.
    scan_only(0x49, "ins", 0x52, 0x52, 0x92, 0xA2),
    scan_only(0x4A, "home", 0x47, 0x47, 0x77, 0x97),
    scan_only(0x4B, "pgup", 0x49, 0x49, 0x84, 0x99),
    scan_only(0x4C, "del", 0x53, 0x53, 0x93, 0xA3),
    scan_only(0x4D, "end", 0x4F, 0x4F, 0x75, 0x9F),
    scan_only(0x4E, "pgdn", 0x51, 0x51, 0x76, 0xA1),
    scan_only(0x4F, "right", 0x4D, 0x4D, 0x74, 0x9D),
    scan_only(0x50, "left", 0x4B, 0x4B, 0x73, 0x9B),
    scan_only(0x51, "down", 0x50, 0x50, 0x91, 0xA0),
    scan_only(0x52, "up", 0x48, 0x48, 0x8D, 0x98),
    other(0x54, nullptr, kw(0x35, '/'), kw(0x35, '/'), kw(0x95, 0), kw(0xA4, 0)),    // keypad /
    other(0x55, nullptr, kw(0x37, '*'), kw(0x37, '*'), kw(0x96, 0), kw(0x37, 0)),    // keypad *
    other(0x56, nullptr, kw(0x4A, '-'), kw(0x4A, '-'), kw(0x8E, 0), kw(0x4A, 0)),    // keypad -
    other(0x57, nullptr, kw(0x4E, '+'), kw(0x4E, '+'), kw(0x90, 0), kw(0x4E, 0)),    // keypad +
    other(0x58, nullptr, kw(0x1C, 0x0D), kw(0x1C, 0x0D), kw(0x1C, 0x0A), kw(0xA6, 0)),  // keypad Enter
    keypad(0x59, 0x4F, '1', true, 0x75),
    keypad(0x5A, 0x50, '2', true, 0x91),
    keypad(0x5B, 0x51, '3', true, 0x76),
    keypad(0x5C, 0x4B, '4', true, 0x73),
    keypad(0x5D, 0x4C, '5', false, 0x8F),
    keypad(0x5E, 0x4D, '6', true, 0x74),
    keypad(0x5F, 0x47, '7', true, 0x77),
    keypad(0x60, 0x48, '8', true, 0x8D),
    keypad(0x61, 0x49, '9', true, 0x84),
    keypad(0x62, 0x52, '0', true, 0x92),
    keypad(0x63, 0x53, '.', true, 0x93),
};

}  // namespace

// The rows have gaps (no 0x32 or 0x39, for example), so a usage can't be turned into an index by
// subtraction.
std::span<const PcKey> pc_keys() { return table; }

// The result points into the static table: it stays valid for the whole run and is not the
// caller's to free.
const PcKey* pc_key_by_usage(uint16_t usage) {
    for (const PcKey& key : table) {
        if (key.usage == usage) return &key;
    }
    // Keys without a row, such as Caps Lock (0x39), end here, so test the pointer before handing
    // the key to key_word.
    return nullptr;
}

uint16_t key_word(const PcKey& key, const KeyModifiers& mods) {
    // Alt and Ctrl return their column even when it is 0, without falling back to another word,
    // and the locks play no part in either.
    if (mods.alt) return key.alt;
    if (mods.ctrl) return key.ctrl;
    const bool locked = (key.lock == KeyLock::caps && mods.caps_lock) || (key.lock == KeyLock::num && mods.num_lock);
    // Shift and an active lock cancel each other. With Caps Lock on, the a key gives 0x1E41 ('A'),
    // and with Shift held too it gives 0x1E61 ('a') again.
    return mods.shift != locked ? key.shift : key.plain;
}

std::optional<uint16_t> key_word_for(const std::string& name) {
    // A single capital is the shifted letter.
    const bool capital = name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z';
    // The table holds letters in lower case only, so "A" is looked up as "a". Longer names are
    // compared as given, so "F1" does not match "f1".
    const std::string wanted = capital ? std::string(1, static_cast<char>(name[0] + 32)) : name;
    for (const PcKey& key : table) {
        // The null test must come first, as comparing a std::string with a null pointer is
        // undefined.
        if (key.name && wanted == key.name) {
            return capital ? key.shift : key.plain;
        }
    }
    // Keys that have a row but no name, such as F11 or the punctuation keys, end here too.
    return std::nullopt;
}

}  // namespace vpc
