// BETA1: ringtrail. Builds 47 points on five rings of a cone in main's
// frame, then plays 526 frames through an off-screen frame: each point in
// colour 1 followed by its trail in the darker shades 2..6, the whole
// picture drifting right along the linear pixel offsets.
//
// Arithmetic follows the coprocessor: intermediates at extended precision
// (long double), rounded to double where a double is stored or handed to
// cos and sin, and 16-bit truncation for the screen coordinates.
//
// The functions of the original carry the run-time's stack test; there is
// no such test here (the host stack is ample for main's frame).
#include "beta1.h"

#include <cmath>

#include "arith.h"
#include "dos.h"
#include "nomemory.h"
#include "nusk.h"

namespace ringtrail {

uint16_t _stklen = 53386;

namespace {

constexpr double pi_d = 3.141592653589793;
constexpr double twopi_d = 6.283185307179586;
constexpr int32_t framesize = 64000;

}  // namespace

double pythag(double x, double y, double z) {
    const long double sum = static_cast<long double>(x) * x + static_cast<long double>(y) * y +
                            static_cast<long double>(z) * z;
    return std::sqrt(static_cast<double>(sum));
}

int16_t main() {
    pointrec p[1600];
    int16_t k;
    int16_t i;
    int16_t j;
    double theta;
    int32_t y;
    int32_t x;
    int32_t z;

    // The rings, still in text mode: ring i has radius 6 * i and 3 * i
    // steps of angle (one more on rings 2 and 5, whose accumulated angle
    // ends one unit in the last place below 2 pi).
    k = 0;
    for (i = 1; i <= 5; i++) {
        const int16_t radius = static_cast<int16_t>(6 * i);
        theta = 0;
        while (theta < twopi_d) {
            const double height_angle = static_cast<double>(static_cast<long double>(pi_d) / i);
            p[k].y = static_cast<double>(radius * static_cast<long double>(std::cos(height_angle)) - 31.0f);
            p[k].x = static_cast<double>(radius * static_cast<long double>(std::cos(theta)) + 20.0001);
            p[k].z = static_cast<double>(radius * static_cast<long double>(std::sin(theta)) + 0.0001);
            k++;
            theta = static_cast<double>(theta + static_cast<long double>(twopi_d) / (3.0f * static_cast<long double>(i)));
        }
    }

    int8_t* vidmem = nusk::initgr256();
    auto* page1 = static_cast<uint8_t*>(dos::farmalloc(64000));
    auto* blank = static_cast<uint8_t*>(dos::farmalloc(64000));
    // The original never tests these requests; we stop before any frame is
    // written through a failed one.
    nomemory::check(page1, blank);
    dos::_fmemset(page1, 0, 64000);
    dos::_fmemset(blank, 0, 64000);

    // Greens 2..25 and greys 26..68, then the six blue shades over 1..6.
    j = 2;
    for (i = 7; i <= 30; i++) {
        nusk::setpalcol(j, 0, static_cast<int16_t>(2 * i), 0);
        j++;
    }
    for (i = 20; i <= 62; i++) {
        nusk::setpalcol(j, i, i, i);
        j++;
    }
    nusk::setpalcol(1, 0, 10, 60);
    nusk::setpalcol(2, 0, 10, 50);
    nusk::setpalcol(3, 0, 10, 40);
    nusk::setpalcol(4, 0, 10, 30);
    nusk::setpalcol(5, 0, 10, 20);
    nusk::setpalcol(6, 0, 10, 10);

    // The trail steps, in double except the last, a single-precision 0.25.
    static constexpr double trailstep[5] = {0.05, 0.1, 0.15, 0.2, 0.25f};

    // Row and column offsets from the centre at angle a, then the pixel
    // offset. Quirk of the original: x subtracts sin * z as y does, so the
    // turn is no rigid rotation.
    const auto project = [&](double a) {
        const long double c = std::cos(a);
        const long double s = std::sin(a);
        y = vpc::to_int16(c * p[i].y - s * p[i].z);
        x = vpc::to_int16(c * p[i].x - s * p[i].z);
        z = (y + 100) * 320 + x + 160;
    };

    theta = 0;
    while (theta < 26.28) {
        // theta * 40 needs at most 56 significant bits: exact at extended
        // precision, so a theta just below a multiple of 0.05 gives a drift
        // one less than twice the frame number.
        const int32_t drift = vpc::to_int16(static_cast<long double>(theta) * 40.0f);
        const auto plot = [&](uint8_t color) {
            if (z + drift > 0 && z + drift < framesize) {
                page1[z + drift] = color;
            }
        };
        for (i = 0; i < k; i++) {
            project(theta);
            plot(1);
            for (int16_t n = 1; n <= 5; n++) {
                // A step the angle has not passed yet is written again at
                // the offset of the step before.
                if (theta > trailstep[n - 1]) {
                    project(static_cast<double>(theta + static_cast<long double>(trailstep[n - 1])));
                }
                plot(static_cast<uint8_t>(n + 1));
            }
        }
        dos::_fmemcpy(vidmem, page1, 64000);
        dos::_fmemcpy(page1, blank, 64000);
        theta = static_cast<double>(theta + static_cast<long double>(0.05));
    }

    dos::getch();
    nusk::hires();
    return 0;
}

}  // namespace ringtrail
