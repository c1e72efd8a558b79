#pragma once

// Shape sets to measure the engine's against: its own shapes and others that
// engines of this game use, picked by name.

#include <string>
#include <vector>

#include "engine/Patterns.h"

// Every shape a set can be made of: StandardShapes() first, then the others.
const std::vector<Shape>& KnownShapes();

// The shapes named in a comma-separated list, in its order; on an unknown or
// repeated name says which in error and lists the known ones.
bool ShapesNamed(const std::string& list, std::vector<Shape>& shapes, std::string& error);
// Adds or removes one shape by name, with the same errors.
bool AddShape(const std::string& name, std::vector<Shape>& shapes, std::string& error);
bool RemoveShape(const std::string& name, std::vector<Shape>& shapes, std::string& error);

// A set measured against the standard one; without mobility its fit leaves
// the mobility weights out.
struct ShapeVariant {
    std::string name;
    std::vector<Shape> shapes;
    bool mobility = true;
};

// The standard set, without mobility, without each of its shapes in turn,
// with each other known shape added, and with a few replacements.
std::vector<ShapeVariant> MeasuredVariants();
