/*
 * Passes a solver failure's file, line and message to the base exception.
 */
#include "Common/Solvers.h"

#include <utility>

SolverException::SolverException(std::string file, int line, std::wstring message)
    : HalvaneException(std::move(file), line, std::move(message)) {}

SolverException::~SolverException() = default;
