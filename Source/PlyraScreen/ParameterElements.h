#pragma once

#include "Common/Point.h"
#include <xercesc/dom/DOMNode.hpp>
#include <initializer_list>
#include <ostream>
#include <string>

namespace PlyraScreen {

// The element form shared by the parametric screens: one child element per parameter.
namespace ParameterElements {

/// One parameter: its tag and where its value lives (a number or a point).
struct Field {
    const wchar_t* tag;
    double* number = nullptr;
    Point<double, 3>* point = nullptr;
};

/// Writes the screen element with one child per field, in the order given, each number with
/// 16 significant digits.
void write(std::wostream& stream, int indent, const std::string& type, std::initializer_list<Field> fields);

/// Reads the children of the screen element: each child whose name equals a field's tag
/// (exactly) replaces that value at once; other nodes are passed over, absent fields keep
/// their values, a repeated one keeps the later value. An empty child raises
/// HalvaneParseException "Error extracting value from tag <tag>".
void read(xercesc::DOMNode* element, std::initializer_list<Field> fields);

}  // namespace ParameterElements

}  // namespace PlyraScreen
