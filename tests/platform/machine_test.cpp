// The machine's hardware: DAC ports, modes and palettes, keyboard buffer,
// far heap, pacing.
#include <gtest/gtest.h>

#include <array>
#include <new>
#include <stdexcept>

#include "arith.h"
#include "dos.h"
#include "host/pc_keys.h"
#include "testing.h"

using vpc::testing::Session;

namespace {

// The palette is one flat array, three bytes to an entry in the order red, green, blue, so entry
// 254 is bytes 762 to 764. i must be 0 to 255: the index is not checked.
std::array<uint8_t, 3> entry(const std::array<uint8_t, 768>& pal, int i) {
    return {pal[i * 3], pal[i * 3 + 1], pal[i * 3 + 2]};
}
using Rgb = std::array<uint8_t, 3>;

// r{} leaves AH at 0, which is the BIOS function that sets a mode. AL goes through whole, so a
// caller can set bit 7 to keep video memory.
void set_mode(uint8_t al) {
    dos::REGS r{};
    r.h.al = al;
    dos::int86(0x10, &r, &r);
}

}  // namespace

TEST(Dac, WriteIndexAutoIncrementsAfterThreeComponents) {
    Session s;
    dos::outportb(0x3C8, 254);
    for (uint8_t v : {1, 2, 3, 4, 5, 6, 7, 8, 9}) dos::outportb(0x3C9, v);  // 254, 255, then 0
    const auto& d = s.machine().vga.dac();
    EXPECT_EQ(entry(d, 254), (Rgb{1, 2, 3}));
    EXPECT_EQ(entry(d, 255), (Rgb{4, 5, 6}));
    EXPECT_EQ(entry(d, 0), (Rgb{7, 8, 9}));
    // The port reads back the entry the next write would go to: 1, since entry 0 was just
    // completed.
    EXPECT_EQ(dos::inportb(0x3C8), 1);
}

TEST(Dac, ReadIndexAutoIncrementsAndAnIncompleteWriteChangesNothing) {
    Session s;
    dos::outportb(0x3C8, 10);
    for (uint8_t v : {11, 12, 13, 21, 22, 23}) dos::outportb(0x3C9, v);
    dos::outportb(0x3C8, 12);
    dos::outportb(0x3C9, 63);  // one component only: entry 12 keeps its colour
    // The write to entry 12 is still one component long when the read index is set. The six reads
    // then cover entries 10 and 11 without a second index write.
    dos::outportb(0x3C7, 10);
    std::vector<uint8_t> got;
    for (int i = 0; i < 6; ++i) got.push_back(dos::inportb(0x3C9));
    EXPECT_EQ(got, (std::vector<uint8_t>{11, 12, 13, 21, 22, 23}));
    EXPECT_EQ(dos::inportb(0x3C7), 3);  // read mode
    const auto pal = vpc::Vga::default_palette_text();
    EXPECT_EQ(entry(s.machine().vga.dac(), 12), entry(pal, 12));
}

TEST(Palette, Mode13hDefaultIsTheStandardOne) {
    const auto p = vpc::Vga::default_palette_13h();
    const std::vector<std::pair<int, Rgb>> cases = {
        {0, {0, 0, 0}},      {1, {0, 0, 42}},     {6, {42, 21, 0}},   {7, {42, 42, 42}},
        {8, {21, 21, 21}},   {14, {63, 63, 21}},  {15, {63, 63, 63}}, {16, {0, 0, 0}},
        {23, {24, 24, 24}},  {31, {63, 63, 63}},  {32, {0, 0, 63}},   {33, {16, 0, 63}},
        {36, {63, 0, 63}},   {40, {63, 0, 0}},    {44, {63, 63, 0}},  {48, {0, 63, 0}},
        {52, {0, 63, 63}},   {55, {0, 16, 63}},   {56, {31, 31, 63}}, {104, {0, 0, 28}},
        {176, {0, 0, 16}},   {247, {11, 12, 16}}, {248, {0, 0, 0}},   {255, {0, 0, 0}},
    };
    for (const auto& [index, rgb] : cases) EXPECT_EQ(entry(p, index), rgb) << index;
}

