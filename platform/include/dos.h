// The DOS run-time services as the programs see them: far pointers and the
// far heap, block copy and fill, delays, the speaker, the keyboard, console
// output, exit, the random generator, BIOS interrupts and port I/O.
//
// Every call is a service point of the virtual PC: pending keys arrive, the
// display refreshes and the host is served before the call does its work.
#pragma once

#include <cstdint>

namespace dos {

// ---- far pointers and the far heap -------------------------------------
// A far pointer is a host pointer into the machine's 1 MB + 64 KB address
// space: MK_FP(seg, off) addresses byte seg * 16 + off.
void* MK_FP(uint16_t seg, uint16_t off);

// A block of conventional memory, or a null pointer when the far heap cannot
// hold nbytes more (its size is set by --mem). Blocks are never released.
void* farmalloc(uint32_t nbytes);

// Far block copy and fill. A copy or fill that writes video memory is a
// pacing point: it waits for the next display refresh unless one has come
// since the previous pacing point (--fps sets another rate).
void* _fmemcpy(void* dest, const void* src, uint16_t n);
void* _fmemset(void* dest, int16_t value, uint16_t n);

// ---- time and the speaker ------------------------------------------------
void delay(uint16_t ms);
void sound(uint16_t hz);
void nosound();

// ---- keyboard ----------------------------------------------------------
// kbhit: nonzero when a key is waiting (a pacing point). getch: waits for a
// key and reads it without echo; a key without a character reads as 0 and
// then its scan code.
int16_t kbhit();
int16_t getch();
// For programs that read the BIOS buffer's head and tail words themselves:
// call this first; it lets pending keys arrive and is a pacing point.
void key_test_point();

// ---- console -----------------------------------------------------------
// Standard output is the DOS console (unbuffered): ANSI sequences, teletype.
int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void clrscr();

// The console stream: operator<< writes text and decimal numbers.
struct ConsoleStream {
    ConsoleStream& operator<<(const char* text);
    ConsoleStream& operator<<(char c);
    ConsoleStream& operator<<(signed char c);
    ConsoleStream& operator<<(unsigned char c);
    ConsoleStream& operator<<(int16_t value);
    ConsoleStream& operator<<(uint16_t value);
    ConsoleStream& operator<<(int32_t value);
    ConsoleStream& operator<<(uint32_t value);
};
extern ConsoleStream cout;

// Ends the program with the given exit code; output streams are flushed.
[[noreturn]] void exit(int16_t status);

// ---- random numbers ----------------------------------------------------
// state = state * 22695477 + 1; rand() = (state >> 16) & 7FFFh;
// random(n) = rand() * n / 32768 in 32-bit arithmetic.
void srand(uint16_t seed);
int16_t rand();
int16_t random(int16_t n);
// Seeds from the time of day, or from --seed.
void randomize();

// ---- BIOS interrupts and ports ------------------------------------------
struct WORDREGS {
    uint16_t ax, bx, cx, dx, si, di, cflag, flags;
};
struct BYTEREGS {
    uint8_t al, ah, bl, bh, cl, ch, dl, dh;
};
union REGS {
    WORDREGS x;
    BYTEREGS h;
};

// Supported: int 10h (set mode, cursor shape and position, scroll, teletype,
// get mode, 8 x 8 font load, scan-line select) and int 16h (read, test,
// shift flags). Any other call ends the run with a message naming it.
int16_t int86(int16_t intno, REGS* in, REGS* out);

uint8_t inportb(uint16_t port);
void outportb(uint16_t port, uint8_t value);

}  // namespace dos
