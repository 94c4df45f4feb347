// The text cursor the VGA hands the host with each picture: at the BIOS
// cursor position, over the lines of the cursor shape, in the cell's
// foreground colour, blinking eight refreshes on and eight off; never in
// the pixels, and never a reason for a new captured frame.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dos.h"
#include "testing.h"

using vpc::testing::Session;
using vpc::TextCursor;

namespace {

void bios_video(uint8_t ah, uint8_t al = 0, uint8_t bl = 0, uint8_t ch = 0, uint8_t cl = 0, uint8_t dh = 0,
                uint8_t dl = 0) {
    dos::REGS r{};
    r.h.ah = ah;
    r.h.al = al;
    r.h.bl = bl;
    r.h.ch = ch;
    r.h.cl = cl;
    r.h.dh = dh;
    r.h.dl = dl;
    dos::int86(0x10, &r, &r);
}

void set_cursor(int column, int row) { bios_video(0x02, 0, 0, 0, 0, static_cast<uint8_t>(row), static_cast<uint8_t>(column)); }
void set_shape(uint8_t start, uint8_t end) { bios_video(0x01, 0, 0, start, end); }

// The cursor at a refresh of the blink's lit half.
TextCursor lit(vpc::Machine& m) { return m.vga.cursor(m.memory, 0); }

TextCursor expected(int x, int y, int lines, uint8_t colour) {
    TextCursor c;
    c.shown = true;
    c.x = static_cast<uint16_t>(x);
    c.y = static_cast<uint16_t>(y);
    c.lines = static_cast<uint16_t>(lines);
    c.colour = colour;
    return c;
}

// Takes every picture the machine presents.
struct Presented {
    uint64_t refresh;
    bool changed;
    TextCursor cursor;
};
class RecordingHost : public vpc::Host {
public:
    explicit RecordingHost(std::vector<Presented>* out) : out_(out) {}
    void present(uint64_t refresh, const vpc::Screen& screen, bool changed,
                 const std::vector<uint8_t>& /*changed_rows*/) override {
        out_->push_back({refresh, changed, screen.cursor});
    }

private:
    std::vector<Presented>* out_;
};

}  // namespace

TEST(TextCursor, FollowsThePositionShapeAndColourIn80x25) {
    Session s;
    vpc::Machine& m = s.machine();
    // After the mode set: top left, the underline of lines 6..7 of an 8-line
    // cell, which the 16-line cell shows on lines 13..14; light grey text.
    EXPECT_EQ(lit(m), expected(0, 13, 2, 7));

    set_cursor(79, 24);
    EXPECT_EQ(lit(m), expected(79 * 8, 24 * 16 + 13, 2, 7));

    // A block over the whole cell, in the foreground colour of the cell
    // under it: yellow (text colour 14 shows DAC entry 62).
    set_cursor(5, 3);
    m.memory.write8(0xB8000 + (3 * 80 + 5) * 2 + 1, 0x1E);
    set_shape(0, 15);
    EXPECT_EQ(lit(m), expected(40, 48, 16, 62));
    // Lines beyond the cell end with it.
    set_shape(12, 20);
    EXPECT_EQ(lit(m), expected(40, 48 + 12, 4, 62));
}

TEST(TextCursor, In80x50TheShapeIsInLinesOfTheEightLineCell) {
    Session s;
    vpc::Machine& m = s.machine();
    bios_video(0x12, 0x02, 0x30);  // 400 scan lines
    bios_video(0x00, 0x03);        // text mode
    bios_video(0x11, 0x12, 0x00);  // the 8 x 8 font: 50 rows
    ASSERT_EQ(m.vga.text_rows(), 50);
    set_cursor(2, 49);
    EXPECT_EQ(lit(m), expected(16, 49 * 8 + 6, 2, 7));
    set_shape(0, 7);
    EXPECT_EQ(lit(m), expected(16, 49 * 8, 8, 7));
}

