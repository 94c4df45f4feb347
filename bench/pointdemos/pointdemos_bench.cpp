// The point demos, unpaced (--fps 0): a whole headless run of each, and the
// time of one frame. Each program does all its work in main, so a frame's
// time is the run's time over its frame count; the grid or ring build, the
// mode switches and the frame clears before the first frame are part of it
// (small beside the frames).
#include <benchmark/benchmark.h>

#include <chrono>

#include "beta.h"
#include "beta1.h"
#include "testing.h"
#include "wavefly/gamma.h"

namespace {

const std::vector<std::string> unpaced = {"--fps", "0"};

// The final key comes from the auto-key in virtual time.
template <class Main>
void WholeRun(benchmark::State& state, Main program_main, int frames) {
    std::chrono::nanoseconds in_main{0};
    for (auto _ : state) {
        vpc::testing::Session session(unpaced);
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(program_main());
        in_main += std::chrono::steady_clock::now() - start;
    }
    const double frames_run = static_cast<double>(state.iterations()) * frames;
    state.counters["frame_us"] = static_cast<double>(in_main.count()) / 1000.0 / frames_run;
}
BENCHMARK_CAPTURE(WholeRun, ringtrail, ringtrail::main, 526)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WholeRun, wavespin, wavespin::main, 253)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WholeRun, wavefly, wavefly::main, 60)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
