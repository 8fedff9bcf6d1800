// emaki --check on the demo: settings, seven scripts compiled and read, every
// asset looked at. The goal is well under a second; it takes milliseconds.
#include "author/check.h"

#include <benchmark/benchmark.h>

namespace {

void BM_CheckDemo(benchmark::State &state)
{
    const std::string demo = std::string(EMAKI_SOURCE_DIR) + "/demo";
    size_t problems = 0;
    for (auto _ : state) {
        CheckReport report = checkGame(demo);
        problems = report.problems.size();
        benchmark::DoNotOptimize(report);
    }
    // Without the demo's generated assets every image and sound is missing.
    state.counters["problems"] = static_cast<double>(problems);
}
BENCHMARK(BM_CheckDemo)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
