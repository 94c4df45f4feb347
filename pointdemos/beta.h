// BETA: wavespin, a 40 x 40 grid on a damped radial wave that tilts one
// turn about the screen's horizontal axis and then spins one turn.
#pragma once

#include <cstdint>

namespace wavespin {

struct pointrec {
    double x, y, z;
};

// The stack size the program asks of its run-time: main's frame holds the
// point table. Kept as data; the host stack holds the table anyway.
extern uint16_t _stklen;

// Euclidean length of three components.
double pythag(double x, double y, double z);

int16_t main();

}  // namespace wavespin
