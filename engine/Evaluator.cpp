/*
 * Scores a position by summing one weight per pattern instance for its game stage, plus weights
 * for both sides' capped mobility and a constant term, and reads and writes those weights in a
 * binary format. The constructor flattens each pattern instance into an offset, a cell list, a
 * mask and a table of partial base-3 indexes. Load and SetStage store compact per-shape weights
 * for each stage and mark that stage stale. On its first use after that, Evaluate expands the
 * stage into a table indexed by raw configuration. Features returns the compact indexes of the
 * same terms.
 */
#include "Evaluator.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Little-endian 32-bit read; p needs four readable bytes.
std::uint32_t ReadWord(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void WriteWord(std::vector<unsigned char>& out, std::uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(word >> (8 * i)));
}

// E.g. Power3(4) = 81; zero or a negative n gives 1.
int Power3(int n)
{
    int p = 1;
    while (n-- > 0)
        p *= 3;
    return p;
}

// Gathering bits in one instruction is fast on most x86-64 processors of the
// last ten years; elsewhere the cells are read one by one.
bool GatherAvailable()
{
#if defined(__x86_64__)
    // Checked at run time, so one build also runs on processors without BMI2.
    return __builtin_cpu_supports("bmi2");
#else
    return false;
#endif
}

// Eight zero-padded hex digits, e.g. 26 gives "0000001a"; the buffer holds them plus the
// terminator.
std::string Hex(std::uint32_t value)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

int Mobility(Bits moves)
{
    const int count = Count(moves);
    // Counts above the cap share the cap's weight, so the extra index stays in range.
    return count < MobilityCap ? count : MobilityCap;
}

} // namespace

const PatternSet& Evaluator::StandardPatterns()
{
    static const PatternSet patterns(StandardShapes());
    return patterns;
}

int Evaluator::WeightsPerStage() const
{
    return patterns->PatternWeights() + ExtraWeights;
}

// The header, then two bytes per weight for every stage.
std::size_t Evaluator::WeightsFileSize() const
{
    return WeightsHeaderSize + std::size_t(StageCount) * WeightsPerStage() * 2;
}

// The no-op deleter keeps the shared_ptr from freeing the static set.
Evaluator::Evaluator()
    : Evaluator(std::shared_ptr<const PatternSet>(&StandardPatterns(), [](const PatternSet*) {}))
{ }

Evaluator::Evaluator(std::shared_ptr<const PatternSet> shared)
    : patterns(std::move(shared))
    , stages(StageCount, std::vector<std::int16_t>(WeightsPerStage()))
    , tables(StageCount)
{
    std::vector<int> rawOffsets;
    int raw = 0;
    int offset = 0;
    // rawOffsets places each shape in the expanded table (Configurations entries), shapeOffsets in
    // the compact weights (Weights entries); the extra weights come after all raw configurations.
    for (int s = 0; s < int(patterns->Shapes().size()); ++s) {
        rawOffsets.push_back(raw);
        raw += patterns->Configurations(s);
        shapeOffsets.push_back(offset);
        offset += patterns->Weights(s);
    }
    extraOffset = raw;
    for (const PatternInstance& instance : patterns->Instances()) {
        Instance flat { rawOffsets[instance.shape], int(instance.cells.size()), {}, 0, int(parts.size()) };
        for (int i = 0; i < flat.size; ++i) {
            flat.cells[i] = std::uint8_t(instance.cells[i]);
            flat.mask |= Cell(instance.cells[i]);
        }
        // Bit j of a gathered value is the j-th of the instance's cells in
        // board order; its digit's place follows the instance's own order.
        std::vector<int> sorted = instance.cells;
        std::sort(sorted.begin(), sorted.end());
        // For every subset of the instance's cells, taken in the bit order a gather returns, part
        // is the base-3 value with a 1 in each chosen cell's digit. E.g. cells {10, 2, 5} sort to
        // {2, 5, 10}; bit 0 is cell 2 at k = 1, giving 3, and bit 2 is cell 10 at k = 0, giving 9.
        for (int bits = 0; bits < 1 << flat.size; ++bits) {
            int part = 0;
            for (int j = 0; j < flat.size; ++j)
                if (bits >> j & 1) {
                    const int k = int(
                        std::find(instance.cells.begin(), instance.cells.end(), sorted[j]) - instance.cells.begin());
                    part += Power3(flat.size - 1 - k);
                }
            parts.push_back(std::uint16_t(part));
        }
        instances.push_back(flat);
    }
    gather = GatherAvailable();
    expanded.assign(StageCount, false);
}

void Evaluator::Expand(int stage) const
{
    expanded[stage] = true;
    // Each raw configuration gets the compact weight that WeightIndex maps it to, and the extra
    // weights are appended unchanged at extraOffset.
    const std::vector<std::int16_t>& compact = stages[stage];
    std::vector<std::int16_t>& table = tables[stage];
    table.clear();
    int offset = 0;
    for (int s = 0; s < int(patterns->Shapes().size()); ++s) {
        for (int configuration = 0; configuration < patterns->Configurations(s); ++configuration)
            table.push_back(compact[offset + patterns->WeightIndex(s, configuration)]);
        offset += patterns->Weights(s);
    }
    table.insert(table.end(), compact.begin() + offset, compact.end());
}

void Evaluator::SetStage(int stage, const std::vector<std::int16_t>& weights)
{
    stages[stage] = weights;
    // Marks the stage stale so the next Evaluate rebuilds its table.
    expanded[stage] = false;
}

