// The dot programs' frames and whole runs, unpaced (--fps 0).
#include <benchmark/benchmark.h>

#include "dos.h"
#include "dotdemo.h"
#include "engine.h"
#include "flydots/engine.h"
#include "flydots/gamma.h"
#include "nusk.h"
#include "qor.h"
#include "testing.h"

namespace {

const std::vector<std::string> unpaced = {"--fps", "0"};

// One flydots frame: 1,872 projections and the two frame copies, seen from
// the start of the flight, where every point is on screen.
void FlydotsFrame(benchmark::State& state) {
    vpc::testing::Session session(unpaced);
    flydots::main();
    flydots::vidmem = nusk::initgr256();
    flydots::page1 = static_cast<uint8_t*>(dos::farmalloc(dots3d::framebytes));
    flydots::blank = static_cast<uint8_t*>(dos::farmalloc(dots3d::framebytes));
    dos::_fmemset(flydots::page1, 0, dots3d::framebytes);
    dos::_fmemset(flydots::blank, 0, dots3d::framebytes);
    flydots::vpoint.y = 400;
    for (auto _ : state) {
        flydots::plotpoints(0, flydots::pointnum);
    }
}
BENCHMARK(FlydotsFrame)->Unit(benchmark::kMicrosecond);

// One morphdots frame: 1,891 points, both passes and the two frame copies,
// with the small raised plane that the script ends on.
void MorphdotsFrame(benchmark::State& state) {
    vpc::testing::Session session(unpaced);
    morphdots::main();
    morphdots::vidmem = nusk::initgr256();
    morphdots::page1 = static_cast<uint8_t*>(dos::farmalloc(dots3d::framebytes));
    morphdots::blank = static_cast<uint8_t*>(dos::farmalloc(dots3d::framebytes));
    dos::_fmemset(morphdots::page1, 0, dots3d::framebytes);
    dos::_fmemset(morphdots::blank, 0, dots3d::framebytes);
    for (auto _ : state) {
        morphdots::plotpoints(0, morphdots::pointnum);
    }
}
BENCHMARK(MorphdotsFrame)->Unit(benchmark::kMicrosecond);

// A whole headless run from the first statement to the closing line; the
// final key comes from the auto-key in virtual time.
template <class Main>
void WholeRun(benchmark::State& state, Main program_main) {
    for (auto _ : state) {
        vpc::testing::Session session(unpaced);
        benchmark::DoNotOptimize(program_main());
    }
}
BENCHMARK_CAPTURE(WholeRun, flydots, flydots::main)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WholeRun, morphdots, morphdots::main)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
