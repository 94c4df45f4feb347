// LOADER: the loader program, an intro of four scenes, each ended by a key:
//   1. the logo fades in near the top and is blown apart above a twisted scroller;
//   2. a larger twisted scroller in front of a starfield;
//   3. a double-spaced, jittering scroller at the top, in front of the starfield;
//   4. a burst of red particles from the screen centre with a full-width
//      scroller whose rows spread apart toward the screen edges.
// Then 80 x 25 text and two credit lines. Scene 1 waits for two vertical
// retraces per step, scenes 2 and 3 for one, scene 4 for none.
#pragma once

#include <cstdint>

#include "logo_blow.h"
#include "loader_stars.h"

namespace loader {

// The logo particles bounce below row 0 and on the floor row 119, above the
// scroller; their pixels go through the row table precal.
struct Box {
    static constexpr int16_t top = 0;
    static constexpr int16_t floor = 119;
    static void put(int16_t x, int16_t y, int16_t color);
};
using particle = blow::object<Box>;

constexpr int16_t logo_top = 10;
constexpr int16_t burst_count = 750;

// The four scroller texts with their leading and trailing spaces.
extern const char text1[];
extern const char text2[];
extern const char text3[];
extern const char text4[];

extern uint8_t* p;  // the video frame, A000:0000
extern particle QORBlow[blow::table_size];
extern int16_t total;

// A key is waiting when the BIOS keyboard buffer's head and tail words
// differ; the key stays in the buffer.
bool keywaiting();
// Returns at the end of a vertical retrace.
void waitfor();
// The direct form of plot; nothing calls it.
void plot(int16_t x, int16_t y, int16_t color);

// The scroller palette: entries 200..208.
void scrollerpalette();
// Grey ramp 1..64 for the starfield scenes.
void greyramp();
void burstpalette();

// One step of each scene.
void scene1step();
void scene2step();
void scene3step();
void scene4step(objectP* WallRite);

void main();

}  // namespace loader
