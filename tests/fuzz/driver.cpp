// Runs a libFuzzer entry point without libFuzzer: every file of the corpus
// folders given on the command line, then deterministic mutations of each
// (truncations, bit flips, byte insertions), so that a reader of outside data
// is exercised by the ordinary test run.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

static void RunOne(const std::vector<uint8_t> &input)
{
    // A copy of exactly the input's size, so that a read past the end is a
    // read past the allocation for the sanitizers.
    std::vector<uint8_t> copy(input);
    LLVMFuzzerTestOneInput(copy.data(), copy.size());
}

int main(int argc, char **argv)
{
    std::vector<std::vector<uint8_t>> corpus;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path dir(argv[i]);
        if (!std::filesystem::exists(dir))
            continue;
        for (const auto &entry : std::filesystem::recursive_directory_iterator(dir)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    corpus.emplace_back();

    std::mt19937 rng(12345);
    for (const auto &input : corpus) {
        RunOne(input);
        for (size_t cut = 0; cut < input.size(); cut += 1 + input.size() / 64)
            RunOne(std::vector<uint8_t>(input.begin(), input.begin() + cut));
        for (int round = 0; round < 2000; ++round) {
            std::vector<uint8_t> m(input);
            int edits = 1 + rng() % 4;
            for (int e = 0; e < edits; ++e) {
                switch (rng() % 3) {
                case 0:
                    if (!m.empty())
                        m[rng() % m.size()] ^= uint8_t(1u << (rng() % 8));
                    break;
                case 1:
                    m.insert(m.begin() + (m.empty() ? 0 : rng() % (m.size() + 1)), uint8_t(rng()));
                    break;
                default:
                    if (!m.empty())
                        m.erase(m.begin() + rng() % m.size());
                    break;
                }
            }
            RunOne(m);
        }
    }
    return 0;
}
