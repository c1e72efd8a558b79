#include "Shapes.h"

#include <algorithm>

namespace {

std::vector<Shape> OtherShapes()
{
    // Cells are numbered row by row from a1 = 0 (b1 = 1, a2 = 8).
    return {
        { "corner 2x4", { 0, 1, 2, 3, 8, 9, 10, 11 } },
        { "corner triangle", { 0, 1, 2, 3, 8, 9, 10, 16, 17, 24 } },
        { "edge block", { 0, 2, 3, 4, 5, 7, 10, 11, 12, 13 } },
        { "edge and inner pair", { 0, 1, 2, 3, 4, 5, 6, 7, 10, 13 } },
        { "diagonal 8 and C-squares", { 0, 9, 18, 27, 36, 45, 54, 63, 1, 8 } },
    };
}

const Shape* Find(const std::string& name)
{
    for (const Shape& shape : KnownShapes())
        if (name == shape.name)
            return &shape;
    return nullptr;
}

bool Has(const std::vector<Shape>& shapes, const std::string& name)
{
    return std::any_of(shapes.begin(), shapes.end(), [&](const Shape& s) { return name == s.name; });
}

std::string KnownNames()
{
    std::string names;
    for (const Shape& shape : KnownShapes())
        names += std::string(names.empty() ? "" : ", ") + "\"" + shape.name + "\"";
    return names;
}

std::vector<Shape> Replaced(const char* old, const char* by)
{
    std::vector<Shape> shapes = StandardShapes();
    for (Shape& shape : shapes)
        if (std::string(shape.name) == old)
            shape = *Find(by);
    return shapes;
}

} // namespace

const std::vector<Shape>& KnownShapes()
{
    static const std::vector<Shape> shapes = [] {
        std::vector<Shape> all = StandardShapes();
        const std::vector<Shape> others = OtherShapes();
        all.insert(all.end(), others.begin(), others.end());
        return all;
    }();
    return shapes;
}

bool AddShape(const std::string& name, std::vector<Shape>& shapes, std::string& error)
{
    const Shape* shape = Find(name);
    if (!shape) {
        error = "unknown shape \"" + name + "\"; the shapes are " + KnownNames();
        return false;
    }
    if (Has(shapes, name)) {
        error = "shape \"" + name + "\" is in the set already";
        return false;
    }
    shapes.push_back(*shape);
    return true;
}

bool RemoveShape(const std::string& name, std::vector<Shape>& shapes, std::string& error)
{
    const auto at = std::find_if(shapes.begin(), shapes.end(), [&](const Shape& s) { return name == s.name; });
    if (at == shapes.end()) {
        error = "shape \"" + name + "\" is not in the set";
        return false;
    }
    shapes.erase(at);
    return true;
}

bool ShapesNamed(const std::string& list, std::vector<Shape>& shapes, std::string& error)
{
    shapes.clear();
    std::size_t begin = 0;
    while (begin <= list.size()) {
        const std::size_t end = std::min(list.find(',', begin), list.size());
        if (!AddShape(list.substr(begin, end - begin), shapes, error))
            return false;
        begin = end + 1;
    }
    return true;
}

std::vector<ShapeVariant> MeasuredVariants()
{
    const std::vector<Shape>& standard = StandardShapes();
    std::vector<ShapeVariant> variants
        = { { "standard", standard, true }, { "standard without mobility", standard, false } };
    for (const Shape& shape : standard) {
        std::vector<Shape> shapes = standard;
        std::string error;
        RemoveShape(shape.name, shapes, error);
        variants.push_back({ std::string("without ") + shape.name, shapes, true });
    }
    for (const Shape& shape : OtherShapes()) {
        std::vector<Shape> shapes = standard;
        shapes.push_back(shape);
        variants.push_back({ std::string("with ") + shape.name, shapes, true });
    }
    const char* const replacements[][2] = {
        { "corner 3x3", "corner triangle" },
        { "corner 2x5", "corner 2x4" },
        { "diagonal 8", "diagonal 8 and C-squares" },
        { "edge and X-squares", "edge and inner pair" },
    };
    for (const auto& r : replacements)
        variants.push_back({ std::string(r[1]) + " for " + r[0], Replaced(r[0], r[1]), true });
    return variants;
}
