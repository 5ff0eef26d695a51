// WinLoadFileIcon as the file list calls it when it loads: once per file, for
// 10,000 files of a few types in one folder of a temporary root (a list of
// 100,000 files costs ten times one pass). The first pass makes the few type
// icons; later passes are what every further file costs.
// Run with QT_QPA_PLATFORM=offscreen (set when missing); report medians with
// --benchmark_repetitions=N --benchmark_report_aggregates_only=true.
#include "os2.h"

#include "dos/drives.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kFiles = 10000;
const char *const kExtensions[] = {".txt", ".twk", ".mp3", ".html", ".pdf", ".EXE", ".c", ""};

std::vector<std::string> driveFiles;

void MakeRoot(const std::string &base)
{
    std::filesystem::create_directories(base + "/root/dosdevices");
    std::filesystem::create_directories(base + "/c/files");
    std::filesystem::create_symlink(base + "/c", base + "/root/dosdevices/c:");
    setenv("QUORVANE_ROOT", (base + "/root").c_str(), 1);
    pm::dos::ResetForTests();
    size_t n = std::size(kExtensions);
    for (int i = 0; i < kFiles; ++i) {
        std::string name = "file" + std::to_string(i) + kExtensions[size_t(i) % n];
        std::ofstream(base + "/c/files/" + name) << "some text\n";
        driveFiles.push_back("C:\\files\\" + name);
    }
}

// One pass over the 10,000 files; items per second is files per second.
void LoadFileIconPerFile(benchmark::State &state)
{
    for (auto _ : state)
        for (const std::string &f : driveFiles)
            benchmark::DoNotOptimize(WinLoadFileIcon(f.c_str(), FALSE));
    state.SetItemsProcessed(state.iterations() * int64_t(driveFiles.size()));
}
BENCHMARK(LoadFileIconPerFile)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The same files with a private copy each, made and freed.
void LoadPrivateFileIcon(benchmark::State &state)
{
    for (auto _ : state)
        for (const std::string &f : driveFiles)
            WinFreeFileIcon(WinLoadFileIcon(f.c_str(), TRUE));
    state.SetItemsProcessed(state.iterations() * int64_t(driveFiles.size()));
}
BENCHMARK(LoadPrivateFileIcon)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string pattern = std::filesystem::temp_directory_path().string() + "/quorvane-wpbench-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return 1;
    MakeRoot(pattern);
    HAB hab = WinInitialize(0);
    WinCreateMsgQueue(hab, 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    return 0;
}
