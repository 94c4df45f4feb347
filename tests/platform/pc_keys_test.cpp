// The PC key table: the words the BIOS stores for the keys of a US keyboard,
// reached by --keys' names and by the keys' USB usages (the window's scan
// codes). Expected words come from the keyboard's layout: the scan codes run
// along the rows of keys.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host/pc_keys.h"

using vpc::key_word;
using vpc::key_word_for;
using vpc::KeyModifiers;

namespace {

// Scan codes of the letter rows: q..p from 10h, a..l from 1Eh, z..m from 2Ch.
uint8_t letter_scan(char c) {
    for (const auto& [row, first] : {std::pair{"qwertyuiop", 0x10}, {"asdfghjkl", 0x1E}, {"zxcvbnm", 0x2C}}) {
        const std::string keys = row;
        if (const size_t at = keys.find(c); at != std::string::npos) return static_cast<uint8_t>(first + at);
    }
    return 0;
}

uint16_t word(uint8_t scan, uint8_t ch) { return static_cast<uint16_t>(scan << 8 | ch); }

const vpc::PcKey& key(uint16_t usage) {
    const vpc::PcKey* k = vpc::pc_key_by_usage(usage);
    if (!k) throw std::runtime_error("no key of usage " + std::to_string(usage));
    return *k;
}

}  // namespace

TEST(PcKeys, EveryLetterAndDigitNameGivesItsKeyWord) {
    for (char c = 'a'; c <= 'z'; ++c) {
        ASSERT_NE(letter_scan(c), 0) << c;
        EXPECT_EQ(key_word_for(std::string(1, c)), word(letter_scan(c), c)) << c;
        // A capital is the shifted letter: the same key, the capital's code.
        const char capital = static_cast<char>(c - 'a' + 'A');
        EXPECT_EQ(key_word_for(std::string(1, capital)), word(letter_scan(c), capital)) << capital;
    }
    // The top row: 1..9 from scan code 02h, then 0.
    for (char c = '1'; c <= '9'; ++c) {
        EXPECT_EQ(key_word_for(std::string(1, c)), word(static_cast<uint8_t>(0x02 + (c - '1')), c)) << c;
    }
    EXPECT_EQ(key_word_for("0"), word(0x0B, '0'));
}

TEST(PcKeys, NamedKeysGiveTheirWordsAndKeysWithoutACharacterGiveZero) {
    const std::pair<const char*, uint16_t> named[] = {
        {"space", 0x3920}, {"esc", 0x011B},  {"enter", 0x1C0D}, {"tab", 0x0F09}, {"backspace", 0x0E08},
        {"up", 0x4800},    {"down", 0x5000}, {"left", 0x4B00},  {"right", 0x4D00}, {"home", 0x4700},
        {"end", 0x4F00},   {"pgup", 0x4900}, {"pgdn", 0x5100},  {"ins", 0x5200},   {"del", 0x5300},
    };
    for (const auto& [name, expected] : named) {
        EXPECT_EQ(key_word_for(name), expected) << name;
    }
    // F1..F10: scan codes 3Bh..44h, no character.
    for (int n = 1; n <= 10; ++n) {
        std::string name = "f";
        name += std::to_string(n);
        EXPECT_EQ(key_word_for(name), word(static_cast<uint8_t>(0x3A + n), 0)) << name;
    }
    // Only these names: the rest of the keyboard has none, and names are
    // matched as written (--keys lowers the case of longer names itself).
    for (const char* unknown : {"", "f11", "f12", "kp5", "minus", "Esc", "aa", "-", "!"}) {
        EXPECT_FALSE(key_word_for(unknown)) << unknown;
    }
}

TEST(PcKeys, ModifiersAndLocksChooseTheWord) {
    // Keys by their USB usages: a 04h, 1 1Eh, 2 1Fh, F1 3Ah, keypad 5 5Dh,
    // keypad 7 5Fh, Tab 2Bh.
    struct Case {
        uint16_t usage;
        KeyModifiers mods;
        uint16_t expected;
    };
    const Case cases[] = {
        {0x04, {}, 0x1E61},                                  // a
        {0x04, {.shift = true}, 0x1E41},                     // A
        {0x04, {.caps_lock = true}, 0x1E41},                 // Caps Lock shifts letters
        {0x04, {.shift = true, .caps_lock = true}, 0x1E61},  // and Shift undoes it
        {0x04, {.ctrl = true}, 0x1E01},                      // Ctrl+A: control character 1
        {0x04, {.alt = true}, 0x1E00},                       // Alt+A: scan code alone
        {0x04, {.shift = true, .ctrl = true, .alt = true}, 0x1E00},  // Alt first
        {0x1E, {.shift = true}, 0x0221},                     // !
        {0x1E, {.caps_lock = true}, 0x0231},                 // Caps Lock leaves digits alone
        {0x1E, {.ctrl = true}, 0},                           // Ctrl+1: nothing stored
        {0x1E, {.alt = true}, 0x7800},
        {0x1F, {.ctrl = true}, 0x0300},                      // Ctrl+2: NUL
        {0x2B, {.shift = true}, 0x0F00},                     // Shift+Tab
        {0x3A, {.shift = true}, 0x5400},                     // Shift+F1
        {0x3A, {.ctrl = true}, 0x5E00},
        {0x3A, {.alt = true}, 0x6800},
        {0x5F, {}, 0x4700},                                  // keypad 7: Home without Num Lock
        {0x5F, {.num_lock = true}, 0x4737},                  // and 7 with it
        {0x5F, {.shift = true, .num_lock = true}, 0x4700},   // Shift undoes Num Lock
        {0x5F, {.shift = true}, 0x4737},
        {0x5F, {.caps_lock = true}, 0x4700},                 // Caps Lock does nothing here
        {0x5F, {.ctrl = true}, 0x7700},
        {0x5F, {.alt = true, .num_lock = true}, 0},
        {0x5D, {}, 0},                                       // keypad 5 moves nothing
        {0x5D, {.num_lock = true}, 0x4C35},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(key_word(key(c.usage), c.mods), c.expected)
            << "usage " << c.usage << " shift " << c.mods.shift << " ctrl " << c.mods.ctrl << " alt "
            << c.mods.alt << " caps " << c.mods.caps_lock << " num " << c.mods.num_lock;
    }
    EXPECT_EQ(vpc::pc_key_by_usage(0x39), nullptr);  // Caps Lock itself gives no word
}

TEST(PcKeys, EachUsageAndNameOnceAndEveryNamedKeyFoundByItsName) {
    std::set<uint16_t> usages;
    std::set<std::string> names;
    for (const vpc::PcKey& k : vpc::pc_keys()) {
        EXPECT_TRUE(usages.insert(k.usage).second) << "usage " << k.usage << " twice";
        EXPECT_EQ(vpc::pc_key_by_usage(k.usage), &k);
        if (k.name) {
            EXPECT_TRUE(names.insert(k.name).second) << k.name << " twice";
            EXPECT_EQ(key_word_for(k.name), k.plain) << k.name;
        }
    }
    EXPECT_EQ(names.size(), 26u + 10u + 15u + 10u);
}
