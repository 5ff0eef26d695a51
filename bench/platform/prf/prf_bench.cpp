// Writing one 340-byte value (the size of the settings record) into a
// profile of 50 keys: every write is a whole, flushed and renamed file under
// the lock, so this is the cost of a settings save.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "dos/drives.h"
#include "prf/prf.h"

namespace {

HINI profile = NULLHANDLE;

void WriteRecord(benchmark::State &state)
{
    std::string record(340, '\0');
    unsigned round = 0;
    for (auto _ : state) {
        // A different record each time, so that every write reaches the disk.
        for (size_t i = 0; i < record.size(); ++i)
            record[i] = char(i * 7 + round);
        ++round;
        if (!PrfWriteProfileData(profile, "Tarnwick", "Winfo", record.data(), ULONG(record.size())))
            state.SkipWithError("the write failed");
    }
}

BENCHMARK(WriteRecord)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    std::string base = std::filesystem::temp_directory_path().string() + "/quorvane-prf-bench-XXXXXX";
    if (!mkdtemp(base.data()))
        return 1;
    std::filesystem::create_directories(base + "/root/dosdevices");
    std::filesystem::create_directories(base + "/c/OS2");
    if (symlink((base + "/c").c_str(), (base + "/root/dosdevices/c:").c_str()) != 0)
        return 1;
    setenv("QUORVANE_ROOT", (base + "/root").c_str(), 1);
    pm::dos::ResetForTests();

    profile = PrfOpenProfile(0, "C:\\OS2\\Tarnwick.ini");
    if (profile == NULLHANDLE)
        return 1;
    for (int i = 0; i < 49; ++i) {
        std::string key = "Key" + std::to_string(i);
        std::string value(20 + i * 3, char('a' + i % 26));
        PrfWriteProfileString(profile, "Tarnwick", key.c_str(), value.c_str());
    }
    std::string record(340, 'w');
    PrfWriteProfileData(profile, "Tarnwick", "Winfo", record.data(), ULONG(record.size()));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrfCloseProfile(profile);
    std::filesystem::remove_all(base);
    return 0;
}
