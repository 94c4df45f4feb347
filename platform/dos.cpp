// The DOS run-time services on the virtual PC.
#include "dos.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "bios.h"
#include "machine.h"

namespace dos {

using vpc::machine;

// The result is a host pointer into the machine's memory, so what the program stores through it
// lands there directly, without a further call.
void* MK_FP(uint16_t seg, uint16_t off) {
    machine().service();
    return machine().memory.at(vpc::linear(seg, off));
}

void* farmalloc(uint32_t nbytes) {
    machine().service();
    return machine().memory.far_alloc(nbytes);
}

namespace {

// A block copy or fill is a service point; one that writes video memory is
// a pacing point too.
void before_block_write(void* dest, uint16_t n) {
    auto& m = machine();
    m.service();
    // Pacing comes before the bytes change, and a block counts as one write whatever its length.
    if (m.memory.touches_video(dest, n)) {
        m.pacing_point();
        ++m.probes().video_block_writes;
    }
}

}  // namespace

void* _fmemcpy(void* dest, const void* src, uint16_t n) {
    before_block_write(dest, n);
    // memmove, so overlapping blocks copy correctly.
    std::memmove(dest, src, n);
    return dest;
}

void* _fmemset(void* dest, int16_t value, uint16_t n) {
    before_block_write(dest, n);
    // Only the low byte of value is used: 0x1234 fills with 0x34.
    std::memset(dest, static_cast<uint8_t>(value), n);
    return dest;
}

void delay(uint16_t ms) { machine().delay_ms(ms); }

void sound(uint16_t hz) { machine().speaker(hz); }

void nosound() { machine().speaker(0); }

int16_t kbhit() {
    auto& m = machine();
    m.key_test();
    // The second half of an extended key counts as a waiting key, so this stays 1 between the two
    // getch() calls that fetch it.
    return (m.keyboard.pending_scan || !m.keyboard.empty()) ? 1 : 0;
}

int16_t getch() {
    auto& m = machine();
    m.service();
    if (m.keyboard.pending_scan) {
        const uint8_t scan = *m.keyboard.pending_scan;
        m.keyboard.pending_scan.reset();
        return scan;
    }
    m.wait_for_key();
    // The result of pop() is used unchecked: wait_for_key() must not return before a key is in the
    // buffer.
    const uint16_t word = *m.keyboard.pop();
    const auto ch = static_cast<uint8_t>(word & 0xFF);
    // The low byte is the character, the high byte the scan code. An extended key takes two calls:
    // for 0x4800 or 0x48E0 the first returns 0 and the next returns 0x48.
    if (ch == 0 || ch == 0xE0) {
        m.keyboard.pending_scan = static_cast<uint8_t>(word >> 8);
        return 0;
    }
    return ch;
}

void key_test_point() { machine().key_test(); }

int printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // The first pass only measures. It uses up its argument list, so it works on a copy and leaves
    // args for the second pass. A negative length writes an empty text and is returned to the
    // caller.
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) {
        // The extra byte is the closing zero, which falls on the string's own terminator.
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    }
    va_end(args);
    // "%c" with a zero byte yields one zero byte: vsnprintf counts it.
    machine().service();
    machine().console.write(text.data(), text.size());
    return length;
}

void clrscr() {
    machine().service();
    machine().console.clear_screen();
}

ConsoleStream cout;

ConsoleStream& ConsoleStream::operator<<(const char* text) {
    machine().service();
    machine().console.write(text, std::strlen(text));
    return *this;
}

ConsoleStream& ConsoleStream::operator<<(char c) {
    machine().service();
    machine().console.write(&c, 1);
    return *this;
}

// Both kinds of char print as a character, not as a number; the 16-bit integers below are widened
// and print as decimal digits.
ConsoleStream& ConsoleStream::operator<<(signed char c) { return *this << static_cast<char>(c); }
ConsoleStream& ConsoleStream::operator<<(unsigned char c) { return *this << static_cast<char>(c); }
ConsoleStream& ConsoleStream::operator<<(int16_t value) { return *this << static_cast<int32_t>(value); }
ConsoleStream& ConsoleStream::operator<<(uint16_t value) { return *this << static_cast<uint32_t>(value); }

ConsoleStream& ConsoleStream::operator<<(int32_t value) {
    const std::string text = std::to_string(value);
    return *this << text.c_str();
}

ConsoleStream& ConsoleStream::operator<<(uint32_t value) {
    const std::string text = std::to_string(value);
    return *this << text.c_str();
}

void exit(int16_t status) {
    machine().console.flush_mirror();
    // Leaves the program by unwinding the stack, so this does not return. Only the low 8 bits of
    // the status survive: -1 becomes 255 and 256 becomes 0.
    throw vpc::ProgramExit{static_cast<uint8_t>(status)};
}

void srand(uint16_t seed) { machine().random_state() = seed; }

int16_t rand() {
    auto& state = machine().random_state();
    // A linear congruential step; the result is bits 16 to 30 of the new state. After srand(1) the
    // state becomes 22695478 and the first result is 346.
    state = state * 22695477u + 1u;
    return static_cast<int16_t>((state >> 16) & 0x7FFF);
}

int16_t random(int16_t n) {
    // Scales with a 32-bit product, so a positive n gives 0 to n - 1: a rand() of 20000 with n = 6
    // gives 120000 / 32768 = 3.
    return static_cast<int16_t>(static_cast<int32_t>(rand()) * n / 32768);
}

void randomize() {
    auto& m = machine();
    m.service();
    // A seed from the settings replaces the clock, which makes the random numbers repeatable from
    // run to run.
    if (m.settings.seed) {
        m.random_state() = *m.settings.seed;
        return;
    }
    // The time of day, in seconds, as the run-time's time() gives it.
    const auto now = static_cast<uint32_t>(std::time(nullptr) + m.now_ns() / vpc::ns_per_second);
    // The cast keeps the low 16 bits, so the seeds come round again after 65536 seconds, about 18
    // hours.
    srand(static_cast<uint16_t>(now));
}

// Both pointers are dereferenced and must not be null. The return value is AX as the interrupt
// left it, read as signed: 0xFFFF comes back as -1.
int16_t int86(int16_t intno, REGS* in, REGS* out) {
    vpc::bios_interrupt(machine(), intno, *in, *out);
    return static_cast<int16_t>(out->x.ax);
}

uint8_t inportb(uint16_t port) { return machine().port_in(port); }

void outportb(uint16_t port, uint8_t value) { machine().port_out(port, value); }

}  // namespace dos
