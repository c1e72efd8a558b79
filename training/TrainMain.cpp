// tavlon-train: makes the engine's weights file from self-play; the same seed
// and options make the same file.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Training.h"

namespace {

const char* const Usage = "usage: tavlon-train --out FILE [--seed N] [--games N] [--rounds N] [--play-depth N]\n"
                          "                    [--label-depth N] [--exact-stages N] [--epochs N]\n";

bool Number(const char* text, long& value)
{
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return *text && *end == '\0' && value >= 0;
}

} // namespace

int main(int argc, char** argv)
{
    TrainingOptions options;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 == argc) {
            std::fprintf(stderr, "tavlon-train: %s needs a value\n%s", option.c_str(), Usage);
            return 1;
        }
        if (option == "--out") {
            out = argv[++i];
            continue;
        }
        long value = 0;
        if (!Number(argv[++i], value)) {
            std::fprintf(stderr, "tavlon-train: %s takes a whole number, not \"%s\"\n", option.c_str(), argv[i]);
            return 1;
        }
        if (option == "--seed")
            options.seed = std::uint64_t(value);
        else if (option == "--games")
            options.games = int(value);
        else if (option == "--rounds")
            options.rounds = int(std::max(1L, value));
        else if (option == "--play-depth")
            options.playDepth = int(value);
        else if (option == "--label-depth")
            options.labelDepth = int(value);
        else if (option == "--exact-stages")
            options.exactStages = int(value);
        else if (option == "--epochs")
            options.epochs = int(value);
        else {
            std::fprintf(stderr, "tavlon-train: unknown option \"%s\"\n%s", option.c_str(), Usage);
            return 1;
        }
    }
    if (out.empty()) {
        std::fputs(Usage, stderr);
        return 1;
    }
    options.log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()), std::fflush(stderr); };
    const auto start = std::chrono::steady_clock::now();
    Evaluator evaluator;
    Train(options, evaluator);
    const std::vector<unsigned char> bytes = evaluator.Save();
    std::ofstream file(out, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "tavlon-train: cannot write \"%s\"\n", out.c_str());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "wrote %s (%zu bytes) in %.0f s\n", out.c_str(), bytes.size(), seconds);
    return 0;
}
