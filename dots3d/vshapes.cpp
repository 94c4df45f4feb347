// The shape generators of morphdots.
#include "vshapes.h"

#include <cmath>

#include "arith.h"
#include "dos.h"
#include "engine.h"
#include "shapes.h"

namespace morphdots {

namespace {

using dots3d::pi;
using dots3d::twopi;

// The grid has 61 * 31 = 1,891 cells. Both plane generators walk it column by column, so target k
// belongs to the same cell as position k.
constexpr int16_t columns = 61;
constexpr int16_t rows = 31;

// The block lettering of the plane, as the viewer sees it: the first line is
// row 23, the last row 9; the first character is column 15. A '#' cell is
// drawn in the letter colour.
constexpr int16_t letterleft = 15;
constexpr int16_t lettertop = 23;
constexpr int16_t letterrows = 15;
// Each string has 31 characters, covering columns 15 to 45. Dots and spaces alike leave the
// background colour; only '#' is tested.
constexpr const char* lettering[letterrows] = {
    ".#######.  .#######.  ########.",
    "#########  #########  #########",
    "#########  #########  #########",
    "###...###  ###...###  ###...###",
    "###...###  ###...###  ###...###",
    "###...###  ###...###  ###...###",
    "###...###  ###...###  #########",
    "###...###  ###...###  ########.",
    "###.#.###  ###...###  #######..",
    "###.###.#  ###...###  ###.###..",
    "###..###.  ###...###  ###..###.",
    "###...###  ###...###  ###...###",
    "#########  #########  ###...###",
    "########## #########  ###...###",
    ".#######.# .#######.  ###...###",
};

// The table holds the address of pointnum, so each append advances the program's own counter.
dots3d::pointtable<pointrec> table() {
    return {p, &pointnum, maxpoints};
}

}  // namespace

// Two passes: the first sets every position and background colour, the second recolours the letter
// cells. Records are written from 0 whatever pointnum holds.
void makeqorplane() {
    int16_t k = 0;
    for (int16_t i = 0; i < columns; i++) {
        for (int16_t j = 0; j < rows; j++) {
            // Spacing is 2: x runs from -61 to 59 and z from -31 to 29, while the colour climbs
            // from 2 in the bottom row to 62 at the top.
            p[k].x = static_cast<float>(2 * i - 61);
            p[k].y = 0;
            p[k].z = static_cast<float>(2 * j - 31);
            p[k].color = static_cast<uint8_t>(2 * j + 2);
            // Rows 6 and 26 lie outside the letter rows 9 to 23, so the second pass cannot
            // overwrite these lines.
            if (i >= 15 && i <= 45 && (j == 6 || j == 26)) {
                p[k].color = 104;  // the frame lines below and above the letters
            }
            k++;
        }
    }
    for (int16_t r = 0; r < letterrows; r++) {
        const int16_t j = static_cast<int16_t>(lettertop - r);
        for (int16_t c = 0; lettering[r][c] != '\0'; c++) {
            if (lettering[r][c] == '#') {
                const int16_t i = static_cast<int16_t>(letterleft + c);
                // The letter ramp runs against the background, from 86 in row 23 to 114 in row 9.
                // For r = 0, c = 1 the cell is (16, 23), record 31 * 16 + 23 = 519, colour 86.
                p[rows * i + j].color = static_cast<uint8_t>(132 - 2 * j);
            }
        }
    }
}

void makeqorsphere() {
    const float rho = 18.0f;
    // The longitude steps stand for the grid's columns and the psi steps for its rows, from the
    // bottom up. Angles are rounded to single after each step, and that rounding decides whether a
    // last pass runs near the bound; changing types or constants can change the 61 by 31 count.
    for (float thet = 4.7123890f; thet > -pi / 2; thet = static_cast<float>(static_cast<long double>(thet) - pi / 30)) {
        for (float psi = 3.1415927f; psi > 0; psi = static_cast<float>(static_cast<long double>(psi) - pi / 30)) {
            if (pointnum >= maxpoints) {
                dos::cout << "Fatal Error... too many points!";
                dos::exit(99);
            }
            const long double ring = static_cast<long double>(rho) * std::sin(static_cast<double>(psi));
            // Only the target fields are written, so the plane's positions and colours in the same
            // records survive until the morph.
            p[pointnum].tx = static_cast<float>(ring * std::cos(static_cast<double>(thet)));
            p[pointnum].ty = static_cast<float>(ring * std::sin(static_cast<double>(thet)));
            p[pointnum].tz = static_cast<float>(static_cast<long double>(rho) * std::cos(static_cast<double>(psi)));
            pointnum++;
        }
    }
}

void makeqorplane2() {
    int16_t k = 0;
    for (int16_t i = 0; i < columns; i++) {
        for (int16_t j = 0; j < rows; j++) {
            // Targets have spacing 1: x from -31 to 29 and z from 10 to 40. pointnum stays as it
            // is, since these records are already counted.
            p[k].tx = static_cast<float>(i - 31);
            p[k].ty = 0;
            p[k].tz = static_cast<float>(j + 10);
            k++;
        }
    }
}

void makesphere(int16_t radius, int16_t density) {
    dots3d::makesphere(table(), radius, density);
}

void makewavemountain(int16_t xwidth, int16_t ywidth, int16_t heightval, int16_t density) {
    if (density < 1) {
        dos::cout << "Error! Invalid Density on Wavemountain...";
        dos::exit(99);
    }
    // A height of 0 would divide by zero in the ripple: refused.
    if (heightval == 0) {
        return;
    }
    const auto t = table();
    // Both edges are left out: with xwidth 40 and density 10, i runs from 1 to 3 and x takes -10,
    // 0 and 10.
    for (int16_t i = 1; i < xwidth / density; i++) {
        for (int16_t j = 1; j < ywidth / density; j++) {
            const float x = vpc::wrap16(density * i - xwidth / 2);
            const float y = vpc::wrap16(density * j - ywidth / 2);
            if (!t.append(x, y, dots3d::waveheight(x, y, heightval), 1)) {
                return;
            }
        }
    }
}

void makecylinder(int16_t radius, int16_t width, int16_t density) {
    // A ring step below 1 would never end the ring loop, and an angle step
    // divisor below 1 divides by zero or never ends: such calls are refused.
    const int32_t step = 11 - int32_t{density};
    // Ring spacing and angle step both depend on density: radius 20 and density 5 give rings 6
    // apart and steps of pi / 17, about 34 dots a turn.
    const int32_t divisor = radius / 2 + 12 - int32_t{density};
    if (step < 1 || step > 32767 || divisor < 1 || divisor > 32767) {
        return;
    }
    const auto t = table();
    // i is a 16-bit counter; the loop ends where it would wrap.
    for (int32_t i = 1; i < width && i <= 32767; i += step) {
        const float z = vpc::wrap16(i - width / 2);
        // The starting angle differs from ring to ring, pi for i = 1 and pi / 7 for i = 7, so the
        // dots do not line up along z.
        const long double start = pi / static_cast<long double>(i);
        for (float theta = static_cast<float>(start); theta < start + twopi;
             theta = static_cast<float>(theta + pi / static_cast<long double>(divisor))) {
            if (!t.append(static_cast<float>(std::cos(static_cast<double>(theta)) * static_cast<long double>(radius)),
                          static_cast<float>(std::sin(static_cast<double>(theta)) * static_cast<long double>(radius)),
                          z, 50)) {
                return;
            }
        }
    }
}

void makedisk(int16_t radius, int16_t density) {
    dots3d::makedisk(table(), radius, density, dots3d::diskform::growing);
}

}  // namespace morphdots
