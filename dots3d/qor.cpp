// The main module of morphdots: the engine's globals, the two-pass dot
// renderer and the script.
#include "qor.h"

#include "arith.h"
#include "camera.h"
#include "dos.h"
#include "dotdemo.h"
#include "engine.h"
#include "nomemory.h"
#include "nusk.h"
#include "vshapes.h"

namespace morphdots {

uint16_t _stklen = 50000;  // the stack the original asked of its run-time

vector nv;
vector xv;
vector zv;
vector pv;
viewrec vpoint;
pointrec p[maxpoints];
objectrec obj[10];
int16_t pointnum;
int8_t* vidmem;
uint8_t* page1;
uint8_t* blank;

namespace {

// Projects point i through the camera into page1 in the given colour.
void plot(int16_t i, uint8_t color) {
    // A negative offset means there is nothing to draw, so it must be tested before it indexes
    // page1.
    const int32_t offset = dots3d::project<dotproduct>(p[i].x, p[i].y, p[i].z, vpoint, pv, nv, xv, zv);
    if (offset >= 0) {
        page1[offset] = color;
    }
}

}  // namespace

// The camera looks towards smaller y, so points with y < 0 are the far half. Drawing them first
// lets near dots overwrite them; within a half, index order decides.
void plotpoints(int16_t start, int16_t end) {
    for (int16_t i = start; i < end; i++) {
        if (p[i].y < 0) {
            // Colour falls by 1.5 per unit of depth: 62 at y = -20 becomes 32, while 10 would
            // become -20 and is held at 2.
            int16_t k = vpc::to_int16(static_cast<long double>(p[i].color) + static_cast<long double>(1.5f) * p[i].y);
            if (k < 2) {
                k = 2;
            }
            plot(i, static_cast<uint8_t>(k & 0xFF));
        }
    }
    for (int16_t i = start; i < end; i++) {
        if (p[i].y >= 0) {
            plot(i, p[i].color);
        }
    }
    // A frame may be built from several calls; only the one that reaches pointnum shows it. blank
    // stays all zero after main fills it, so copying it clears page1.
    if (end == pointnum) {
        dos::_fmemcpy(vidmem, page1, dots3d::framebytes);
        dos::_fmemcpy(page1, blank, dots3d::framebytes);
    }
}

int16_t main() {
    vpoint.x = 0;
    vpoint.y = 101;
    vpoint.z = 0;
    nv.i = 0;
    nv.j = -1;
    nv.k = 0;
    xv.i = 1;
    xv.j = 0;
    xv.k = 0;
    zv.i = 0;
    zv.j = 0;
    zv.k = 1;

    // The plane fills records without counting them; the sphere then counts the same records from
    // 0 as it adds targets, and makeobjrec needs the final count.
    pointnum = 0;
    makeqorplane();
    makeqorsphere();
    obj[1].makeobjrec(0, pointnum, 0, 200, 10, 0, 0, 0);

    vidmem = nusk::initgr256();
    page1 = static_cast<uint8_t*>(dos::farmalloc(dots3d::framebytes));
    blank = static_cast<uint8_t*>(dos::farmalloc(dots3d::framebytes));
    nomemory::check(page1, blank);
    dos::_fmemset(page1, 0, dots3d::framebytes);
    dos::_fmemset(blank, 0, dots3d::framebytes);

    // k runs on through both loops, so entries 1 to 62 are greys and 63 to 124 the second ramp.
    int16_t k = 1;
    for (int16_t n = 1; n <= 62; n++) {
        nusk::setpalcol(k, n, n, n);
        k++;
    }
    for (int16_t n = 1; n <= 62; n++) {
        nusk::setpalcol(k, 0, 0, n);
        k++;
    }

    // The argument counts the frames left, this one included: 40 first, 1 last, never 0.
    for (int16_t i = 0; i < 40; i++) {
        obj[1].translateobj(static_cast<int16_t>(40 - i));
        obj[1].rotateobjyz(9);
        plotpoints(0, pointnum);
    }
    dos::delay(1500);
    for (int16_t i = 0; i < 30; i++) {
        obj[1].translatepoints(static_cast<int16_t>(30 - i));
        plotpoints(0, pointnum);
    }
    obj[1].newtarg(0, 0, 20);
    for (int16_t i = 0; i < 60; i++) {
        obj[1].translateobj(static_cast<int16_t>(60 - i));
        obj[1].rotateobjxy(12);
        plotpoints(0, pointnum);
    }
    // This overwrites the sphere targets, so it must wait until the first morph has finished.
    makeqorplane2();
    for (int16_t i = 0; i < 30; i++) {
        obj[1].translatepoints(static_cast<int16_t>(30 - i));
        plotpoints(0, pointnum);
    }

    dots3d::closing(pointnum);
    return 0;
}

}  // namespace morphdots
