#include "logo_blow.h"

#include "nusk.h"

namespace blow {

namespace {

struct Entry {
    uint8_t index, red, green, blue;
};

// In the order they are written: the 64 colours of the background picture,
// then the twelve magenta shades of the logo.
constexpr Entry fixed_palette[76] = {
    // greys of the emblem
    {25, 28, 28, 28}, {28, 18, 18, 18}, {30, 11, 11, 11},
    // dark reds of the frame ramp
    {43, 28, 0, 0}, {44, 25, 0, 0}, {45, 22, 0, 0}, {46, 19, 0, 0}, {47, 16, 0, 0},
    // cyans
    {115, 31, 63, 62}, {116, 23, 63, 63}, {117, 16, 63, 63}, {118, 8, 63, 63},
    {120, 0, 57, 57}, {121, 0, 51, 51}, {122, 0, 45, 45}, {123, 0, 39, 39},
    {124, 0, 33, 33}, {125, 0, 28, 28}, {126, 0, 22, 22}, {127, 0, 16, 16},
    // white to red
    {136, 63, 54, 54}, {137, 63, 46, 46}, {138, 63, 39, 39}, {139, 63, 31, 31},
    {140, 63, 23, 23}, {141, 63, 16, 16}, {142, 63, 8, 8}, {143, 63, 0, 0},
    // reds (148 is brighter than 147, as the original palette has it)
    {144, 63, 0, 0}, {145, 59, 0, 0}, {146, 56, 0, 0}, {147, 44, 0, 0},
    {148, 50, 0, 0}, {149, 47, 0, 0}, {150, 44, 0, 0}, {151, 41, 0, 0},
    {152, 41, 0, 0}, {153, 38, 0, 0}, {154, 34, 0, 0}, {155, 31, 0, 0},
    {156, 28, 0, 0}, {157, 25, 0, 0}, {158, 22, 0, 0}, {159, 19, 0, 0},
    // violets
    {166, 45, 8, 63},
    {167, 42, 0, 63}, {168, 38, 0, 57}, {169, 32, 0, 51}, {170, 29, 0, 45},
    {171, 24, 0, 39}, {172, 20, 0, 33}, {173, 17, 0, 28}, {174, 13, 0, 22}, {175, 10, 0, 16},
    // dark cyans and greys of the emblem
    {225, 0, 25, 25}, {226, 0, 24, 24}, {227, 0, 0, 7},
    {233, 7, 7, 7}, {235, 23, 23, 23},
    {243, 18, 48, 48}, {245, 8, 44, 44}, {248, 0, 35, 35}, {250, 0, 31, 31}, {254, 0, 27, 27},
    // the logo's magentas
    {177, 63, 46, 63}, {178, 63, 39, 63}, {179, 63, 31, 63},
    {182, 63, 8, 63}, {183, 63, 0, 63},
    {184, 56, 0, 57}, {185, 50, 0, 51},
    {187, 39, 0, 39}, {188, 33, 0, 33}, {189, 27, 0, 28}, {190, 22, 0, 22}, {191, 16, 0, 16},
};

}  // namespace

void setupblow() {
    for (const Entry& e : fixed_palette) {
        nusk::setpalcol(e.index, e.red, e.green, e.blue);
    }
}

void drawlogo(uint8_t* p, int16_t top) {
    for (int16_t x = 0; x < logo_width; ++x) {
        for (int16_t y = 0; y < logo_height; ++y) {
            const auto offset = static_cast<uint16_t>(320u * static_cast<uint16_t>(y + top) +
                                                      static_cast<uint16_t>(x + logo_left));
            p[offset] = qorblow[logo_width * y + x];
        }
    }
}

}  // namespace blow
