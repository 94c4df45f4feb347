// The window's keys: SDL's scan codes find the PC keys of the same places.
#include <SDL.h>
#include <gtest/gtest.h>

#include "host/pc_keys.h"

// Looks up PC keys by SDL scan code and checks the 16-bit word each gives with no modifiers held,
// then checks that modifier and lock keys find nothing. The lookup takes a USB usage number, and
// SDL numbers its scan codes the same way, so a plain cast is the whole translation.
TEST(WindowKeys, SdlScanCodesFindTheKeysOfTheSamePlace) {
    // The high byte is the PC scan code and the low byte the character: A gives 0x1E with 0x61, a
    // small 'a'. Keys without a character, such as F1, have a low byte of 0. Keypad digits are
    // expected to act as navigation keys, so keypad 1 equals End, 0x4F00.
    const std::pair<SDL_Scancode, uint16_t> plain[] = {
        {SDL_SCANCODE_A, 0x1E61},         {SDL_SCANCODE_Q, 0x1071},        {SDL_SCANCODE_Z, 0x2C7A},
        {SDL_SCANCODE_M, 0x326D},         {SDL_SCANCODE_1, 0x0231},        {SDL_SCANCODE_0, 0x0B30},
        {SDL_SCANCODE_RETURN, 0x1C0D},    {SDL_SCANCODE_ESCAPE, 0x011B},   {SDL_SCANCODE_BACKSPACE, 0x0E08},
        {SDL_SCANCODE_TAB, 0x0F09},       {SDL_SCANCODE_SPACE, 0x3920},    {SDL_SCANCODE_MINUS, 0x0C2D},
        {SDL_SCANCODE_EQUALS, 0x0D3D},    {SDL_SCANCODE_BACKSLASH, 0x2B5C}, {SDL_SCANCODE_SEMICOLON, 0x273B},
        {SDL_SCANCODE_GRAVE, 0x2960},     {SDL_SCANCODE_SLASH, 0x352F},    {SDL_SCANCODE_F1, 0x3B00},
        {SDL_SCANCODE_F10, 0x4400},       {SDL_SCANCODE_F11, 0x8500},      {SDL_SCANCODE_F12, 0x8600},
        {SDL_SCANCODE_INSERT, 0x5200},    {SDL_SCANCODE_HOME, 0x4700},     {SDL_SCANCODE_PAGEUP, 0x4900},
        {SDL_SCANCODE_DELETE, 0x5300},    {SDL_SCANCODE_END, 0x4F00},      {SDL_SCANCODE_PAGEDOWN, 0x5100},
        {SDL_SCANCODE_RIGHT, 0x4D00},     {SDL_SCANCODE_LEFT, 0x4B00},     {SDL_SCANCODE_DOWN, 0x5000},
        {SDL_SCANCODE_UP, 0x4800},        {SDL_SCANCODE_KP_DIVIDE, 0x352F}, {SDL_SCANCODE_KP_MULTIPLY, 0x372A},
        {SDL_SCANCODE_KP_MINUS, 0x4A2D},  {SDL_SCANCODE_KP_PLUS, 0x4E2B},  {SDL_SCANCODE_KP_ENTER, 0x1C0D},
        {SDL_SCANCODE_KP_1, 0x4F00},      {SDL_SCANCODE_KP_9, 0x4900},     {SDL_SCANCODE_KP_0, 0x5200},
        {SDL_SCANCODE_KP_PERIOD, 0x5300},
    };
    for (const auto& [code, expected] : plain) {
        const vpc::PcKey* key = vpc::pc_key_by_usage(static_cast<uint16_t>(code));
        // Stops the test here, since the next line dereferences the key.
        ASSERT_NE(key, nullptr) << SDL_GetScancodeName(code);
        EXPECT_EQ(vpc::key_word(*key, {}), expected) << SDL_GetScancodeName(code);
    }
    // Modifier and lock keys are no keys of the table.
    for (const SDL_Scancode code : {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RALT,
                                    SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_NUMLOCKCLEAR}) {
        // A null result is the normal answer for such keys, so callers have to check for it.
        EXPECT_EQ(vpc::pc_key_by_usage(static_cast<uint16_t>(code)), nullptr) << SDL_GetScancodeName(code);
    }
}
