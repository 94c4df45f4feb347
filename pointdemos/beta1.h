// BETA1: ringtrail, a turning cone of five point rings with a five-step
// trail, drifting right across the screen.
#pragma once

#include <cstdint>

namespace ringtrail {

struct pointrec {
    double x, y, z;
};

// The stack size the program asks of its run-time: main's frame holds the
// point table. Kept as data; the host stack holds the table anyway.
extern uint16_t _stklen;

// Euclidean length of three components. The module defines it; nothing in
// ringtrail calls it.
double pythag(double x, double y, double z);

int16_t main();

}  // namespace ringtrail
