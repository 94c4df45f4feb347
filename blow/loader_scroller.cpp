#include "loader_scroller.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "arith.h"
#include "loader.h"

namespace loader {

int8_t* chartable;
uint8_t disp[8][4000];
int16_t lg;
int16_t blarg;
int32_t sins[8][70];
int32_t siny[8][70];
uint16_t precalc[9][320];
int32_t precal[200];

void rendertext(const char* text) {
    lg = static_cast<int16_t>(std::strlen(text));
    for (int16_t k = 0; k < lg; ++k) {
        const auto ch = static_cast<uint8_t>(text[k]);
        for (int16_t b = 0; b < 8; ++b) {
            for (int16_t r = 0; r < 8; ++r) {
                const auto bits = static_cast<uint8_t>(chartable[8 * ch + r]);
                disp[r][8 * k + b] = (bits >> (7 - b)) & 1u ? static_cast<uint8_t>(200 + r) : 0;
            }
        }
    }
    lg = static_cast<int16_t>(8 * lg);
}

namespace {

// trunc(factor * sin(argument)), the sine taken of the argument rounded to
// double, the product formed at extended precision.
int16_t sine_term(long double factor, long double argument) {
    return vpc::to_int16(factor * static_cast<long double>(std::sin(static_cast<double>(argument))));
}

// 320 * row + column in 16-bit arithmetic.
uint16_t offset16(int32_t row, int32_t column) {
    return static_cast<uint16_t>(static_cast<uint32_t>(320 * row + column) & 0xFFFFu);
}

// Layouts 1 and 2: ribbons of dots 5 columns apart, text row r shifted r
// columns right, bent by sins and twisted by siny.
void ribbon(long double bend, long double twist, long double twist_divisor) {
    for (int16_t r = 0; r < 8; ++r) {
        for (int16_t c = 0; c < 70; ++c) {
            const auto column = static_cast<long double>(c);
            sins[r][c] = sine_term(bend, column / 10.0L);
            siny[r][c] = sine_term(twist * r, column / twist_divisor);
            const auto row = static_cast<int16_t>(150 + r + sins[r][c] + siny[r][c]);
            precalc[r][c] = offset16(row, 5 * c + r);
        }
    }
}

}  // namespace

void makelayout(int16_t n) {
    switch (n) {
    case 1:
        ribbon(5.0L, 2.0L, 5.0L);
        break;
    case 2:
        ribbon(7.0L, 4.0L, 20.0L);
        break;
    case 3:
        // Double-spaced dots; each column jitters by the same j in all rows.
        for (int16_t r = 0; r < 8; ++r) {
            for (int16_t c = 0; c < 180; ++c) {
                const int16_t j = sine_term(5.0L, static_cast<long double>(c) * static_cast<long double>(3.05));
                precalc[r][c] = offset16(20 + 2 * r + j, 2 * c);
            }
        }
        break;
    case 4:
        // One dot per column; the rows spread apart toward both edges.
        for (int16_t r = 0; r < 8; ++r) {
            for (int16_t c = 0; c < 320; ++c) {
                const int16_t a = static_cast<int16_t>(180 * r - 540);
                const int16_t d = static_cast<int16_t>(170 - std::abs(c - 160));
                precalc[r][c] = offset16(96 + r + a / d, c);
            }
        }
        break;
    default:
        break;
    }
}

void dot(int16_t r, int16_t c) { p[precalc[r][c]] = disp[r][blarg + c]; }

void drawscroller(int16_t width) {
    for (int16_t r = 0; r < 8; ++r) {
        for (int16_t c = 0; c < width; ++c) {
            dot(r, c);
        }
    }
}

void advancescroll(int16_t width) {
    blarg = static_cast<int16_t>(blarg + 1);
    if (blarg + width > lg) blarg = 0;
}

}  // namespace loader
