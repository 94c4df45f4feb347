/*
 * Runs the four scenes in turn: main prepares the tables, text, layout and palette of a scene,
 * then repeats its step function until a key is waiting. The steps share p, the rendered text, the
 * dot offsets and the scroll position blarg, so these must be set before a scene's loop starts.
 * Testing for a key does not remove it, so a getch has to come between two loops, or the next
 * scene would end at once.
 */
#include "loader.h"

#include <cstring>

#include "dos.h"
#include "fades.h"
#include "loader_scroller.h"
#include "nusk.h"

namespace loader {

// The spaces are blank dot columns that bring the text in and out smoothly. Here 12 leading spaces
// make 96 columns, more than the 70 that layout 1 holds, so the scroller starts empty.
const char text1[] =
    "            "
    "Hello! This is Ashen Wicket of QOR.  This is a collection of neat scrollers and starfield type deals"
    "           ";
const char text2[] =
    "            "
    "Guess who? This is my normal smooth starfield. I'm going to Brevost tommorow!"
    "           ";
const char text3[] =
    "                        "
    "Greets to ME!  And lets see how ZaPH steals this code"
    "                       ";
const char text4[] =
    "                                                 "
    "QOR Coding: Still going strong in '93"
    "                                                ";

uint8_t* p;
particle QORBlow[blow::table_size];
int16_t total;

void Box::put(int16_t x, int16_t y, int16_t color) {
    // The offset is cut to 16 bits and not clipped to the picture: x = 5, y = 10 gives 3205, while
    // x = -1, y = 0 wraps to 65535. y must be 0 to 199, the range of precal.
    p[static_cast<uint16_t>(static_cast<uint32_t>(precal[y] + x) & 0xFFFFu)] = static_cast<uint8_t>(color);
}

namespace {

uint16_t peekword(uint16_t seg, uint16_t off) {
    uint16_t value;
    std::memcpy(&value, dos::MK_FP(seg, off), sizeof value);
    return value;
}

void clearframe() { dos::_fmemset(p, 0, 64000); }

}  // namespace

bool keywaiting() {
    dos::key_test_point();
    return peekword(0x0040, 0x001A) != peekword(0x0040, 0x001C);
}

void waitfor() {
    // Bit 3 of the status port is set during the retrace. The first loop waits for it to rise, the
    // second for it to fall, so a call made within a retrace returns at the end of that same one.
    while ((dos::inportb(0x3DA) & 0x08) == 0) {
    }
    while ((dos::inportb(0x3DA) & 0x08) != 0) {
    }
}

void plot(int16_t x, int16_t y, int16_t color) {
    p[static_cast<uint16_t>(static_cast<uint32_t>(320 * y + x) & 0xFFFFu)] = static_cast<uint8_t>(color);
}

void scrollerpalette() {
    for (int16_t k = 0; k <= 8; ++k) {
        // Text row r is drawn in colour 200 + r, so each row has its own shade: row 3 gets red 30,
        // green 30, blue 10.
        nusk::setpalcol(static_cast<int16_t>(200 + k), static_cast<int16_t>(10 * k),
                        static_cast<int16_t>(45 - 5 * k), 10);
    }
}

void greyramp() {
    for (int16_t i = 1; i <= 64; ++i) {
        nusk::setpalcol(i, i, i, i);
    }
}

void burstpalette() {
    for (int16_t i = 1; i <= 160; ++i) {
        nusk::setpalcol(i, static_cast<int16_t>(10 + i / 5), 0, 0);
    }
    // The scroller's entries 200 to 207 fall in this range and get blue 49 to 56, so scene 4 does
    // not call scrollerpalette.
    for (int16_t i = 161; i <= 254; ++i) {
        nusk::setpalcol(i, 10, 10, static_cast<int16_t>(i - 151));
    }
}

namespace {

void updatestars() {
    for (int16_t s = 0; s < star_count; ++s) {
        NStarField[s].update();
    }
}

}  // namespace

void scene1step() {
    drawscroller(scroll_width[1]);
    advancescroll(scroll_width[1]);
    waitfor();
    // The first wait starts the particle drawing just after a retrace; the second holds back the
    // next step until another has passed.
    blow::blowstep(QORBlow, total);
    waitfor();
}

void scene2step() {
    // Each star moves 24 times a step: once beside each dot column of its
    // index, then twice with all the others, in every text row.
    for (int16_t r = 0; r < 8; ++r) {
        for (int16_t c = 0; c < scroll_width[2]; ++c) {
            dot(r, c);
            // c is both a dot column and a star index, so scroll_width[2] must not exceed the
            // length of NStarField.
            NStarField[c].update();
        }
        updatestars();
        updatestars();
    }
    waitfor();
    advancescroll(scroll_width[2]);
}

void scene3step() {
    for (int16_t r = 0; r < 8; ++r) {
        for (int16_t c = 0; c < scroll_width[3]; ++c) {
            dot(r, c);
        }
        updatestars();
        updatestars();
    }
    advancescroll(scroll_width[3]);
    waitfor();
}

void scene4step(objectP* WallRite) {
    for (int16_t k = 0; k < burst_count; ++k) {
        WallRite[k].update();
    }
    // Drawn after the particles, the text covers them where they meet.
    drawscroller(scroll_width[4]);
    advancescroll(scroll_width[4]);
}

void main() {
    // strcpy checks no length, so a text and its final zero must fit in 500 bytes. The 4000
    // columns of disp set the same bound, at 8 columns a character.
    char string1[500];
    char string2[500];
    char string3[500];
    char string4[500];
    objectP WallRite[burst_count];

    // Preparation, still in text mode.
    for (int16_t y = 0; y < 200; ++y) {
        precal[y] = 320 * static_cast<int32_t>(y);
    }
    // The 8 x 8 font in the BIOS ROM; rendertext reads it, so it must be set first.
    chartable = static_cast<int8_t*>(dos::MK_FP(0xF000, 0xFA6E));
    p = static_cast<uint8_t*>(dos::MK_FP(0xA000, 0));
    std::strcpy(string1, text1);
    std::strcpy(string2, text2);
    std::strcpy(string3, text3);
    std::strcpy(string4, text4);
    rendertext(string1);
    makelayout(1);

    // Scene 1: the logo fades in and is blown apart above the scroller.
    nusk::modeonly::initgr256();
    dos::randomize();
    blow::setupblow();
    // The mode set comes before this, so its palette becomes the fade target. The logo is then
    // drawn while all entries are black and appears only with the fade.
    blow::holdpalette();
    blow::drawlogo(p, logo_top);
    blow::fadein();
    // Must follow fadein, which would otherwise raise these entries toward the held palette.
    scrollerpalette();
    blow::blowsetup(QORBlow, total, logo_top);
    blarg = 0;
    while (!keywaiting()) scene1step();

    // Scene 2: the twisted scroller in front of the starfield.
    dos::getch();
    makelayout(2);
    // The DAC is black from here on, so the clearing is not seen, and the scene has to set its own
    // colours again.
    blow::fadeout();
    clearframe();
    rendertext(string2);
    greyramp();
    for (int16_t s = 0; s < star_count; ++s) NStarField[s].init();
    scrollerpalette();
    blarg = 0;
    while (!keywaiting()) scene2step();

    // Scene 3: the jittering scroller at the top; its key is read only once
    // the scene is prepared.
    blow::fadeout();
    clearframe();
    greyramp();
    for (int16_t s = 0; s < star_count; ++s) NStarField[s].init();
    scrollerpalette();
    makelayout(3);
    rendertext(string3);
    dos::getch();
    blarg = 0;
    while (!keywaiting()) scene3step();

    // Scene 4: the centre burst and the spreading scroller, unpaced.
    blow::fadeout();
    clearframe();
    burstpalette();
    for (int16_t k = 0; k < burst_count; ++k) WallRite[k].init(160, 100);
    makelayout(4);
    dos::getch();
    blarg = 0;
    rendertext(string4);
    while (!keywaiting()) scene4step(WallRite);

    // The key that ended scene 4 stays in the keyboard buffer.
    blow::deinit();
    dos::printf("Quellvarance\nCoding: Ashen Wicket\n");
}

}  // namespace loader