TEST(TextCursor, HiddenByTheShapeOffTheScreenAndInMode13h) {
    const TextCursor none{};
    {
        Session s;
        set_shape(0x20, 0);  // what nocursor asks for: bit 5 of the start line
        EXPECT_EQ(lit(s.machine()), none);
        set_shape(6, 7);
        EXPECT_TRUE(lit(s.machine()).shown);
        set_shape(9, 3);     // starts below its end
        EXPECT_EQ(lit(s.machine()), none);
    }
    {
        Session s;
        set_cursor(10, 25);  // the BIOS takes any row; the VGA shows none there
        EXPECT_EQ(lit(s.machine()), none);
        set_cursor(80, 0);
        EXPECT_EQ(lit(s.machine()), none);
    }
    {
        Session s;
        bios_video(0x00, 0x13);
        EXPECT_EQ(lit(s.machine()), none);
        EXPECT_EQ(s.machine().current_screen().cursor, none);
    }
}

TEST(TextCursor, BlinksEightRefreshesOnAndEightOff) {
    Session s;
    vpc::Machine& m = s.machine();
    for (uint64_t refresh = 0; refresh < 48; ++refresh) {
        const bool on = refresh < 8 || (refresh >= 16 && refresh < 24) || (refresh >= 32 && refresh < 40);
        const TextCursor c = m.vga.cursor(m.memory, refresh);
        EXPECT_EQ(c.shown, on) << refresh;
        if (on) EXPECT_EQ(c, lit(m)) << refresh;
        else EXPECT_EQ(c, TextCursor{}) << refresh;
    }
}

TEST(TextCursor, TheHostSeesTheBlinkWhileThePictureStays) {
    Session s;
    vpc::Machine& m = s.machine();
    std::vector<Presented> seen;
    m.set_host(std::make_unique<RecordingHost>(&seen));
    dos::delay(600);  // about 42 refreshes of a text screen that stays
    ASSERT_GE(seen.size(), 40u);
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].changed, i == 0) << seen[i].refresh;
        EXPECT_EQ(seen[i].cursor.shown, (seen[i].refresh / 8) % 2 == 0) << seen[i].refresh;
        if (seen[i].cursor.shown) {
            EXPECT_EQ(seen[i].cursor, expected(0, 13, 2, 7)) << seen[i].refresh;
        }
    }
}

TEST(TextCursor, NeitherABlinkNorAMoveMakesACapturedFrame) {
    // The program's settings, for a program without captures.
    static uint16_t wait_ms;
    static bool move;
    auto frames_of = [](uint16_t wait, bool moving) {
        wait_ms = wait;
        move = moving;
        return vpc::testing::run([] {
            dos::printf("text");
            for (int step = 0; step < 4; ++step) {
                dos::delay(static_cast<uint16_t>(wait_ms / 4));
                if (move) set_cursor(step, 1);
            }
            set_cursor(10, 2);
            dos::delay(100);
            return 0;
        });
    };
    const auto still = frames_of(100, false);
    const auto longer = frames_of(2000, false);
    const auto moving = frames_of(2000, true);
    ASSERT_EQ(still.exit_code, 0);
    // The text screen stands still: the same frames however long it shows,
    // and whatever the cursor does.
    std::vector<uint64_t> r1, r2, r3;
    for (const auto& f : still.frames) r1.push_back(f.refresh);
    for (const auto& f : longer.frames) r2.push_back(f.refresh);
    for (const auto& f : moving.frames) r3.push_back(f.refresh);
    EXPECT_EQ(r1, r2);
    EXPECT_EQ(r1, r3);
    // Captured pixels never hold the cursor: the cell under it is blank.
    const vpc::Screen& last = longer.final_screen;
    for (int line = 0; line < 16; ++line) {
        for (int x = 80; x < 88; ++x) EXPECT_EQ(last.pixel(x, 2 * 16 + line), 0) << x << "," << line;
    }
    // The result's screens keep the cursor the machine handed on (the run
    // ends at 2.1 s, refresh 147, amid the lit refreshes 144..151).
    EXPECT_EQ(last.cursor, expected(80, 2 * 16 + 13, 2, 7));
}
