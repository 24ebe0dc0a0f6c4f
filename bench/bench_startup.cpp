// How long the main window takes to be built: the part of start-up that the
// person at the counter waits for before anything shows.
#include <QApplication>
#include <benchmark/benchmark.h>

#include "ui/frame/main_window.h"

static void BM_MainWindowConstruction(benchmark::State& state) {
    for (auto _ : state) {
        MainWindow window;
        benchmark::DoNotOptimize(window.currentScreen());
    }
}
BENCHMARK(BM_MainWindowConstruction)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
