// One spritesweep frame, unpaced (--fps 0): the background copy, the balls,
// the copy to the screen and the clear of page1.
#include <benchmark/benchmark.h>

#include "dos.h"
#include "nusk.h"
#include "testing.h"
#include "videoswa.h"

namespace {

// Offsets of the balls from the first one's top row, in drawing order.
constexpr int16_t offsets[11] = {0, 10, -10, 20, -30, 40, -40, 50, -50, 60, -60};

void Frame(benchmark::State& state) {
    using namespace spritesweep;
    vpc::testing::Session session({"--fps", "0"});
    page1 = static_cast<uint8_t*>(dos::farmalloc(64000));
    background = static_cast<uint8_t*>(dos::farmalloc(64000));
    vidmem = static_cast<uint8_t*>(dos::MK_FP(0xA000, 0));
    nusk::modeonly::initgr256();
    dos::_fmemset(background, 0, 64000);
    dos::_fmemset(page1, 0, 64000);
    pallette();
    setup_background(1, 1);
    const auto balls = static_cast<int16_t>(state.range(0));
    int16_t column = 20;
    for (auto _ : state) {
        pre_stage();
        for (int16_t k = 0; k < balls; ++k) draw_ball(column, static_cast<int16_t>(75 + offsets[k]));
        stage();
        column = static_cast<int16_t>(column < 268 ? column + 2 : 20);
    }
    benchmark::DoNotOptimize(vidmem[0]);
}
BENCHMARK(Frame)->Arg(0)->Arg(2)->Arg(11)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
