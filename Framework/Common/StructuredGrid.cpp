/*
 * Builds the grid's index exception by moving its texts into the base.
 */
#include "Common/StructuredGrid.h"

StructuredGridException::StructuredGridException(std::string file, int line, std::wstring message)
    : HalvaneException(std::move(file), line, std::move(message)) {}

StructuredGridException::~StructuredGridException() = default;
