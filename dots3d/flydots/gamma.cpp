// The main module of flydots: the globals, the single-pass dot renderer and
// the flight.
#include "flydots/gamma.h"

#include <cmath>

#include "arith.h"
#include "camera.h"
#include "dos.h"
#include "dotdemo.h"
#include "flydots/engine.h"
#include "nomemory.h"
#include "nusk.h"
#include "shapes.h"

namespace flydots {

uint16_t _stklen = 50000;  // the stack the original asked of its run-time

vector nv;
vector xv;
vector zv;
vector pv;
pointrec vpoint;
pointrec p[maxpoints];
int16_t pointnum;
int8_t* vidmem;
uint8_t* page1;
uint8_t* blank;

void plotpoints(int16_t start, int16_t end) {
    for (int16_t i = start; i < end; i++) {
        const int32_t offset = dots3d::project<dotproduct>(p[i].x, p[i].y, p[i].z, vpoint, pv, nv, xv, zv);
        if (offset >= 0) {
            page1[offset] = p[i].color;
        }
    }
    dos::_fmemcpy(vidmem, page1, dots3d::framebytes);
    dos::_fmemcpy(page1, blank, dots3d::framebytes);
}

int16_t main() {
    using dots3d::pi;
    using dots3d::twopi;

    vpoint.x = -25;
    vpoint.z = 60;
    nv.i = 0;
    nv.j = -1;
    nv.k = 0;
    xv.i = 1;
    xv.j = 0;
    xv.k = 0;
    zv.i = 0;
    zv.j = 0;
    zv.k = 1;
    pointnum = 0;

    // The sphere: 15 rings from the top pole down. thet accumulates in
    // single precision, which gives three rings a point more (272 in all).
    const float rho = 10;
    for (float psi = 0; psi < pi; psi = static_cast<float>(static_cast<long double>(psi) + pi / 15)) {
        const int16_t n = static_cast<int16_t>(
            vpc::to_int16(4 * static_cast<long double>(rho) * std::sin(static_cast<double>(psi)) / 3) + 1);
        const long double ring = static_cast<long double>(rho) * std::sin(static_cast<double>(psi));
        for (float thet = psi; thet < static_cast<long double>(psi) + twopi;
             thet = static_cast<float>(thet + pi / static_cast<long double>(n))) {
            p[pointnum].x = static_cast<float>(ring * std::cos(static_cast<double>(thet)));
            p[pointnum].y = static_cast<float>(ring * std::sin(static_cast<double>(thet)));
            p[pointnum].z = static_cast<float>(static_cast<long double>(rho) * std::cos(static_cast<double>(psi)) + 72);
            // The colour comes from the stored z: two rings lie exactly on
            // whole heights that the unstored value falls just short of.
            p[pointnum].color = static_cast<uint8_t>(vpc::to_int16(static_cast<long double>(p[pointnum].z) - 32));
            pointnum++;
        }
    }

    // The grid: 40 x 40 points with a damped radial ripple and a spike.
    for (int16_t i = 1; i <= 40; i++) {
        for (int16_t j = 1; j <= 40; j++) {
            p[pointnum].x = static_cast<float>(4 * i - 80);
            p[pointnum].y = static_cast<float>(4 * j - 80);
            const long double r = pythag2d(p[pointnum].x, p[pointnum].y);
            p[pointnum].z = vpc::to_int16(std::cos(static_cast<double>(r / 8)) / ((r + 5) / 400));
            p[pointnum].color = static_cast<uint8_t>(vpc::to_int16(p[pointnum].z) + 15);
            pointnum++;
        }
    }

    vidmem = nusk::initgr256();
    page1 = static_cast<uint8_t*>(dos::farmalloc(dots3d::framebytes));
    blank = static_cast<uint8_t*>(dos::farmalloc(dots3d::framebytes));
    nomemory::check(page1, blank);
    dos::_fmemset(page1, 0, dots3d::framebytes);
    dos::_fmemset(blank, 0, dots3d::framebytes);

    nusk::setpalcol(1, 0, 10, 60);
    int16_t k = 2;
    for (int16_t i = 1; i <= 62; i++) {
        nusk::setpalcol(k, 0, 0, i);
        k++;
    }
    for (int16_t i = 1; i <= 62; i++) {
        nusk::setpalcol(k, 0, 0, i);
        k++;
    }

    vpoint.y = 400;
    while (vpoint.y > -50) {
        plotpoints(0, pointnum);
        if (vpoint.y == 400) {
            dos::delay(500);
        }
        vpoint.y = static_cast<float>(static_cast<long double>(vpoint.y) - 6);
    }

    dots3d::closing(pointnum);
    return 0;
}

}  // namespace flydots
