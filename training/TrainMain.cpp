// tavlon-train: makes the engine's weights file from self-play; the same seed
// and options make the same file. --measure-shapes compares shape sets
// instead.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "Arguments.h"
#include "Measure.h"

int main(int argc, char** argv)
{
    TrainingCommand command;
    std::string error;
    if (!ParseTrainingArguments(std::vector<std::string>(argv + 1, argv + argc), command, error)) {
        std::fprintf(stderr, "tavlon-train: %s\n%s", error.c_str(), TrainingUsage);
        return 1;
    }
    TrainingOptions& options = command.options;
    options.log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()), std::fflush(stderr); };
    const auto start = std::chrono::steady_clock::now();
    auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    if (command.measure) {
        MeasureShapes(options, stdout);
        std::fprintf(stderr, "measured in %.0f s\n", seconds());
        return 0;
    }
    Evaluator evaluator(std::make_shared<const PatternSet>(command.shapes));
    Train(options, evaluator);
    const std::vector<unsigned char> bytes = evaluator.Save();
    std::ofstream file(command.out, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "tavlon-train: cannot write \"%s\"\n", command.out.c_str());
        return 1;
    }
    std::fprintf(stderr, "wrote %s (%zu bytes) in %.0f s\n", command.out.c_str(), bytes.size(), seconds());
    return 0;
}
