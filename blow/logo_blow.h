// The logo blow: the group logo taken apart into one particle per nonzero
// pixel. Every second particle vanishes at once; the others fly off, fall,
// bounce inside a box (damped by a bounce factor of their own, except at the
// top), roll along the floor and vanish when they stop.
//
// logoblow and the loader each keep their own particle table, logo row and
// box. A box is a type with the box's top and floor rows and the program's
// pixel path:
//   struct Box {
//       static constexpr int16_t top = ..., floor = ...;
//       static void put(int16_t x, int16_t y, int16_t color);
//   };
// The side walls are columns 7 and 311 in both programs.
#pragma once

#include <cstdint>

#include "arith.h"
#include "dos.h"

namespace blow {

constexpr int16_t logo_width = 142;
constexpr int16_t logo_height = 94;
constexpr int16_t logo_bytes = logo_width * logo_height;  // 13,348
constexpr int16_t logo_left = 89;                         // screen column of the logo's left edge
constexpr int16_t table_size = 5050;                      // particles a table holds

constexpr int16_t left_wall = 7;
constexpr int16_t right_wall = 311;

// The logo, row-major from the top row; 0 is no pixel, every other byte one
// of the twelve magenta shades of setupblow.
extern const uint8_t qorblow[13348];

// Writes the 76 fixed palette entries of the logo and the background.
void setupblow();

// Draws the logo opaquely, zero bytes included, column by column, with its
// top-left corner at (logo_left, top) of the frame at p.
void drawlogo(uint8_t* p, int16_t top);

// A store into an 8-bit velocity keeps the low 8 bits, in two's complement.
inline int8_t low8(int16_t value) {
    return static_cast<int8_t>(static_cast<uint8_t>(static_cast<uint16_t>(value) & 0xFFu));
}

// A damped reflection: the velocity times the stored single-precision factor,
// formed at extended precision, truncated toward zero, negated.
inline int8_t damped(int8_t v, float elastic) {
    const int16_t product = vpc::to_int16(static_cast<long double>(v) * static_cast<long double>(elastic));
    return low8(static_cast<int16_t>(-product));
}

// One logo particle. A plain record: the table starts zero-filled, so every
// particle is inactive (color 0) until init.
template <class Box>
struct object {
    int16_t y;
    int16_t x;
    int8_t dx;
    int8_t dy;
    uint8_t color;  // 0: inactive
    float elastic;  // bounce factor 0.00..0.99

    void init(int16_t xx, int16_t yy, int16_t coll, float elasticc);
    void update();
    void hide();
};

template <class Box>
void object<Box>::init(int16_t xx, int16_t yy, int16_t coll, float elasticc) {
    x = xx;
    y = yy;
    dx = low8(static_cast<int16_t>(dos::random(20) - 10));
    dy = low8(static_cast<int16_t>(dos::random(50) - 20));
    color = static_cast<uint8_t>(coll);
    elastic = elasticc;
}

template <class Box>
void object<Box>::hide() {
    Box::put(x, y, 0);
    color = 0;
}

template <class Box>
void object<Box>::update() {
    if (color == 0) return;
    Box::put(x, y, 0);
    x = vpc::wrap16(x + dx);
    y = vpc::wrap16(y + dy);
    // Each test sees what the ones before it left: a corner reflects both axes.
    if (x > right_wall) {
        dx = damped(dx, elastic);
        x = right_wall;
    }
    if (y > Box::floor) {
        dy = damped(dy, elastic);
        y = Box::floor;
    }
    if (x < left_wall && dx < 0) {
        dx = damped(dx, elastic);
        x = left_wall;
    }
    if (y < Box::top && dy < 0) {
        dy = low8(static_cast<int16_t>(-dy));  // no damping at the top
        y = Box::top;
    }
    Box::put(x, y, color);
    // Floor friction; a particle resting with no speed left vanishes.
    if (y == Box::floor && dy == 0 && dx > 0) dx = low8(static_cast<int16_t>(dx - 1));
    if (y == Box::floor && dy == 0 && dx < 0) dx = low8(static_cast<int16_t>(dx + 1));
    if (y == Box::floor && dy == 0 && dx == 0) hide();
    dy = low8(static_cast<int16_t>(dy + 1));  // gravity
}

// The blow set-up: one particle per nonzero logo byte, in row-major order, at
// that pixel's place on the screen (the logo's top row at top), in its colour
// and with the bounce factor random(100) / 100; then the even particles are
// hidden, erasing their logo pixel. total counts the particles made.
template <class Box>
void blowsetup(object<Box>* table, int16_t& total, int16_t top) {
    for (int16_t i = 0; i < logo_bytes; ++i) {
        if (qorblow[i] != 0) {
            const float test = static_cast<float>(static_cast<long double>(dos::random(100)) / 100.0L);
            table[total].init(static_cast<int16_t>(i % logo_width + logo_left),
                              static_cast<int16_t>(i / logo_width + top), qorblow[i], test);
            total = static_cast<int16_t>(total + 1);
        }
    }
    for (int16_t k = 0; k < total; ++k) {
        if (k % 2 == 0) table[k].hide();
    }
}

// The blow step: the odd particles move; the even ones are never updated.
template <class Box>
void blowstep(object<Box>* table, int16_t total) {
    for (int16_t k = 1; k < total; k = static_cast<int16_t>(k + 2)) {
        table[k].update();
    }
}

}  // namespace blow
