// The vector maths and object transforms of morphdots. Every value is
// formed at extended precision and rounded to single where it is stored.
#include "engine.h"

#include <cmath>
#include <numbers>

namespace morphdots {

namespace {

constexpr double pi = std::numbers::pi;

// Whole degrees to radians, rounded to double for the library's sin and cos.
double radians(int16_t degrees) {
    return static_cast<double>(static_cast<long double>(degrees) * pi / 180);
}

}  // namespace

long double dotproduct(const vector* a, const vector* b) {
    return dots3d::dotsum(a, b) + 2e-8;
}

void recalcx() {
    xv.i = static_cast<float>(-(static_cast<long double>(nv.j) * zv.k - static_cast<long double>(nv.k) * zv.j));
    xv.j = static_cast<float>(-(static_cast<long double>(nv.k) * zv.i - static_cast<long double>(nv.i) * zv.k));
    xv.k = static_cast<float>(-(static_cast<long double>(nv.i) * zv.j - static_cast<long double>(nv.j) * zv.i));
}

void objectrec::setpos() {
    for (int16_t i = start; i < end; i++) {
        p[i].x = static_cast<float>(static_cast<long double>(p[i].x) + curx);
        p[i].y = static_cast<float>(static_cast<long double>(p[i].y) + cury);
        p[i].z = static_cast<float>(static_cast<long double>(p[i].z) + curz);
    }
}

namespace {

// Turns points start..end - 1 by whole degrees in the plane of their
// coordinates a and b about the centre (ca, cb): cosine and sine stored in
// single precision, each point's offsets from the centre stored, the new
// coordinates formed at extended precision and stored.
void turn(int16_t start, int16_t end, float pointrec::*a, float pointrec::*b, float ca, float cb,
          int16_t degrees) {
    const float cosval = static_cast<float>(std::cos(radians(degrees)));
    const float sinval = static_cast<float>(std::sin(radians(degrees)));
    for (int16_t i = start; i < end; i++) {
        const float tempa = static_cast<float>(static_cast<long double>(p[i].*a) - ca);
        const float tempb = static_cast<float>(static_cast<long double>(p[i].*b) - cb);
        p[i].*a = static_cast<float>(static_cast<long double>(tempa) * cosval -
                                     static_cast<long double>(tempb) * sinval + ca);
        p[i].*b = static_cast<float>(static_cast<long double>(tempa) * sinval +
                                     static_cast<long double>(tempb) * cosval + cb);
    }
}

}  // namespace

void objectrec::rotateobjxy(int16_t degrees) { turn(start, end, &pointrec::x, &pointrec::y, curx, cury, degrees); }

void objectrec::rotateobjyz(int16_t degrees) { turn(start, end, &pointrec::y, &pointrec::z, cury, curz, degrees); }

void objectrec::translateobj(int16_t countdown) {
    if (countdown <= 0) {
        return;
    }
    const float xoffset = static_cast<float>((static_cast<long double>(targx) - curx) / countdown);
    const float yoffset = static_cast<float>((static_cast<long double>(targy) - cury) / countdown);
    const float zoffset = static_cast<float>((static_cast<long double>(targz) - curz) / countdown);
    curx = static_cast<float>(static_cast<long double>(curx) + xoffset);
    cury = static_cast<float>(static_cast<long double>(cury) + yoffset);
    curz = static_cast<float>(static_cast<long double>(curz) + zoffset);
    for (int16_t i = start; i < end; i++) {
        p[i].x = static_cast<float>(static_cast<long double>(p[i].x) + xoffset);
        p[i].y = static_cast<float>(static_cast<long double>(p[i].y) + yoffset);
        p[i].z = static_cast<float>(static_cast<long double>(p[i].z) + zoffset);
    }
}

void objectrec::translatepoints(int16_t countdown) {
    if (countdown <= 0) {
        return;
    }
    for (int16_t i = start; i < end; i++) {
        const float xoffset = static_cast<float>((static_cast<long double>(p[i].tx) - p[i].x) / countdown);
        const float yoffset = static_cast<float>((static_cast<long double>(p[i].ty) - p[i].y) / countdown);
        const float zoffset = static_cast<float>((static_cast<long double>(p[i].tz) - p[i].z) / countdown);
        p[i].x = static_cast<float>(static_cast<long double>(p[i].x) + xoffset);
        p[i].y = static_cast<float>(static_cast<long double>(p[i].y) + yoffset);
        p[i].z = static_cast<float>(static_cast<long double>(p[i].z) + zoffset);
    }
}

}  // namespace morphdots
