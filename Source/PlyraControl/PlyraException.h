#pragma once

#include "PlyraControl/Export.h"
#include "Common/HalvaneException.h"
#include <string>

/// The control library's exception. Callers tell failures apart by its type, not by
/// its message, which is often empty. The type does not appear in the full text.
class PLYRACONTROL_EXPORT PlyraException : public HalvaneExceptionRuntime {
public:
    /// The values are fixed: other libraries compare them (1 and 4 are not used).
    enum ExceptionType : int {
        GeneralError = 0,
        WarpPreviewCommitFailed = 2,
        InvalidDocumentContent = 3,
        InvalidArgument = 5,
        ResolutionMismatch = 6,
        FileError = 7,
        FileVersionTooOld = 8,
        FileVersionTooNew = 9,
    };

    PlyraException(ExceptionType type, std::string file, int line, std::wstring message);
    PlyraException(ExceptionType type, std::wstring message);
    PlyraException(const PlyraException&) = default;
    PlyraException& operator=(const PlyraException&) = default;
    ~PlyraException() override;

    ExceptionType getExceptionType() const { return m_type; }

private:
    ExceptionType m_type;
};

/// Throws a PlyraException with the file and line of the throw site:
/// PLYRA_THROW(PlyraException::InvalidArgument, L"");
#define PLYRA_THROW(type, message) throw PlyraException((type), __FILE__, __LINE__, (message))