TEST(Palette, TextDefaultAndTheSixteenTextColours) {
    const auto p = vpc::Vga::default_palette_text();
    // Bits 0 to 2 of the index add 42 to blue, green and red, bits 3 to 5 add 21. 20 is 010100b:
    // bit 2 gives red 42, bit 4 gives green 21.
    EXPECT_EQ(entry(p, 20), (Rgb{42, 21, 0}));   // brown, shown for text colour 6
    EXPECT_EQ(entry(p, 7), (Rgb{42, 42, 42}));
    EXPECT_EQ(entry(p, 56), (Rgb{21, 21, 21}));  // text colour 8
    EXPECT_EQ(entry(p, 63), (Rgb{63, 63, 63}));
    EXPECT_EQ(entry(p, 0x2A), (Rgb{21, 42, 21}));  // bits 5, 3, 1: low red and blue, green
    EXPECT_EQ(vpc::Vga::text_colour_dac[6], 20);
    EXPECT_EQ(vpc::Vga::text_colour_dac[15], 63);
}

TEST(Modes, SetModeClearsMemoryUnlessBit7AndLoadsThePalette) {
    Session s;
    set_mode(0x13);
    uint8_t* v = static_cast<uint8_t*>(dos::MK_FP(0xA000, 0));
    v[123] = 77;
    set_mode(0x93);  // mode 13h, memory kept
    EXPECT_EQ(v[123], 77);
    set_mode(0x13);
    EXPECT_EQ(v[123], 0);
    EXPECT_EQ(s.machine().vga.dac(), vpc::Vga::default_palette_13h());
    set_mode(0x03);
    EXPECT_EQ(s.machine().vga.dac(), vpc::Vga::default_palette_text());
    // The first text cell is a blank: character 20h in the low byte, attribute 07h in the high
    // byte.
    EXPECT_EQ(s.machine().memory.read16(0xB8000), 0x0720);
    EXPECT_EQ(s.machine().memory.read8(0x449), 3);
}

TEST(Modes, AModeTheVgaLacksChangesNothingAndAnUnsupportedOneStops) {
    Session s;
    set_mode(0x13);
    set_mode(0x1A);
    set_mode(0x55);
    EXPECT_TRUE(s.machine().vga.graphics());
    try {
        set_mode(0x12);  // a VGA mode this machine does not emulate
        FAIL() << "no stop";
    } catch (const vpc::MachineStop& stop) {
        EXPECT_NE(stop.message.find("int 10h with AX=0012h"), std::string::npos) << stop.message;
    }
}

TEST(Bios, UnsupportedCallsNameTheCall) {
    Session s;
    dos::REGS r{};
    r.h.ah = 0x4F;
    EXPECT_THROW(dos::int86(0x10, &r, &r), vpc::MachineStop);
    EXPECT_THROW(dos::int86(0x21, &r, &r), vpc::MachineStop);
    EXPECT_THROW(dos::outportb(0x60, 1), vpc::MachineStop);
}

TEST(Bios, TeletypeWritesTheCharacterAloneInTextAndColourBlInMode13h) {
    Session s;
    auto& m = s.machine();
    m.memory.write8(0xB8001, 0x1E);  // the cell's own attribute
    dos::REGS r{};
    r.h.ah = 0x0E;
    r.h.al = 'A';
    r.h.bl = 0x28;
    dos::int86(0x10, &r, &r);
    // The low byte is the character, 41h. The high byte is still the 1Eh stored before, so BL was
    // ignored in text mode.
    EXPECT_EQ(m.memory.read16(0xB8000), 0x1E41);
    EXPECT_EQ(m.memory.read8(0x450), 1);
    set_mode(0x13);
    // The mode set put the cursor back at column 0, so this character fills pixels 0 to 7 and the
    // next one 8 to 15.
    r.h.ah = 0x0E;
    r.h.al = 0xDB;  // a full block: every pixel of the cell in colour BL
    r.h.bl = 0x28;
    dos::int86(0x10, &r, &r);
    r.h.ah = 0x0E;
    r.h.al = ' ';
    r.h.bl = 0xC5;  // background pixels are black
    dos::int86(0x10, &r, &r);
    const uint8_t* v = m.memory.at(0xA0000);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) ASSERT_EQ(v[y * 320 + x], x < 8 ? 0x28 : 0) << x << "," << y;
    }
}

