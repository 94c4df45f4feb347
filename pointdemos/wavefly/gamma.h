// GAMMA of wavefly: a perspective flight low over a 40 x 40 wave grid whose
// central peak rises above the viewer.
#pragma once

#include <cstdint>

namespace wavefly {

// The stack size the program asks of its run-time: main's frame holds the
// point table. Kept as data; the host stack holds the table anyway.
extern uint16_t _stklen;

int16_t main();

}  // namespace wavefly
