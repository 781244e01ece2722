// The fuzz targets' driver for builds without libFuzzer (GCC, the sanitizer preset): runs every input of the
// corpus, then a fixed number of inputs made from them by random edits, from a fixed seed, so a CI run is
// bounded and repeats exactly. Takes libFuzzer's spelling of its options, so one command line serves both:
//   fuzz_<target> [-runs=N] [-seed=S] [-max_len=L] [-dict=FILE] CORPUS_DIR_OR_FILE...
// A failing input is written to "crash-<target>-<run>" in the working folder before the sanitizer stops.

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"

// The weak attribute lets the program link without a sanitizer runtime: the symbol's address is
// then null, which is why main tests it before calling.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Options {
    long runs = 1000;
    std::uint64_t seed = 1;
    std::size_t maxLength = 4096;
    std::vector<std::string> dictionary;
    std::vector<Bytes> corpus;
};

// splitmix64: small, fast and the same everywhere.
class Random {
public:
    explicit Random(std::uint64_t seed) : state(seed) {}
    std::uint64_t Next() {
        // The state grows by an odd constant modulo 2^64, so it takes each 64-bit value once
        // before it repeats. The steps below mix only the copy z.
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // The result lies in 0 to n - 1. For n of zero it is 0 and no number is drawn, so a caller
    // that uses it as an index checks for emptiness first.
    std::size_t Below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(Next() % n); }

private:
    std::uint64_t state;
};

// A path that cannot be opened gives empty bytes rather than an error.
Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// libFuzzer's dictionary lines: name="token" or "token", with \\, \" and \xNN escapes.
std::vector<std::string> ReadDictionary(const std::filesystem::path& path) {
    std::vector<std::string> tokens;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        // The token lies between the first and the last quote, so escaped quotes inside it need no
        // special search. With a single quote on the line both positions are equal and the line is
        // skipped.
        const auto open = line.find('"');
        const auto close = line.rfind('"');
        if (line.empty() || line[0] == '#' || open == std::string::npos || close <= open) continue;
        std::string token;
        for (std::size_t i = open + 1; i < close; ++i) {
            if (line[i] != '\\' || i + 1 >= close) {
                token += line[i];
            } else if (line[i + 1] == 'x' && i + 3 < close) {
                // For \x41 the two digits give 65, the letter A. Adding 3 leaves i on the last
                // digit, and the loop's own step moves past it; the test above keeps both digits
                // before the closing quote.
                token += static_cast<char>(std::stoi(line.substr(i + 2, 2), nullptr, 16));
                i += 3;
            } else {
                token += line[++i];
            }
        }
        tokens.push_back(token);
    }
    return tokens;
}

Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Gives the text after "name=", or null when the argument does not start with it:
        // "-seed=7" gives "7" for "-seed". The pointer goes into argv, so it outlives the local
        // string.
        const auto value = [&](const char* name) -> const char* {
            const std::string prefix = std::string(name) + "=";
            return arg.rfind(prefix, 0) == 0 ? argv[i] + prefix.size() : nullptr;
        };
        // With zero or less, main still runs the empty input and the corpus, but makes no random
        // edits.
        if (const char* v = value("-runs")) options.runs = std::atol(v);
        else if (const char* v = value("-seed")) options.seed = std::strtoull(v, nullptr, 10);
        else if (const char* v = value("-max_len")) options.maxLength = std::strtoull(v, nullptr, 10);
        else if (const char* v = value("-dict")) options.dictionary = ReadDictionary(v);
        else if (arg.rfind('-', 0) == 0) continue;  // another of libFuzzer's options
        else if (std::filesystem::is_directory(arg)) {
            // Directory iteration has no fixed order, and inputs are later drawn from the corpus
            // by index. Unsorted files would make one seed give different runs on different
            // machines.
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(arg))
                if (entry.is_regular_file()) files.push_back(entry.path());
            std::sort(files.begin(), files.end());  // the same order on every machine
            for (const auto& file : files) options.corpus.push_back(ReadFile(file));
        } else {
            options.corpus.push_back(ReadFile(arg));
        }
    }
    return options;
}