TEST(Bios, ScrollMovesOnlyRowsChToDhAndFillsWithBh) {
    for (const bool graphics : {false, true}) {
        Session s;
        auto& m = s.machine();
        if (graphics) set_mode(0x13);
        // Mark each text row: a character in text, a pixel at the row's top left in 13h.
        for (int row = 0; row < 25; ++row) {
            if (graphics) {
                // A text row is 8 pixel lines of 320 bytes in mode 13h; in text mode it is 80
                // cells of two bytes, 160 in all.
                m.memory.write8(0xA0000 + row * 8 * 320, static_cast<uint8_t>(100 + row));
            } else {
                m.memory.write8(0xB8000 + row * 160, static_cast<uint8_t>('a' + row));
            }
        }
        dos::REGS r{};
        r.h.ah = 0x06;
        // Scroll up by two rows within rows 5 to 10. CL stays 0 from r{}, so with DL the window is
        // the full width.
        r.h.al = 2;
        r.h.ch = 5;
        r.h.dh = 10;
        r.h.dl = graphics ? 39 : 79;
        r.h.bh = 0x1F;
        dos::int86(0x10, &r, &r);
        auto mark = [&](int row) {
            return graphics ? m.memory.read8(0xA0000 + row * 8 * 320) : m.memory.read8(0xB8000 + row * 160);
        };
        const int base = graphics ? 100 : 'a';
        EXPECT_EQ(mark(4), base + 4) << graphics;
        // Row 5 now shows what was in row 7, and row 8 what was in row 10, the window's last. Rows
        // 9 and 10 have nothing to take and are filled.
        EXPECT_EQ(mark(5), base + 7) << graphics;
        EXPECT_EQ(mark(8), base + 10) << graphics;
        EXPECT_EQ(mark(9), graphics ? 0x1F : ' ') << graphics;
        EXPECT_EQ(mark(10), graphics ? 0x1F : ' ') << graphics;
        EXPECT_EQ(mark(11), base + 11) << graphics;
        if (!graphics) {
            EXPECT_EQ(m.memory.read8(0xB8000 + 10 * 160 + 1), 0x1F);
        }
    }
}

TEST(Keyboard, BufferHoldsFifteenKeysAndDropsTheNext) {
    Session s;
    auto& m = s.machine();
    // The low byte runs from 61h to 70h and does not carry into scan code 1Eh. The sixteenth key,
    // 70h, is the one dropped.
    for (int i = 0; i < 16; ++i) m.press_key(static_cast<uint16_t>(0x1E61 + i));
    EXPECT_EQ(m.keyboard.count(), 15);
    // Equal head and tail mean an empty buffer, so a full one must keep one of its sixteen slots
    // free, hence fifteen keys.
    EXPECT_NE(m.memory.read16(vpc::bda_kb_head), m.memory.read16(vpc::bda_kb_tail));
    for (int i = 0; i < 15; ++i) EXPECT_EQ(dos::getch(), 0x61 + i);
    EXPECT_EQ(m.memory.read16(vpc::bda_kb_head), m.memory.read16(vpc::bda_kb_tail));
    EXPECT_EQ(dos::kbhit(), 0);
}

TEST(Keyboard, KeyWithoutCharacterReadsAsZeroThenScanCode) {
    Session s;
    s.machine().press_key(*vpc::key_word_for("up"));
    s.machine().press_key(*vpc::key_word_for("a"));
    EXPECT_EQ(dos::kbhit(), 1);
    EXPECT_EQ(dos::getch(), 0);
    EXPECT_EQ(dos::kbhit(), 1);  // the scan code is still to come
    EXPECT_EQ(dos::getch(), 0x48);
    EXPECT_EQ(dos::getch(), 'a');
}

TEST(Keyboard, Int16hTestLeavesTheKeyAndReadTakesIt) {
    Session s;
    s.machine().press_key(0x011B);
    dos::REGS r{};
    r.h.ah = 0x01;
    r.x.cflag = 1;  // left over from before: the call clears it
    dos::int86(0x16, &r, &r);
    EXPECT_EQ(r.x.cflag, 0);
    // 40h is the zero flag. Clear means a key is waiting and AX holds its word.
    EXPECT_EQ(r.x.flags & 0x40, 0);
    EXPECT_EQ(r.x.ax, 0x011B);
    // AH 0 reads the key and removes it. Clearing r also keeps the check on AX from passing on the
    // old value.
    r = {};
    dos::int86(0x16, &r, &r);
    EXPECT_EQ(r.x.ax, 0x011B);
    r = {};
    r.h.ah = 0x01;
    dos::int86(0x16, &r, &r);
    EXPECT_EQ(r.x.flags & 0x40, 0x40);
}

