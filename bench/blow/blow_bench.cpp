// The logo blow and the loader's scenes. One blow step of logoblow's 2,515
// moving particles, and one step of each loader scene, retrace waits
// included (virtual time, so they cost only the polling). The blow steps
// start each iteration from the state right after the set-up: the particles
// vanish as the blow goes on, so later steps would measure less.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "dos.h"
#include "loader.h"
#include "loader_scroller.h"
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

// The loader as main leaves it before scene n's first step.
void prepare_scene(int16_t n) {
    nusk::modeonly::initgr256();
    for (int y = 0; y < 200; ++y) loader::precal[y] = 320 * y;
    loader::chartable = static_cast<int8_t*>(dos::MK_FP(0xF000, 0xFA6E));
    loader::p = static_cast<uint8_t*>(dos::MK_FP(0xA000, 0));
    const char* texts[5] = {nullptr, loader::text1, loader::text2, loader::text3, loader::text4};
    loader::rendertext(texts[n]);
    loader::makelayout(n);
    loader::blarg = 0;
    dos::srand(1);
    if (n == 2 || n == 3) {
        for (int s = 0; s < loader::star_count; ++s) loader::NStarField[s].init();
    }
}

void SceneOneStep(benchmark::State& state) {
    vpc::testing::Session session({"--fps", "0"});
    prepare_scene(1);
    loader::total = 0;
    blow::drawlogo(loader::p, loader::logo_top);
    blow::blowsetup(loader::QORBlow, loader::total, loader::logo_top);
    std::vector<loader::particle> start(loader::QORBlow, loader::QORBlow + loader::total);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(loader::QORBlow, start.data(), start.size() * sizeof start[0]);
        state.ResumeTiming();
        loader::scene1step();
    }
}
BENCHMARK(SceneOneStep)->Unit(benchmark::kMicrosecond);

void SceneTwoStep(benchmark::State& state) {
    vpc::testing::Session session({"--fps", "0"});
    prepare_scene(2);
    for (auto _ : state) loader::scene2step();
}
BENCHMARK(SceneTwoStep)->Unit(benchmark::kMicrosecond);

void SceneThreeStep(benchmark::State& state) {
    vpc::testing::Session session({"--fps", "0"});
    prepare_scene(3);
    for (auto _ : state) loader::scene3step();
}
BENCHMARK(SceneThreeStep)->Unit(benchmark::kMicrosecond);

void SceneFourStep(benchmark::State& state) {
    vpc::testing::Session session({"--fps", "0"});
    prepare_scene(4);
    std::vector<loader::objectP> burst(loader::burst_count);
    for (auto& q : burst) q.init(160, 100);
    for (auto _ : state) loader::scene4step(burst.data());
}
BENCHMARK(SceneFourStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
