// Replays a fuzz target's corpus and a fixed batch of mutated inputs, for builds without libFuzzer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Runs the linked fuzz target on the files of the folder named by the first argument, on an empty
// input, and on 20000 random edits of those. The target's return value is ignored, so a failure
// shows only when the target itself crashes or aborts the process.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::string> readCorpus(const char* folder) {
    std::vector<std::string> inputs;
    std::error_code error;
    // With the error code a folder that cannot be opened yields an empty range rather than an
    // exception, leaving just the empty input to mutate.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return inputs;
}

void run(const std::string& input) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

} // namespace

int main(int argc, char** argv) {
    auto corpus = argc > 1 ? readCorpus(argv[1]) : std::vector<std::string>{};
    // Also keeps the corpus from being empty, which the modulo by its size below relies on.
    corpus.emplace_back();
    for (const auto& input : corpus)
        run(input);

    // Fixed seed: the same mutations every run, so a failure reproduces.
    std::mt19937 random(20261221);
    for (int round = 0; round < 20000; ++round) {
        std::string input = corpus[random() % corpus.size()];
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits; ++e) {
            // May equal the size: for three bytes it ranges from 0 to 3. Inserting at 3 appends,
            // while erasing and overwriting have no byte there and skip the edit.
            const auto at = input.empty() ? 0 : random() % (input.size() + 1);
            switch (random() % 4) {
            case 0:
                input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), static_cast<char>(random()));
                break;
            case 1:
                if (at < input.size())
                    input.erase(at, 1 + random() % 4);
                break;
            case 2:
                if (at < input.size())
                    input[at] = static_cast<char>(random());
                break;
            default:
                // Inserts 1 to 80 copies of one character that matters in JSON, such as a run of
                // opening brackets that nests deeply.
                input.insert(at, std::string(1 + random() % 80, "[{\"\\,:0e"[random() % 8]));
                break;
            }
        }
        run(input);
    }
    std::printf("%zu corpus inputs and 20000 mutations ran\n", corpus.size());
    return 0;
}
