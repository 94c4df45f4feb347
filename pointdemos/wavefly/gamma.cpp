// GAMMA of wavefly. Builds a 40 x 40 grid with a damped ripple around a
// tall central peak (negative z, which lies up on the screen) and flies a
// perspective viewer over it in 60 frames, each composed off-screen and
// copied whole; then a short beep and the wait for a key.
//
// Arithmetic follows the coprocessor: intermediates at extended precision
// (long double), doubles wherever a value is stored, 16-bit truncation for
// the screen coordinates.
#include "gamma.h"

#include <cmath>

#include "arith.h"
#include "dos.h"
#include "nomemory.h"
#include "nusk.h"
#include "vector.h"

namespace wavefly {

uint16_t _stklen = 53386;

int16_t main() {
    pointrec p[1600];
    pointrec vpoint;
    vector nv;
    vector xv;
    vector zv;
    vector pv;
    int16_t i;
    int16_t j;
    int16_t k;
    double dist;
    int32_t vx;
    int32_t vz;
    int32_t offset;

    vpoint.x = 15;
    vpoint.z = -15;
    nv.i = 0;
    nv.j = -1;
    nv.k = 0;
    xv.i = 1;
    xv.j = 0;
    xv.k = 0;
    zv.i = 0;
    zv.j = 0;
    zv.k = 1;

    // The grid, still in text mode: z = -400 cos(r / 8) / (r + 5), whole.
    k = 0;
    for (i = 1; i <= 40; i++) {
        for (j = 1; j <= 40; j++) {
            p[k].x = 4 * i - 79;
            p[k].y = 4 * j - 79;
            const double r = pythag2d(p[k].x, p[k].y);
            const double angle = static_cast<double>(static_cast<long double>(r) / 8.0f);
            p[k].z = vpc::to_int16(-static_cast<long double>(std::cos(angle)) /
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

    // Entry 1, greens 2..25, greys 26..68.
    k = 2;
    nusk::setpalcol(1, 0, 10, 60);
    for (i = 7; i <= 30; i++) {
        nusk::setpalcol(k, 0, static_cast<int16_t>(2 * i), 0);
        k++;
    }
    for (i = 20; i <= 62; i++) {
        nusk::setpalcol(k, i, i, i);
        k++;
    }

    vpoint.y = 200;
    while (vpoint.y > -100) {
        for (i = 0; i < 1600; i++) {
            pv.i = p[i].x - vpoint.x;
            pv.j = p[i].y - vpoint.y;
            pv.k = p[i].z - vpoint.z;
            dist = static_cast<double>(static_cast<long double>(dotproduct(&nv, &pv)) / 100);
            if (dist > 0) {
                vx = vpc::to_int16(dotproduct(&xv, &pv) / static_cast<long double>(dist));
                vz = vpc::to_int16(dotproduct(&zv, &pv) / static_cast<long double>(dist));
                if (vx > -159 && vx < 160) {
                    // Row 100 + vz: larger z lies lower on the screen.
                    offset = vz * 320 + vx + 32160;
                    if (offset > 0 && offset < 64000) {
                        // Colours wrap: the peak's -61..-18 become 210..253.
                        page1[offset] = static_cast<uint8_t>(vpc::to_int16(p[i].z) + 15);
                    }
                }
            }
        }
        dos::_fmemcpy(vidmem, page1, 64000);
        dos::_fmemcpy(page1, blank, 64000);
        vpoint.y = vpoint.y - 5;
    }

    dos::sound(1000);
    dos::delay(2);
    dos::nosound();
    dos::getch();
    nusk::hires();
    return 0;
}

}  // namespace wavefly
