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

// The standard shapes with some added (at the end) and some removed.
std::vector<Shape> Changed(const std::vector<const char*>& added, const std::vector<const char*>& removed)
{
    std::vector<Shape> shapes = StandardShapes();
    std::string error;
    for (const char* name : added)
        AddShape(name, shapes, error);
    for (const char* name : removed)
        RemoveShape(name, shapes, error);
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
    for (const Shape& shape : standard)
        variants.push_back({ std::string("without ") + shape.name, Changed({}, { shape.name }), true });
    for (const Shape& shape : OtherShapes())
        variants.push_back({ std::string("with ") + shape.name, Changed({ shape.name }, {}), true });
    const char* const replacements[][2] = {
        { "corner 3x3", "corner triangle" },
        { "corner 2x5", "corner 2x4" },
        { "diagonal 8", "diagonal 8 and C-squares" },
        { "edge and X-squares", "edge and inner pair" },
    };
    for (const auto& r : replacements)
        variants.push_back({ std::string(r[1]) + " for " + r[0], Changed({ r[1] }, { r[0] }), true });
    // The two best additions together, with and without the shortest diagonal.
    variants.push_back(
        { "with corner 2x4 and edge and inner pair", Changed({ "corner 2x4", "edge and inner pair" }, {}), true });
    variants.push_back(
        { "the same without diagonal 4", Changed({ "corner 2x4", "edge and inner pair" }, { "diagonal 4" }), true });
    variants.push_back(
        { "with edge and inner pair without diagonal 4", Changed({ "edge and inner pair" }, { "diagonal 4" }), true });
    return variants;
}