// A few random edits of the kinds that find parser faults: bits, bytes, cut and copied ranges, tokens of the
// dictionary, boundary numbers and pieces of other inputs.
Bytes Mutate(Bytes input, const Options& options, Random& random) {
    static const char* const kNumbers[] = {"0", "-1", "1", "-0", "2147483647", "2147483648", "-2147483649",
                                           "4294967296", "1e39", "-1e39", "1e309", "1e-320", "0.5", "3.4e38"};
    const std::size_t edits = 1 + random.Below(4);
    for (std::size_t e = 0; e < edits; ++e) {
        // The range includes the size itself, so an insertion can also append, and an empty input
        // can grow. It is drawn anew for each edit because the previous one may have changed the
        // size.
        const std::size_t at = random.Below(input.size() + 1);
        switch (random.Below(8)) {
            case 0:
                if (!input.empty()) input[random.Below(input.size())] ^= static_cast<std::uint8_t>(1u << random.Below(8));
                break;
            case 1:
                if (!input.empty()) input[random.Below(input.size())] = static_cast<std::uint8_t>(random.Next());
                break;
            case 2: input.insert(input.begin() + static_cast<long>(at), static_cast<std::uint8_t>(random.Next())); break;
            case 3:
                if (!input.empty()) {
                    const std::size_t from = random.Below(input.size());
                    // The length is at least 1 and stops at the end of the input: from 5 in 20
                    // bytes the limit is min(16, 15), so 1 to 15 bytes go.
                    const std::size_t length = 1 + random.Below(std::min<std::size_t>(16, input.size() - from));
                    input.erase(input.begin() + static_cast<long>(from), input.begin() + static_cast<long>(from + length));
                }
                break;
            case 4:
                if (!input.empty()) {
                    const std::size_t from = random.Below(input.size());
                    const std::size_t length = 1 + random.Below(std::min<std::size_t>(32, input.size() - from));
                    // The range is copied out first, because a vector's insert must not be given
                    // iterators into that same vector.
                    const Bytes piece(input.begin() + static_cast<long>(from), input.begin() + static_cast<long>(from + length));
                    input.insert(input.begin() + static_cast<long>(at), piece.begin(), piece.end());
                }
                break;
            case 5:
                if (!options.dictionary.empty()) {
                    const std::string& token = options.dictionary[random.Below(options.dictionary.size())];
                    input.insert(input.begin() + static_cast<long>(at), token.begin(), token.end());
                }
                break;
            case 6: {
                const std::string number = kNumbers[random.Below(std::size(kNumbers))];
                input.insert(input.begin() + static_cast<long>(at), number.begin(), number.end());
                break;
            }
            default:
                if (!options.corpus.empty()) {
                    // This refers to the corpus, not to the input being edited, so its range can
                    // be inserted directly.
                    const Bytes& other = options.corpus[random.Below(options.corpus.size())];
                    if (!other.empty()) {
                        const std::size_t from = random.Below(other.size());
                        const std::size_t length = 1 + random.Below(other.size() - from);
                        input.insert(input.begin() + static_cast<long>(at), other.begin() + static_cast<long>(from),
                                     other.begin() + static_cast<long>(from + length));
                    }
                }
                break;
        }
    }
    // The limit is applied once, after the last edit, so the input may be longer in between.
    // Corpus inputs do not pass through here and run at full length.
    if (input.size() > options.maxLength) input.resize(options.maxLength);
    return input;
}

// The death callback and the signal handler are not handed the input, so these three variables
// carry what the report needs.
std::string target;
// Stays 0 while the corpus runs, so a failure there is written as run 0; edited inputs count from
// 1.
long run = 0;
// Not owned, and set only while the target is working on an input.
const Bytes* current = nullptr;

void KeepFailingInput() {
    if (!current) return;
    const std::string name = "crash-" + target + "-" + std::to_string(run);
    // The temporary stream is flushed and closed at the end of this statement. That matters
    // because std::_Exit in the signal handler runs no destructors.
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(current->data()),
                                                static_cast<std::streamsize>(current->size()));
    std::fprintf(stderr, "The failing input is in %s\n", name.c_str());
}

void RunOne(const Bytes& input) {
    current = &input;
    LLVMFuzzerTestOneInput(input.data(), input.size());
    // Cleared so that a death between inputs or after the last one writes no file.
    current = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    target = std::filesystem::path(argv[0]).filename().string();
    const Options options = Parse(argc, argv);
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(&KeepFailingInput);
    // Covers aborts that do not come through the sanitizer's callback. The handler ends the
    // process itself, with 128 plus SIGABRT's 6, the status a shell reports for an abort. Both
    // hooks must be in place before the first input runs.
    std::signal(SIGABRT, [](int) { KeepFailingInput(); std::_Exit(134); });

    // The empty input is tried first, even without a corpus.
    RunOne({});
    for (const Bytes& input : options.corpus) RunOne(input);
    Random random(options.seed);
    // The generator carries its state from run to run, so reaching run N again takes all the runs
    // before it, with the same seed, corpus, dictionary and length limit.
    for (run = 1; run <= options.runs; ++run) {
        const Bytes base = options.corpus.empty() ? Bytes{} : options.corpus[random.Below(options.corpus.size())];
        RunOne(Mutate(base, options, random));
    }
    std::printf("%s: %zu corpus inputs and %ld random edits of them, seed %llu: no failure\n", target.c_str(),
                options.corpus.size(), options.runs, static_cast<unsigned long long>(options.seed));
    return 0;
}
