#include "loader_stars.h"

#include <cstdlib>

#include "arith.h"
#include "dos.h"
#include "loader.h"
#include "loader_scroller.h"

namespace loader {

objec NStarField[75];

namespace {

// A star's pixel: the column added to the row table, low 16 bits.
void star_pixel(int16_t x, int16_t y, int16_t color) {
    p[static_cast<uint16_t>(static_cast<uint32_t>(precal[y] + x) & 0xFFFFu)] = static_cast<uint8_t>(color);
}

// A burst particle's pixel: 320 * y + x in 16 bits.
void burst_pixel(int16_t x, int16_t y, int16_t color) {
    p[static_cast<uint16_t>(static_cast<uint32_t>(320 * y + x) & 0xFFFFu)] = static_cast<uint8_t>(color);
}

}  // namespace

void objec::init() {
    star_pixel(x, y, 0);
    x = dos::random(320);
    y = dos::random(200);
    dx = static_cast<int16_t>(dos::random(21) + 5);
    count = 0;
}

void objec::update() {
    count = vpc::wrap16(count + 1);
    // A signed remainder: where count wraps to -32768 one interval is
    // 2 * (32768 mod dx) calls long instead of dx.
    if (count % dx != 0) return;
    star_pixel(x, y, 0);
    x = static_cast<int16_t>(x - 1);
    if (x < 0) {
        x = 319;
        y = dos::random(200);
        dx = static_cast<int16_t>(dos::random(21) + 5);
    }
    star_pixel(x, y, static_cast<int16_t>((69 - 3 * dx) & 0xFF));
}

namespace {

void draw_velocity(objectP& particle) {
    do {
        particle.dx = static_cast<int16_t>(dos::random(35) - 17);
        particle.dy = static_cast<int16_t>(dos::random(35) - 17);
    } while (particle.dx == 0 && particle.dy == 0);
}

}  // namespace

void objectP::init(int16_t xx, int16_t yy) {
    origx = xx;
    origy = yy;
    x = xx;
    y = yy;
    draw_velocity(*this);
    color = 32;
    hide = 0;
}

void objectP::update() {
    burst_pixel(x, y, 0);
    x = static_cast<int16_t>(x + dx);
    y = static_cast<int16_t>(y + dy);
    if (x > 319 || y > 199 || x < 0 || y < 0) {
        x = origx;
        y = origy;
        draw_velocity(*this);
    }
    burst_pixel(x, y, static_cast<int16_t>(std::abs(x - 160)));
}

}  // namespace loader