bool Evaluator::Load(const unsigned char* data, std::size_t size, std::string& error)
{
    const std::size_t expected = WeightsFileSize();
    auto wrongSize = [&] {
        error = "weights file is " + std::to_string(size) + " bytes, this engine needs " + std::to_string(expected);
        return false;
    };
    // The checks run in order: tag, version, header length, stage and weight counts, shape
    // fingerprint, exact size. The eight-byte test comes first so that the version read stays in
    // bounds.
    if (size < 8 || std::memcmp(data, "TAVW", 4) != 0) {
        error = "not a weights file (it does not start with \"TAVW\")";
        return false;
    }
    const std::uint32_t version = ReadWord(data + 4);
    if (version != WeightsVersion) {
        error = "weights file version " + std::to_string(version) + ", this engine reads version "
            + std::to_string(WeightsVersion);
        return false;
    }
    if (size < WeightsHeaderSize)
        return wrongSize();
    if (ReadWord(data + 8) != StageCount || ReadWord(data + 12) != std::uint32_t(WeightsPerStage())) {
        error = "weights file has " + std::to_string(ReadWord(data + 8)) + " stages of "
            + std::to_string(ReadWord(data + 12)) + " weights, this engine's shapes need " + std::to_string(StageCount)
            + " of " + std::to_string(WeightsPerStage());
        return false;
    }
    const std::uint32_t fingerprint = ReadWord(data + 16);
    if (fingerprint != patterns->Fingerprint()) {
        error = "weights file was made for other pattern shapes (fingerprint " + Hex(fingerprint)
            + ", this engine's shapes have " + Hex(patterns->Fingerprint()) + ")";
        return false;
    }
    if (size != expected)
        return wrongSize();
    const unsigned char* p = data + WeightsHeaderSize;
    for (int stage = 0; stage < StageCount; ++stage) {
        std::vector<std::int16_t> weights(WeightsPerStage());
        for (std::int16_t& w : weights) {
            // Low byte first, read as signed, e.g. bytes FE FF give -2.
            w = std::int16_t(std::uint16_t(p[0] | p[1] << 8));
            p += 2;
        }
        SetStage(stage, weights);
    }
    return true;
}

bool Evaluator::LoadFile(const std::string& path, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!Load(bytes.data(), bytes.size(), error)) {
        error = "\"" + path + "\": " + error;
        return false;
    }
    return true;
}

std::vector<unsigned char> Evaluator::Save() const
{
    // Writes the tag, four words and the compact weights in the same layout Load reads.
    std::vector<unsigned char> out = { 'T', 'A', 'V', 'W' };
    WriteWord(out, WeightsVersion);
    WriteWord(out, StageCount);
    WriteWord(out, WeightsPerStage());
    WriteWord(out, patterns->Fingerprint());
    for (const auto& weights : stages)
        for (std::int16_t w : weights) {
            out.push_back(static_cast<unsigned char>(std::uint16_t(w) & 0xFF));
            out.push_back(static_cast<unsigned char>(std::uint16_t(w) >> 8));
        }
    return out;
}

int Evaluator::PatternSum(const std::int16_t* table, Bits own, Bits opponent) const
{
    int score = 0;
    for (const Instance& instance : instances) {
        int configuration = 0;
        for (int i = 0; i < instance.size; ++i) {
            const int cell = instance.cells[i];
            // Digits are 0 empty, 1 own, 2 opponent, with the first cell most significant, e.g.
            // own, empty, opponent gives 9 + 0 + 2 = 11.
            configuration = configuration * 3 + int(own >> cell & 1) + 2 * int(opponent >> cell & 1);
        }
        score += table[instance.offset + configuration];
    }
    return score;
}

#if defined(__x86_64__)
__attribute__((target("bmi2"))) int Evaluator::PatternSumGathered(
    const std::int16_t* table, Bits own, Bits opponent) const
{
    int score = 0;
    for (const Instance& instance : instances) {
        const std::uint16_t* part = parts.data() + instance.parts;
        // The gather packs the masked bits in cell order, part turns them into base-3 digits, and
        // the opponent's value is doubled; the result equals PatternSum's.
        const int configuration = part[_pext_u64(own, instance.mask)] + 2 * part[_pext_u64(opponent, instance.mask)];
        score += table[instance.offset + configuration];
    }
    return score;
}
#else
int Evaluator::PatternSumGathered(const std::int16_t* table, Bits own, Bits opponent) const
{
    return PatternSum(table, own, opponent);
}
#endif

int Evaluator::Evaluate(Bits own, Bits opponent) const
{
    // The stage is chosen from the number of empty cells.
    const int stage = StageOf(Count(~(own | opponent)));
    if (!expanded[stage])
        Expand(stage);
    const std::int16_t* table = tables[stage].data();
    int score = gather ? PatternSumGathered(table, own, opponent) : PatternSum(table, own, opponent);
    const std::int16_t* extra = table + extraOffset;
    // Extra layout: own mobility at 0..cap, the opponent's at cap+1..2cap+1, the constant at
    // 2(cap+1).
    score += extra[Mobility(LegalMoves(own, opponent))];
    score += extra[MobilityCap + 1 + Mobility(LegalMoves(opponent, own))];
    score += extra[2 * (MobilityCap + 1)];
    return score;
}

void Evaluator::Features(Bits own, Bits opponent, std::vector<int>& features) const
{
    features.clear();
    // Indexes into the compact stage weights, worked out without the expanded tables, one per term
    // that Evaluate adds.
    for (const PatternInstance& instance : patterns->Instances()) {
        const int configuration = PatternSet::Read(instance.cells, own, opponent);
        features.push_back(shapeOffsets[instance.shape] + patterns->WeightIndex(instance.shape, configuration));
    }
    const int extra = patterns->PatternWeights();
    features.push_back(extra + Mobility(LegalMoves(own, opponent)));
    features.push_back(extra + MobilityCap + 1 + Mobility(LegalMoves(opponent, own)));
    features.push_back(extra + 2 * (MobilityCap + 1));
}
