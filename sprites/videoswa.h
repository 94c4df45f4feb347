// VIDEOSWA: spritesweep, a column of shaded ball sprites sweeping left and
// right over a title picture, composed off-screen over a background frame.
#pragma once

#include <cstdint>

namespace spritesweep {

// The pictures: one word per pixel, row by row; the low byte is the palette
// index, a word of 0 is transparent.
constexpr int16_t title_width = 319;
constexpr int16_t title_height = 98;
constexpr int16_t ball_width = 24;
constexpr int16_t ball_height = 20;
extern const uint16_t TITLE[title_width * title_height];
extern const uint16_t BALL[ball_width * ball_height];

// Frames of 64,000 bytes: the title on black, the frame being composed, the
// screen.
extern uint8_t* background;
extern uint8_t* page1;
extern uint8_t* vidmem;

// The loop counter of main and the left column of every ball of the sweep.
extern int16_t i;

// Loads the 80 palette entries of the two pictures.
void pallette();
// Draws TITLE into background with its top-left pixel at (xloc, yloc).
void setup_background(int16_t xloc, int16_t yloc);
// Draws BALL into page1 with its top-left pixel at (xloc, yloc).
void draw_ball(int16_t xloc, int16_t yloc);
// Copies background into page1.
void pre_stage();
// Copies page1 to the screen, then clears page1.
void stage();

void main();

}  // namespace spritesweep
