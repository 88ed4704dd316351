// The cost of turning a bitmap into a region: the window's shape (bitmap
// 129, 500 x 500) and a pad mask (250 x 250), each converted from a bitmap
// loaded once, and once through the resource (decoding included). The
// window's shape is reported against its goals at the end.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/Windows.h"
#include "res/resource.h"
#include "skin/RegionBuilder.h"

namespace {

// The bitmap is loaded before the timed loop, so the figure covers building the region and
// deleting it, but no loading or decoding.
void RegionFromBitmap(benchmark::State& state, UINT id)
{
    HBITMAP bitmap = LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id));
    if (!bitmap) {
        state.SkipWithError("bitmap does not load");
        return;
    }
    for (auto _ : state) {
        CRegionBuilder builder;
        HRGN rgn = builder.RegionFromBitmap(bitmap);
        benchmark::DoNotOptimize(rgn);
        // Each pass frees its region, so handles do not pile up however many iterations the
        // library picks.
        DeleteObject(rgn);
    }
    DeleteObject(bitmap);
}

// Takes the id afresh on each pass, so loading and decoding count in the time.
void RegionFromResource(benchmark::State& state, UINT id)
{
    for (auto _ : state) {
        CRegionBuilder builder;
        HRGN rgn = builder.RegionFromResource(id);
        benchmark::DoNotOptimize(rgn);
        DeleteObject(rgn);
    }
}

// The function and capture names form the run name, here RegionFromBitmap/Shape129. ReportGoals
// looks up that exact text, so a rename here silently drops the goal line.
BENCHMARK_CAPTURE(RegionFromBitmap, Shape129, IDB_REGION)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RegionFromBitmap, PadMask138, IDB_PAD0_MASK)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RegionFromBitmap, Centre177, IDB_CENTER)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RegionFromBitmap, Button147, IDB_REPEAT_NORMAL)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RegionFromResource, Shape129, IDB_REGION)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RegionFromResource, PadMask138, IDB_PAD0_MASK)->Unit(benchmark::kMicrosecond);

// Keeps the time of each benchmark (the median when repeated) for the goals.
class GoalReporter : public benchmark::ConsoleReporter {
public:
    GoalReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    // With repetitions, the single runs overwrite one another under the same name and the median,
    // reported after them, replaces the last. Other aggregates, such as mean and deviation, are
    // passed over.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // Times arrive in the benchmark's own unit and are stored in microseconds: 0.25 ms
            // becomes 0.25 * 1e6 / 1e3 = 250.
            if (run.run_type == Run::RT_Iteration || median)
                m_us[run.run_name.str()] = run.GetAdjustedRealTime() * 1e6 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (median) m_median.insert(run.run_name.str());
        }
    }

    void ReportGoals() const
    {
        struct Goal {
            const char* name;
            double us;
        };
        for (const Goal& goal : {Goal{"RegionFromBitmap/Shape129", 250}, Goal{"RegionFromResource/Shape129", 1000}}) {
            const auto it = m_us.find(goal.name);
            // A benchmark left out by a filter has no time and gets no line.
            if (it == m_us.end()) continue;
            const bool met = it->second <= goal.us;
            std::printf("%s: %.0f us%s (goal <= %.0f us): %s\n", goal.name, it->second,
                        m_median.count(goal.name) ? " median" : "", goal.us, met ? "met" : "NOT met");
        }
    }

private:
    std::map<std::string, double> m_us;
    std::set<std::string> m_median;
};

}  // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform when constructed; the 0 keeps a value
    // already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // Qt and then the benchmark library each remove the arguments they know; whatever remains ends
    // the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Goals are only printed: a missed one still exits with 0.
    reporter.ReportGoals();
    return 0;
}
