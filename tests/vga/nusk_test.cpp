/*
 * Checks the palette, fade, mode and cursor routines of nusk by their effect on an emulated PC.
 * Each test that calls them directly holds a Session, then reads back the DAC, video memory, the
 * BIOS data area, the clock or the current screen. Where the order or number of port writes
 * matters, tracing is switched on just before the call under test, so that the writes of the
 * preparation are not counted. One test goes through vpc::testing::run instead and judges the
 * finished run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "dos.h"
#include "nusk.h"
#include "testing.h"

using vpc::testing::Session;

namespace {

// Returns red, green and blue as the DAC stores them, three bytes an entry. The index is not
// checked and must lie in 0 to 255.
std::array<uint8_t, 3> dac(int index) {
    const auto& d = vpc::machine().vga.dac();
    return {d[index * 3], d[index * 3 + 1], d[index * 3 + 2]};
}

}  // namespace

TEST(Setpalcol, SendsLowBytesAndTheDacKeepsSixBits) {
    Session s;
    s.machine().probes().trace_ports = true;
    nusk::setpalcol(5, 64, 65, 127);
    const std::vector<vpc::PortWrite>& w = s.machine().probes().port_writes;
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[0].port, 0x3C8);
    EXPECT_EQ(w[0].value, 5);
    // The ports get the full bytes; the cut to six bits happens in the DAC. 64 is 1000000 in
    // binary and keeps 0, 65 keeps 1 and 127 keeps 63.
    EXPECT_EQ(w[1].value, 64);
    EXPECT_EQ(w[2].value, 65);
    EXPECT_EQ(w[3].value, 127);
    EXPECT_EQ(dac(5), (std::array<uint8_t, 3>{0, 1, 63}));
}

TEST(Setpalcol, IndexIsTheLowByte) {
    Session s;
    nusk::setpalcol(300, 1, 2, 3);  // low byte 44
    nusk::setpalcol(-1, 4, 5, 6);   // low byte 255
    EXPECT_EQ(dac(44), (std::array<uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(dac(255), (std::array<uint8_t, 3>{4, 5, 6}));
}

TEST(Getpalcol, StoresRedThenBlueThenGreen) {
    Session s;
    nusk::setpalcol(9, 10, 20, 30);
    // Starting from 0xFFFF shows that the whole 16-bit word is stored, since a byte store would
    // leave 0xFF in the upper half.
    uint16_t r = 0xFFFF, g = 0xFFFF, b = 0xFFFF;
    nusk::getpalcol(9 + 256, &r, &g, &b);  // index is the low byte
    EXPECT_EQ(r, 10);
    EXPECT_EQ(g, 20);
    EXPECT_EQ(b, 30);
    uint16_t shared = 0, other = 0;
    // With two outputs in one variable, the later store wins. Reading 20 rather than 30 shows
    // green is stored after blue, and the next call shows it is stored after red too.
    nusk::getpalcol(9, &other, &shared, &shared);  // green and blue aliased
    EXPECT_EQ(shared, 20);
    nusk::getpalcol(9, &shared, &shared, &other);  // red and green aliased
    EXPECT_EQ(shared, 20);
    EXPECT_EQ(other, 30);
}

TEST(Getpalcol, ValuesNeverExceedSixBits) {
    Session s;
    nusk::initgr256();
    for (int16_t i = 0; i < 256; ++i) {
        uint16_t r = 0, g = 0, b = 0;
        nusk::getpalcol(i, &r, &g, &b);
        // The OR of the three is at most 63 exactly when none of them has a bit above the sixth.
        EXPECT_LE(r | g | b, 63) << i;
    }
}

TEST(Fadetxt, WritesEveryEntryEveryStepAndTakes64Times30ms) {
    Session s;
    nusk::initgr256();
    // With the faded entries black from the start, a fade that skipped black entries or stopped
    // early would show up as fewer writes or less time.
    for (int16_t i = 0; i < 64; ++i) nusk::setpalcol(i, 0, 0, 0);  // already black
    // Entry 64 is the first one past the faded range, so it must keep its colour.
    nusk::setpalcol(64, 50, 40, 30);
    s.machine().probes().trace_ports = true;
    const int64_t before = s.machine().now_ns();
    nusk::fadetxt();
    const int64_t elapsed = s.machine().now_ns() - before;
    // 64 steps of 30 ms make 1.92 s on the machine's own clock, not the host's.
    EXPECT_EQ(elapsed, 64 * 30'000'000LL);
    int index_writes = 0;
    int data_writes = 0;
    for (const auto& w : s.machine().probes().port_writes) {
        // The comparison adds 1 for a match and 0 otherwise.
        index_writes += w.port == 0x3C8;
        data_writes += w.port == 0x3C9;
    }
    EXPECT_EQ(index_writes, 64 * 64);
    EXPECT_EQ(data_writes, 64 * 64 * 3);
    EXPECT_EQ(dac(64), (std::array<uint8_t, 3>{50, 40, 30}));  // entries above 63 untouched
}

TEST(Fadetxt, EachStepTakesOneUnitOffEveryNonzeroComponent) {
    Session s;
    nusk::initgr256();
    // Entry j starts at (j, 63 - j, j % 5): every start value 0..63 occurs.
    for (int16_t j = 0; j < 64; ++j) nusk::setpalcol(j, j, 63 - j, j % 5);
    s.machine().probes().trace_ports = true;
    nusk::fadetxt();
    // Each entry write is the index to 3C8h and three data bytes.
    std::vector<std::array<int, 4>> writes;
    const auto& w = s.machine().probes().port_writes;
    for (size_t n = 0; n < w.size(); ++n) {
        if (w[n].port != 0x3C8) continue;
        // Keeps the three reads after the index write inside the trace.
        ASSERT_LT(n + 3, w.size());
        writes.push_back({w[n].value, w[n + 1].value, w[n + 2].value, w[n + 3].value});
    }
    ASSERT_EQ(writes.size(), 64u * 64u);
    // The value a component should have after a number of steps, held at 0: a start of 3 gives 2,
    // 1, 0 and then stays at 0.
    auto after = [](int start, int steps) { return std::max(start - steps, 0); };
    for (int step = 1; step <= 64; ++step) {
        for (int j = 0; j < 64; ++j) {
            const std::array<int, 4> want = {j, after(j, step), after(63 - j, step), after(j % 5, step)};
            // Writes come step by step, with entries in ascending order within a step, so step 2,
            // entry 3 is at 64 + 3 = 67.
            ASSERT_EQ(writes[(step - 1) * 64 + j], want) << "step " << step << ", entry " << j;
        }
    }
}

TEST(Hires, SelectsFourHundredLinesItself) {
    // Whatever scan lines were selected before, hires selects 400 before its
    // mode set; the mode-3 set is refused with fewer.
    static uint8_t lines;
    for (uint8_t al : {0, 1}) {  // 200, 350
        // The lambda captures nothing, so the value reaches it through the static variable, which
        // must be set before the run starts.
        lines = al;
        const auto r = vpc::testing::run([] {
            dos::REGS regs{};
            regs.h.ah = 0x12;
            regs.h.al = lines;
            regs.h.bl = 0x30;
            // Video BIOS function 12h with BL = 30h selects the scan lines that the next text mode
            // set uses.
            dos::int86(0x10, &regs, &regs);
            nusk::hires();
            return 0;
        });
        EXPECT_EQ(r.exit_code, 0) << int(lines) << ": " << r.error;
        EXPECT_EQ(r.final_screen.kind, vpc::ScreenKind::text80x50) << int(lines);
    }
}

TEST(Fadetxt, EndsWithEntries0To63Black) {
    Session s;
    nusk::initgr256();
    nusk::setpalcol(15, 63, 63, 63);
    nusk::fadetxt();
    for (int i = 0; i < 64; ++i) EXPECT_EQ(dac(i), (std::array<uint8_t, 3>{0, 0, 0})) << i;
}

TEST(Initgr256, SecondCallClearsAgainRestoresPaletteAndReturnsTheSamePointer) {
    Session s;
    int8_t* first = nusk::initgr256();
    EXPECT_EQ(static_cast<void*>(first), dos::MK_FP(0xA000, 0));
    // Dirties a pixel and a palette entry, so that the second call has something to clear and
    // restore.
    first[100] = 7;
    nusk::setpalcol(1, 63, 63, 63);
    int8_t* second = nusk::initgr256();
    EXPECT_EQ(first, second);
    EXPECT_EQ(second[100], 0);
    EXPECT_EQ(dac(1), (std::array<uint8_t, 3>{0, 0, 42}));
}

TEST(Hires, GivesEmpty80x50TextFromAnyMode) {
    for (const char* from : {"text", "13h", "hires"}) {
        Session s;
        if (std::string(from) == "13h") {
            int8_t* v = nusk::initgr256();
            v[5] = 9;
        } else if (std::string(from) == "hires") {
            nusk::hires();
        }
        // Text written in the starting mode must be gone afterwards, even when the mode was
        // already the 80x50 one.
        dos::printf("leftover");
        nusk::hires();
        const vpc::Screen screen = s.machine().current_screen();
        EXPECT_EQ(screen.kind, vpc::ScreenKind::text80x50) << from;
        // Cells are pairs of character and attribute; an empty one is a space in 07h, light grey
        // on black.
        for (size_t i = 0; i < screen.text.size(); i += 2) {
            ASSERT_EQ(screen.text[i], ' ') << from << " cell " << i / 2;
            ASSERT_EQ(screen.text[i + 1], 0x07) << from;
        }
    }
}

TEST(Nond256, LeavesTheDisplayUnchanged) {
    Session s;
    int8_t* v = nusk::initgr256();
    v[0] = 5;
    nusk::setpalcol(3, 1, 2, 3);
    nusk::nond256();
    EXPECT_TRUE(s.machine().vga.graphics());
    EXPECT_EQ(v[0], 5);
    EXPECT_EQ(dac(3), (std::array<uint8_t, 3>{1, 2, 3}));
}

TEST(Nocursor, SetsTheHideBitAndTheDisplayShowsNoCursor) {
    Session s;
    // Checked first, so that the missing cursor below is due to the call and not to the dark half
    // of the blink.
    ASSERT_TRUE(s.machine().current_screen().cursor.shown);  // refresh 0: the blink's lit half
    nusk::nocursor();
    // 0x461 is the BIOS data area's copy of the cursor start line, in which bit 5 turns the cursor
    // off.
    EXPECT_EQ(s.machine().memory.read8(0x461) & 0x20, 0x20);
    EXPECT_FALSE(s.machine().current_screen().cursor.shown);
}
