/*
 * Keeps the catalogue of named shapes, which is the standard ones followed by the extras from
 * OtherShapes, and edits shape lists by name. AddShape takes only catalogue shapes and refuses
 * duplicates, RemoveShape takes only shapes already in the list, and ShapesNamed rebuilds a list
 * from comma-separated names. MeasuredVariants builds the sets to compare from the standard one. A
 * variant whose additions or removals do not apply to the standard set is dropped without a word.
 */
#include "Shapes.h"

#include <algorithm>

namespace {

// Shapes to try with the standard ones; any of them the standard set has
// already is left out of KnownShapes(). Cells are numbered row by row from
// a1 = 0 (b1 = 1, a2 = 8).
std::vector<Shape> OtherShapes()
{
    return {
        { "diagonal 4", { 4, 13, 22, 31 } },
        { "corner 2x4", { 0, 1, 2, 3, 8, 9, 10, 11 } },
        { "corner triangle", { 0, 1, 2, 3, 8, 9, 10, 16, 17, 24 } },
        { "edge block", { 0, 2, 3, 4, 5, 7, 10, 11, 12, 13 } },
        { "edge and inner pair", { 0, 1, 2, 3, 4, 5, 6, 7, 10, 13 } },
        { "diagonal 8 and C-squares", { 0, 9, 18, 27, 36, 45, 54, 63, 1, 8 } },
    };
}

// The pointer is into KnownShapes' static vector, so it stays valid for the rest of the program.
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

// Joins the catalogue's names in quotes with ", " between them, for error messages.
std::string KnownNames()
{
    std::string names;
    for (const Shape& shape : KnownShapes())
        names += std::string(names.empty() ? "" : ", ") + "\"" + shape.name + "\"";
    return names;
}

// The standard shapes with some added (at the end) and some removed, as a
// variant; none when a change does not apply to them.
void AddVariant(std::vector<ShapeVariant>& variants, const std::string& name, const std::vector<const char*>& added,
    const std::vector<const char*>& removed)
{
    // Error text is thrown away: the first addition or removal that fails drops the whole variant.
    std::vector<Shape> shapes = StandardShapes();
    std::string error;
    for (const char* shape : added)
        if (!AddShape(shape, shapes, error))
            return;
    for (const char* shape : removed)
        if (!RemoveShape(shape, shapes, error))
            return;
    // Variants made here always keep mobility; only the "standard without mobility" entry turns it
    // off.
    variants.push_back({ name, shapes, true });
}

} // namespace

const std::vector<Shape>& KnownShapes()
{
    // Built once on first use. Standard shapes come first, so when a name appears in both lists
    // the standard cells are the ones kept.
    static const std::vector<Shape> shapes = [] {
        std::vector<Shape> all = StandardShapes();
        for (const Shape& shape : OtherShapes())
            if (!Has(all, shape.name))
                all.push_back(shape);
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
    // Refusing a name already present means AddShape never puts one shape twice in a set.
    if (Has(shapes, name)) {
        error = "shape \"" + name + "\" is in the set already";
        return false;
    }
    shapes.push_back(*shape);
    return true;
}

bool RemoveShape(const std::string& name, std::vector<Shape>& shapes, std::string& error)
{
    // Only the first shape with that name is removed.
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
    // Clearing first makes the list replace the set; after a failure the set holds only the names
    // added before it.
    shapes.clear();
    std::size_t begin = 0;
    while (begin <= list.size()) {
        // find gives npos for the last piece, and min turns that into the end of the text. An
        // empty piece, as in "a,,b", is still looked up as a name.
        const std::size_t end = std::min(list.find(',', begin), list.size());
        if (!AddShape(list.substr(begin, end - begin), shapes, error))
            return false;
        // Past the last piece begin exceeds the size and the loop ends: "x,y" yields "x", then
        // "y", then begin is 4 > 3.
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
        AddVariant(variants, std::string("without ") + shape.name, {}, { shape.name });
    for (const Shape& shape : OtherShapes())
        AddVariant(variants, std::string("with ") + shape.name, { shape.name }, {});
    const char* const replacements[][2] = {
        { "corner 3x3", "corner triangle" },
        { "corner 2x5", "corner 2x4" },
        { "diagonal 8", "diagonal 8 and C-squares" },
        { "edge and X-squares", "edge and inner pair" },
    };
    // Each pair swaps a standard shape for an extra, as in "corner triangle for corner 3x3". The
    // extra goes at the end of the list, and the pair is dropped if the first name is not in the
    // standard set.
    for (const auto& r : replacements)
        AddVariant(variants, std::string(r[1]) + " for " + r[0], { r[1] }, { r[0] });
    // The two best additions together, with and without the shortest diagonal.
    AddVariant(variants, "with corner 2x4 and edge and inner pair", { "corner 2x4", "edge and inner pair" }, {});
    // Same additions as the line above, also dropping "diagonal 4", so the two variants differ
    // only in that shape.
    AddVariant(variants, "the same without diagonal 4", { "corner 2x4", "edge and inner pair" }, { "diagonal 4" });
    AddVariant(variants, "with edge and inner pair without diagonal 4", { "edge and inner pair" }, { "diagonal 4" });
    return variants;
}
