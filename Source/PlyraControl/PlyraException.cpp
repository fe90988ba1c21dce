/*
 * Builds the exception with or without a throw site; both constructors move their by-value strings
 * into the base and keep the type here.
 */
#include "PlyraControl/PlyraException.h"

#include <utility>

PlyraException::PlyraException(ExceptionType type, std::string file, int line, std::wstring message)
    : HalvaneExceptionRuntime(std::move(file), line, std::move(message)), m_type(type) {}

PlyraException::PlyraException(ExceptionType type, std::wstring message)
    : HalvaneExceptionRuntime(std::move(message)), m_type(type) {}

PlyraException::~PlyraException() = default;
