/*
 * Builds a PatternSet. Each shape is placed under the eight board symmetries, and each distinct
 * cell set is kept once as an instance. The shape's 3^n configurations are numbered compactly, so
 * that configurations swapped by a self-symmetry of the shape share one index. Read turns an
 * instance's cells and the two disc bitboards into a configuration, WeightIndex maps that to its
 * weight, and Fingerprint hashes the shape list.
 */
#include "Patterns.h"

#include <algorithm>
#include <set>

namespace {

int Transform(int cell, int symmetry)
{
    // Bit 0 of symmetry mirrors the column, bit 1 mirrors the row, and bit 2 then swaps the two; 0
    // is the identity. Example: cell 1 (row 0, column 1) under symmetry 4 becomes cell 8.
    int row = cell / 8;
    int column = cell % 8;
    if (symmetry & 1)
        column = 7 - column;
    if (symmetry & 2)
        row = 7 - row;
    if (symmetry & 4)
        std::swap(row, column);
    return row * 8 + column;
}

int Power3(int n)
{
    int p = 1;
    while (n-- > 0)
        p *= 3;
    return p;
}

// The configuration's base-3 digits, first cell first.
void Digits(int configuration, int size, int* digits)
{
    // Fills from the last digit back: configuration 5 of size 2 gives the digits 1, 2.
    for (int k = size - 1; k >= 0; --k) {
        digits[k] = configuration % 3;
        configuration /= 3;
    }
}

// The orders in which a symmetry that maps the shape onto itself reads it.
std::vector<std::vector<int>> SelfSymmetries(const std::vector<int>& cells)
{
    // order[k] is the index in cells that the k-th cell moves to. A symmetry that takes any cell
    // outside the shape is dropped, and the identity is never tried. For row(1), mirroring the
    // columns gives 7, 6, ..., 0.
    std::vector<std::vector<int>> orders;
    const std::set<int> own(cells.begin(), cells.end());
    for (int symmetry = 1; symmetry < 8; ++symmetry) {
        std::vector<int> order;
        for (int cell : cells) {
            const auto at = std::find(cells.begin(), cells.end(), Transform(cell, symmetry));
            if (at == cells.end())
                break;
            order.push_back(int(at - cells.begin()));
        }
        if (order.size() == cells.size())
            orders.push_back(order);
    }
    return orders;
}

} // namespace

PatternSet::PatternSet(const std::vector<Shape>& shapes)
    : shapes(shapes)
{
    for (int s = 0; s < int(shapes.size()); ++s) {
        const std::vector<int>& base = shapes[s].cells;
        // Placements with the same cells in another order count once: row(1) yields four
        // instances, two rows and two columns.
        std::set<std::set<int>> seen;
        for (int symmetry = 0; symmetry < 8; ++symmetry) {
            std::vector<int> cells;
            for (int cell : base)
                cells.push_back(Transform(cell, symmetry));
            if (seen.insert(std::set<int>(cells.begin(), cells.end())).second)
                instances.push_back({ s, cells });
        }
        const int size = int(base.size());
        const auto orders = SelfSymmetries(base);
        // digits holds 16 entries, so a shape can have at most 16 cells.
        std::vector<int> map(Power3(size), -1);
        int next = 0;
        for (int configuration = 0; configuration < int(map.size()); ++configuration) {
            int canonical = configuration;
            int digits[16];
            Digits(configuration, size, digits);
            for (const auto& order : orders) {
                int mirrored = 0;
                for (int k = 0; k < size; ++k)
                    mirrored = mirrored * 3 + digits[order[k]];
                canonical = std::min(canonical, mirrored);
            }
            // A configuration's canonical form is the smallest value among it and its mirrors.
            // Because canonical never exceeds configuration, a non-canonical configuration copies
            // an index that was already given. Indexes follow the order in which canonical forms
            // first appear.
            map[configuration] = canonical == configuration ? next++ : map[canonical];
        }
        compact.push_back(std::move(map));
        weightCounts.push_back(next);
    }
}

int PatternSet::PatternWeights() const
{
    int total = 0;
    for (int count : weightCounts)
        total += count;
    return total;
}

std::uint32_t PatternSet::Fingerprint() const
{
    // FNV-1a over the number of shapes, then each shape's size and cells.
    std::uint32_t hash = 2166136261u;
    auto mix = [&hash](int value) {
        hash ^= std::uint32_t(value);
        hash *= 16777619u;
    };
    mix(int(shapes.size()));
    for (const Shape& shape : shapes) {
        mix(int(shape.cells.size()));
        for (int cell : shape.cells)
            mix(cell);
    }
    return hash;
}

int PatternSet::Read(const std::vector<int>& cells, Bits own, Bits opponent)
{
    int configuration = 0;
    // The first cell is most significant; an own disc adds 1 and an opponent's disc adds 2. Cells
    // {0, 1} with an own disc on 0 and an opponent's on 1 give 1 * 3 + 2 = 5.
    for (int cell : cells)
        configuration = configuration * 3 + int(own >> cell & 1) + 2 * int(opponent >> cell & 1);
    return configuration;
}

const std::vector<Shape>& StandardShapes()
{
    auto row = [](int r) {
        std::vector<int> cells;
        for (int c = 0; c < 8; ++c)
            cells.push_back(r * 8 + c);
        return cells;
    };
    auto diagonal = [](int length) {
        std::vector<int> cells;
        // The diagonal ends in column 7: length 5 gives cells 3, 12, 21, 30 and 39.
        for (int i = 0; i < length; ++i)
            cells.push_back(i * 8 + (8 - length) + i);
        return cells;
    };
    // Built once, on the first call.
    static const std::vector<Shape> shapes = {
        { "edge and X-squares", { 0, 1, 2, 3, 4, 5, 6, 7, 9, 14 } },
        { "corner 2x5", { 0, 1, 2, 3, 4, 8, 9, 10, 11, 12 } },
        { "corner 3x3", { 0, 1, 2, 8, 9, 10, 16, 17, 18 } },
        { "second row", row(1) },
        { "third row", row(2) },
        { "fourth row", row(3) },
        { "diagonal 8", diagonal(8) },
        { "diagonal 7", diagonal(7) },
        { "diagonal 6", diagonal(6) },
        { "diagonal 5", diagonal(5) },
        // Measured better than the 4-cell diagonal (README, "Why these
        // shapes"): the edge again, with c2 and f2.
        { "edge and inner pair", { 0, 1, 2, 3, 4, 5, 6, 7, 10, 13 } },
    };
    return shapes;
}