TEST(Keyboard, ScriptedKeysArriveAtTheirTimeAndAutoKeyAfterTheWait) {
    Session s({"--keys", "2:esc", "--auto-key", "3"});
    EXPECT_EQ(dos::getch(), 27);
    EXPECT_EQ(s.machine().now_ns(), 2'000'000'000);
    // Nothing scripted is left, so the automatic space comes 3 s after this wait began at 2 s: 5 s
    // in all.
    EXPECT_EQ(dos::getch(), ' ');
    EXPECT_EQ(s.machine().now_ns(), 5'000'000'000);
}

TEST(Keyboard, AutoKeyZeroEndsAWaitThatWouldNeverEnd) {
    Session s({"--auto-key", "0"});
    EXPECT_THROW(dos::getch(), vpc::MachineStop);
}

TEST(FarHeap, BlocksTakeAParagraphHeaderAndExhaustionGivesNull) {
    Session s({"--mem", "125"});  // 128,000 bytes: one 64,000-byte block and not two
    // With its 16-byte header the block takes 64,016 bytes. Two would need 128,032, just over the
    // 128,000 there are.
    void* a = dos::farmalloc(64000);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(dos::farmalloc(64000), nullptr);
    // The failed request took nothing: 63,984 bytes are still free.
    EXPECT_NE(dos::farmalloc(1000), nullptr);
    // From here the calls go to t, the newer session. 126 KB is 129,024 bytes, which holds both
    // blocks.
    Session t({"--mem", "126"});
    EXPECT_NE(dos::farmalloc(64000), nullptr);
    EXPECT_NE(dos::farmalloc(64000), nullptr);
    EXPECT_EQ(dos::farmalloc(1000), nullptr);  // 992 bytes left, 1,024 needed
    // 900 bytes and the header are 916, rounded up to whole paragraphs 928, so this fits in the
    // 992.
    EXPECT_NE(dos::farmalloc(900), nullptr);
}

TEST(FarHeap, BlocksLieInConventionalMemoryAndDoNotOverlap) {
    Session s;
    auto& mem = s.machine().memory;
    const int64_t a = mem.address_of(dos::farmalloc(64000));
    const int64_t b = mem.address_of(dos::farmalloc(64000));
    EXPECT_GE(a, 0x10000);
    EXPECT_GE(b, a + 64000);
    // A0000h is where video memory begins, so the end of the second block is the one to check.
    EXPECT_LE(b + 64000, 0xA0000);
}

TEST(Pacing, EachVideoCopyIsShownForOneRefresh) {
    Session s;
    auto& m = s.machine();
    uint8_t* v = static_cast<uint8_t*>(dos::MK_FP(0xA000, 0));
    static uint8_t frame[64000];
    for (int i = 0; i < 5; ++i) dos::_fmemcpy(v, frame, 64000);
    // The first copy goes through at once and the other four wait for a refresh each.
    EXPECT_EQ(m.refresh_count(), 4u);
    dos::delay(20);  // a refresh passes: the next copy does not wait
    const uint64_t after_delay = m.refresh_count();
    dos::_fmemset(v, 0, 64000);
    EXPECT_EQ(m.refresh_count(), after_delay);
    dos::_fmemcpy(frame, v, 64000);  // not into video memory: no pacing
    EXPECT_EQ(m.refresh_count(), after_delay);
}

TEST(Pacing, FpsSetsTheRateAndZeroTurnsItOff) {
    {
        Session s({"--fps", "10"});
        uint8_t* v = static_cast<uint8_t*>(dos::MK_FP(0xA000, 0));
        for (int i = 0; i < 4; ++i) dos::_fmemset(v, i, 64000);
        // At 10 a second a write is due every 100 ms. The first does not wait, so four take 300
        // ms.
        EXPECT_EQ(s.machine().now_ns(), 300'000'000);
    }
    {
        Session s({"--fps", "0"});
        uint8_t* v = static_cast<uint8_t*>(dos::MK_FP(0xA000, 0));
        for (int i = 0; i < 4; ++i) dos::_fmemset(v, i, 64000);
        EXPECT_EQ(s.machine().now_ns(), 0);
    }
}

TEST(Pacing, KeyTestsPaceAndAdvanceTheClock) {
    Session s({"--fps", "0"});
    // With pacing by --fps off, the clock still moves at each key test, so a program polling for a
    // key reaches the time it is due.
    for (int i = 0; i < 3; ++i) dos::kbhit();
    EXPECT_EQ(s.machine().now_ns(), 3 * vpc::key_test_step_ns);
}

TEST(Random, LinearCongruenceAndRandomRange) {
    Session s({"--seed", "1"});
    dos::randomize();
    // state = 1 * 22695477 + 1 = 22695478; >> 16 = 346
    EXPECT_EQ(dos::rand(), 346);
    // srand(1) restarts the sequence, so the raw value is 346 again, and 34,600 / 32,768 gives 1.
    dos::srand(1);
    EXPECT_EQ(dos::random(100), 346 * 100 / 32768);
}

TEST(Arith, ToInt16TruncatesAndWraps) {
    // Fractions drop toward zero, then the low 16 bits are kept: 65,537.5 becomes 65,537 and then
    // 1. 1e30 is a multiple of 65,536, so nothing of it is left.
    const std::vector<std::pair<long double, int16_t>> cases = {
        {2.9L, 2},         {-2.9L, -2},        {-0.5L, 0},          {32767.9L, 32767},
        {32768.0L, -32768}, {65537.5L, 1},     {-32769.0L, 32767},  {1e30L, 0},
        {-1e30L, 0},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(vpc::to_int16(in), out) << static_cast<double>(in);
    EXPECT_EQ(vpc::wrap16(40000), -25536);
}

TEST(ShutDown, ACaptureFailingAtTheLastRefreshStillLetsEverythingFinish) {
    struct Failing : vpc::FrameSink {
        void on_refresh(uint64_t, const vpc::Screen&, bool) override { vpc::machine().fatal("disk full"); }
    };
    struct Finishing : vpc::FrameSink {
        // The machine takes ownership of the sink, so the flag lies in the test, where it can
        // still be read after the run.
        bool* finished;
        explicit Finishing(bool* f) : finished(f) {}
        void on_refresh(uint64_t, const vpc::Screen&, bool) override {}
        void finish(uint64_t) override { *finished = true; }
    };
    Session s;
    bool finished = false;
    // The failing sink goes in first, so a failure that cut the shutdown short would leave the
    // second one unfinished.
    s.machine().add_sink(std::make_unique<Failing>());
    s.machine().add_sink(std::make_unique<Finishing>(&finished));
    std::string message;
    const int code = vpc::execute([] { dos::printf("x\r"); return 0; }, &message);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(message, "disk full");
    EXPECT_TRUE(finished);
    EXPECT_EQ(s.mirror(), "x\r");  // the held-back CR went out too
}

TEST(ShutDown, AHostFailureStopsTheRunInOrderAndEverySinkFinishes) {
    // A capture that cannot be finished, a second one that can; the run fails
    // in the program (out of memory, a system error) or only at the finish.
    struct FailingFinish : vpc::FrameSink {
        void on_refresh(uint64_t, const vpc::Screen&, bool) override {}
        void finish(uint64_t) override { throw vpc::MachineStop{"recording failed", 1}; }
    };
    struct Finishing : vpc::FrameSink {
        bool* finished;
        explicit Finishing(bool* f) : finished(f) {}
        void on_refresh(uint64_t, const vpc::Screen&, bool) override {}
        void finish(uint64_t) override { *finished = true; }
    };
    const std::vector<std::pair<vpc::ProgramMain, std::string>> cases = {
        {[]() -> int { throw std::bad_alloc(); }, "out of memory"},
        {[]() -> int { throw std::runtime_error("no more descriptors"); }, "no more descriptors"},
        {[] { return 0; }, "recording failed"},
    };
    for (const auto& [entry, expected] : cases) {
        Session s;
        bool finished = false;
        s.machine().add_sink(std::make_unique<FailingFinish>());
        s.machine().add_sink(std::make_unique<Finishing>(&finished));
        std::string message;
        EXPECT_EQ(vpc::execute(entry, &message), 1) << expected;
        // In the first two cases the finish fails as well, yet the program's own failure is the
        // message kept.
        EXPECT_EQ(message, expected);
        EXPECT_TRUE(finished) << expected;
    }
}

TEST(Bios, PowerOnDataAreaIsThatOfMode3) {
    Session s;
    // Nothing sets a mode here: these values must be in place as soon as the session exists.
    const auto& m = s.machine().memory;
    EXPECT_EQ(m.read8(0x449), 3);       // mode
    EXPECT_EQ(m.read16(0x44A), 80);     // columns
    EXPECT_EQ(m.read8(0x484), 24);      // rows - 1
    EXPECT_EQ(m.read8(0x485), 16);      // character height
    EXPECT_EQ(m.read16(0x460), 0x0607); // cursor shape: lines 6..7
}
