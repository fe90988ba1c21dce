#pragma once

#include "Common/Export.h"
#include "Common/HalvaneException.h"
#include <string>

/// A numeric solve that cannot reach an answer (no bracketed root, say).
class COMMON_EXPORT SolverException : public HalvaneException {
public:
    SolverException(std::string file, int line, std::wstring message);
    ~SolverException() override;
};
