// VIDEOSWA: spritesweep. Types its notes on the console, waits for a key,
// fades the screen through grey, shows the title and sweeps a column of up
// to 11 ball sprites left and right over it, faster each cycle, until a key
// is waiting. Every frame is composed in page1 over a copy of background and
// copied whole to the screen, so nothing flickers.
#include "videoswa.h"

#include "dos.h"
#include "nomemory.h"
#include "nusk.h"

namespace spritesweep {

uint8_t* background = nullptr;
uint8_t* page1 = nullptr;
uint8_t* vidmem = nullptr;
int16_t i = 0;

namespace {

constexpr uint16_t frame_bytes = 64000;

// One rule for both pictures: row by row, a nonzero word writes its low byte,
// a zero word leaves the frame as it is. Nothing is clipped. The offset is a
// 16-bit segment offset as on the original, so a picture placed partly
// outside the frame stays within the frame's 64 KB segment.
void blit(uint8_t* frame, const uint16_t* picture, int16_t width, int16_t height, int16_t xloc,
          int16_t yloc) {
    int32_t t = 0;
    for (int16_t y = 0; y < height; ++y) {
        for (int16_t x = 0; x < width; ++x) {
            const uint16_t word = picture[t];
            if (word != 0) {
                const auto offset = static_cast<uint16_t>((yloc + y) * 320 + xloc + x);
                frame[offset] = static_cast<uint8_t>(word & 0xFF);
            }
            ++t;
        }
    }
}

}  // namespace

void pallette() {
    using nusk::setpalcol;
    // The ball: 15 greens, 97 the brightest.
    setpalcol(97, 0, 59, 0);
    setpalcol(98, 0, 56, 0);
    setpalcol(99, 0, 53, 0);
    setpalcol(100, 1, 50, 0);
    setpalcol(101, 1, 47, 0);
    setpalcol(102, 1, 44, 0);
    setpalcol(103, 1, 41, 0);
    setpalcol(104, 1, 38, 0);
    setpalcol(105, 1, 34, 0);
    setpalcol(106, 1, 31, 0);
    setpalcol(107, 1, 28, 0);
    setpalcol(108, 1, 25, 0);
    setpalcol(109, 1, 22, 0);
    setpalcol(110, 1, 19, 0);
    setpalcol(111, 1, 16, 0);
    // The title.
    setpalcol(1, 0, 0, 42);
    setpalcol(7, 42, 42, 42);
    setpalcol(8, 21, 21, 21);
    setpalcol(9, 21, 21, 63);
    setpalcol(20, 45, 45, 45);
    setpalcol(21, 42, 42, 42);
    setpalcol(22, 38, 38, 38);
    setpalcol(23, 35, 35, 35);
    setpalcol(24, 31, 31, 31);
    setpalcol(25, 28, 28, 28);
    setpalcol(26, 25, 25, 25);
    setpalcol(27, 21, 21, 21);
    setpalcol(28, 18, 18, 18);
    setpalcol(29, 14, 14, 14);
    setpalcol(30, 11, 11, 11);
    setpalcol(31, 8, 8, 8);
    setpalcol(35, 53, 0, 0);
    setpalcol(38, 44, 0, 0);
    setpalcol(40, 38, 0, 0);
    setpalcol(41, 34, 0, 0);
    setpalcol(42, 31, 0, 0);
    setpalcol(45, 22, 0, 0);
    setpalcol(47, 16, 0, 0);
    setpalcol(135, 0, 23, 39);
    setpalcol(137, 46, 47, 63);
    setpalcol(138, 39, 39, 63);
    setpalcol(139, 31, 32, 63);
    setpalcol(140, 23, 24, 63);
    setpalcol(141, 16, 16, 63);
    setpalcol(142, 8, 9, 63);
    setpalcol(143, 0, 1, 63);
    setpalcol(144, 0, 0, 63);
    setpalcol(145, 0, 0, 59);
    setpalcol(146, 0, 0, 56);
    setpalcol(147, 0, 0, 53);
    setpalcol(148, 0, 0, 50);
    setpalcol(149, 0, 0, 47);
    setpalcol(150, 0, 0, 44);
    setpalcol(151, 0, 0, 41);
    setpalcol(152, 0, 0, 38);
    setpalcol(153, 0, 0, 34);
    setpalcol(154, 0, 0, 31);
    setpalcol(155, 0, 0, 28);
    setpalcol(156, 0, 0, 25);
    setpalcol(157, 0, 0, 22);
    setpalcol(158, 0, 0, 19);
    setpalcol(159, 0, 0, 16);
    setpalcol(160, 10, 10, 10);
    setpalcol(172, 20, 0, 33);
    setpalcol(173, 17, 0, 28);
    setpalcol(174, 13, 0, 22);
    setpalcol(175, 10, 0, 16);
    setpalcol(218, 23, 16, 8);
    setpalcol(219, 21, 15, 7);
    setpalcol(221, 16, 12, 6);
    setpalcol(223, 10, 8, 3);
    setpalcol(227, 0, 0, 7);
    setpalcol(228, 0, 0, 11);
    setpalcol(232, 0, 0, 13);
    setpalcol(233, 7, 7, 7);
    setpalcol(234, 19, 19, 19);
    setpalcol(235, 23, 23, 23);
    setpalcol(236, 16, 16, 16);
    setpalcol(237, 12, 12, 12);
    setpalcol(238, 13, 13, 13);
}

void setup_background(int16_t xloc, int16_t yloc) {
    blit(background, TITLE, title_width, title_height, xloc, yloc);
}

void draw_ball(int16_t xloc, int16_t yloc) { blit(page1, BALL, ball_width, ball_height, xloc, yloc); }

void pre_stage() { dos::_fmemcpy(page1, background, frame_bytes); }

void stage() {
    dos::_fmemcpy(vidmem, page1, frame_bytes);
    dos::_fmemset(page1, 0, frame_bytes);
}

void main() {
    // Each note is printed whole, the zero bytes after its text included.
    char string1[79] = "Notes about this demo: While watching keep in mind that each ball is a";
    char string2[79] = "single sprite, and originally are a square sprite with hidden flash using";
    char string3[79] = "an interesting technique. AND NOTICE NO FLICKER!!!";

    for (i = 0; i < 79; ++i) {
        dos::printf("%c", string1[i]);
        dos::delay(3);
    }
    dos::printf("\n");
    for (i = 0; i < 79; ++i) {
        dos::printf("%c", string2[i]);
        dos::delay(2);
    }
    dos::printf("\n");
    for (i = 0; i < 79; ++i) {
        dos::printf("%c", string3[i]);
        dos::delay(1);
    }
    dos::delay(100);
    dos::printf("\n\n     ...This psuedo-mini-demo was coded by Dusk Harvest...\n");
    dos::printf("\n\n\n\n\npress any key to start this shitty thing...");
    dos::getch();

    page1 = static_cast<uint8_t*>(dos::farmalloc(frame_bytes));
    background = static_cast<uint8_t*>(dos::farmalloc(frame_bytes));
    // The original does not test the requests; we stop before the mode
    // switch rather than write through a null frame.
    nomemory::check(page1, background);
    vidmem = static_cast<uint8_t*>(dos::MK_FP(0xA000, 0));
    nusk::modeonly::initgr256();
    dos::_fmemset(background, 0, frame_bytes);
    dos::_fmemset(vidmem, 0, frame_bytes);
    dos::_fmemset(page1, 0, frame_bytes);
    int16_t ypos = 75;
    int16_t xpos = 0;

    // Grey fade, unpaced: up through the greys to 62, then white, then down
    // to grey 2, which stays on the screen.
    for (i = 0; i <= 62; ++i) nusk::setpalcol(i, i, i, i);
    for (i = 0; i <= 62; ++i) dos::_fmemset(vidmem, i, frame_bytes);
    for (i = 63; i >= 2; --i) nusk::setpalcol(i, i, i, i);
    for (i = 63; i >= 2; --i) dos::_fmemset(vidmem, i, frame_bytes);

    pallette();
    setup_background(1, 1);
    dos::_fmemcpy(page1, background, frame_bytes);
    stage();

    int16_t add = 1;
    int16_t balls = 3;
    // One frame at column i: balls - 1 balls, alternating below and above
    // the first. The original's offsets skip -20 and +30.
    auto frame = [&]() {
        pre_stage();
        if (balls > 1) draw_ball(i, ypos);
        if (balls > 2) draw_ball(i, ypos + 10);
        if (balls > 3) draw_ball(i, ypos - 10);
        if (balls > 4) draw_ball(i, ypos + 20);
        if (balls > 5) draw_ball(i, ypos - 30);
        if (balls > 6) draw_ball(i, ypos + 40);
        if (balls > 7) draw_ball(i, ypos - 40);
        if (balls > 8) draw_ball(i, ypos + 50);
        if (balls > 9) draw_ball(i, ypos - 50);
        if (balls > 10) draw_ball(i, ypos + 60);
        if (balls > 11) draw_ball(i, ypos - 60);
        stage();
    };
    // The key is tested once per cycle and never read.
    while (!dos::kbhit()) {
        ++xpos;
        for (i = 20; i < 270; i = i + xpos + 1) frame();
        for (i = 270; i > 20; i = i - xpos - 1) frame();
        if (xpos > 50) xpos = xpos / 2;
        if (add == 1) ++balls;
        if (add == 0) --balls;
        if (balls > 11) add = 0;
        if (balls < 1) add = 1;
    }

    dos::clrscr();
    dos::printf("\nCoded by Dusk Harvest\n");
}

}  // namespace spritesweep
