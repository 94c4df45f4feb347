// BETA: wavespin. Builds a 40 x 40 wave grid in main's frame and shows it
// orthographically, one pixel per point coloured by its height: 126 frames
// tilting about the screen's horizontal axis, then 127 frames spinning
// about the screen centre, each composed off-screen and copied whole.
//
// Arithmetic follows the coprocessor: intermediates at extended precision
// (long double), rounded to double where a double is stored or handed to
// sqrt, cos, sin and atan, and 16-bit truncation for integers.
#include "beta.h"

#include <cmath>

#include "arith.h"
#include "dos.h"
#include "nomemory.h"
#include "nusk.h"

namespace wavespin {

uint16_t _stklen = 53386;

namespace {

constexpr double pi_d = 3.141592653589793;

}  // namespace

double pythag(double x, double y, double z) {
    const long double sum = static_cast<long double>(x) * x + static_cast<long double>(y) * y +
                            static_cast<long double>(z) * z;
    return std::sqrt(static_cast<double>(sum));
}

int16_t main() {
    pointrec p[1600];
    int32_t x;
    int32_t y;
    int32_t z;
    int16_t i;
    int16_t j;
    int16_t k;
    double pi;
    double theta;

    // The grid, still in text mode: height 400 cos(r / 8) / (r + 5),
    // truncated to a whole number.
    k = 0;
    for (i = 1; i <= 40; i++) {
        for (j = 1; j <= 40; j++) {
            p[k].x = 4 * i - 79;
            p[k].y = 4 * j - 79;
            const double r = pythag(p[k].x, p[k].y, 0);
            const double angle = static_cast<double>(static_cast<long double>(r) / 8.0f);
            p[k].z = vpc::to_int16(static_cast<long double>(std::cos(angle)) /
                                   ((static_cast<long double>(r) + 5.0f) / 400.0f));
            k++;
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

    // Greens 1..24, greys 25..67.
    k = 1;
    for (int16_t n = 7; n <= 30; n++) {
        nusk::setpalcol(k, 0, static_cast<int16_t>(2 * n), 0);
        k++;
    }
    for (int16_t n = 20; n <= 62; n++) {
        nusk::setpalcol(k, n, n, n);
        k++;
    }

    // The height as a colour: entry height + 15, low 8 bits.
    const auto plot = [&](int16_t point) {
        if (z > 0 && z < 64000) {
            page1[z] = static_cast<uint8_t>(vpc::to_int16(p[point].z) + 15);
        }
    };

    // Tilt about the screen's horizontal axis: the column stays x.
    theta = 0;
    while (theta < 6.28) {
        const long double c = std::cos(theta);
        const long double s = std::sin(theta);
        for (i = 0; i < 1600; i++) {
            x = vpc::to_int16(p[i].x);
            y = vpc::to_int16(c * p[i].y - s * p[i].z);
            z = y * 320 + x + 32160;
            plot(i);
        }
        dos::_fmemcpy(vidmem, page1, 64000);
        dos::_fmemcpy(page1, blank, 64000);
        theta = static_cast<double>(theta + static_cast<long double>(0.05));
    }

    // Spin of the top view about the screen centre, on whole-unit radii.
    const double spinend = static_cast<double>(2 * pi_d + static_cast<long double>(0.05));
    theta = 0;
    while (theta < spinend) {
        for (i = 0; i < 1600; i++) {
            j = vpc::to_int16(pythag(p[i].x, p[i].y, 0));
            pi = std::atan(static_cast<double>(static_cast<long double>(p[i].y) / p[i].x + 0.00001));
            // The arctangent covers the right half-plane only: a negated
            // radius points into the left one.
            if (p[i].x < 0) {
                j = vpc::wrap16(-j);
            }
            const double a = static_cast<double>(static_cast<long double>(pi) + theta);
            x = vpc::to_int16(j * static_cast<long double>(std::cos(a)));
            y = vpc::to_int16(j * static_cast<long double>(std::sin(a)));
            z = y * 320 + x + 32160;
            plot(i);
        }
        dos::_fmemcpy(vidmem, page1, 64000);
        dos::_fmemcpy(page1, blank, 64000);
        theta = static_cast<double>(theta + static_cast<long double>(0.05));
    }

    dos::getch();
    nusk::hires();
    return 0;
}

}  // namespace wavespin
