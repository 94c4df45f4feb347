// The BIOS services a program reaches with int86: the video service
// (int 10h) and the keyboard service (int 16h).
#pragma once

#include "dos.h"

namespace vpc {

class Machine;

// Power-on: the BIOS data area as the BIOS leaves it after setting mode 3
// (mode, columns, rows, character height, cursor position and shape).
void bios_reset(Machine& machine);

// Carries out the interrupt on the registers in; the results go to out.
// An interrupt or function the virtual PC lacks ends the run, naming it.
void bios_interrupt(Machine& machine, int intno, const dos::REGS& in, dos::REGS& out);

}  // namespace vpc
