// The cost of turning a bitmap into a region: the window's shape (bitmap
// 129, 500 x 500) and a pad mask (250 x 250), each converted from a bitmap
// loaded once, and once through the resource (decoding included).
#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/Windows.h"
#include "res/resource.h"
#include "skin/RegionBuilder.h"

namespace {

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
        DeleteObject(rgn);
    }
    DeleteObject(bitmap);
}

void RegionFromResource(benchmark::State& state, UINT id)
{
    for (auto _ : state) {
        CRegionBuilder builder;
        HRGN rgn = builder.RegionFromResource(id);
        benchmark::DoNotOptimize(rgn);
        DeleteObject(rgn);
    }
}

BENCHMARK_CAPTURE(RegionFromBitmap, Shape129, IDB_REGION)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RegionFromBitmap, PadMask138, IDB_PAD0_MASK)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RegionFromBitmap, Button147, IDB_REPEAT_NORMAL)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RegionFromResource, Shape129, IDB_REGION)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RegionFromResource, PadMask138, IDB_PAD0_MASK)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
