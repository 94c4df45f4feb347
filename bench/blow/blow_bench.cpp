// The logo blow: one blow step of logoblow's 2,515 moving particles, each
// iteration from the state right after the set-up (the particles vanish as
// the blow goes on, so later steps would measure less).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "dos.h"
#include "logo_blow.h"
#include "nusk.h"
#include "qorblow.h"
#include "testing.h"

namespace {

void BlowStep(benchmark::State& state) {
    vpc::testing::Session session({"--fps", "0"});
    nusk::initgr256();
    logoblow::p = static_cast<uint8_t*>(dos::MK_FP(0xA000, 0));
    for (int y = 0; y < 200; ++y) logoblow::precalc[y] = 320 * y;
    logoblow::total = 0;
    blow::drawlogo(logoblow::p, logoblow::logo_top);
    dos::srand(1);
    blow::blowsetup(logoblow::pixels, logoblow::total, logoblow::logo_top);
    std::vector<logoblow::particle> start(logoblow::pixels, logoblow::pixels + logoblow::total);
    std::vector<uint8_t> frame(logoblow::p, logoblow::p + 64000);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(logoblow::pixels, start.data(), start.size() * sizeof start[0]);
        std::memcpy(logoblow::p, frame.data(), frame.size());
        state.ResumeTiming();
        blow::blowstep(logoblow::pixels, logoblow::total);
        benchmark::DoNotOptimize(logoblow::p[0]);
    }
    state.counters["particles"] = logoblow::total / 2;
}
BENCHMARK(BlowStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
