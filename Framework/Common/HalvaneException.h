#pragma once

#include "Common/Export.h"
#include <string>

/// Root of the system's exception family; not a std::exception. Holds a wide message
/// and, when known, the source file and line of the throw (-1 for none).
class COMMON_EXPORT HalvaneExceptionBase {
public:
    HalvaneExceptionBase(std::string file, int line, std::wstring message);
    explicit HalvaneExceptionBase(std::wstring message);
    HalvaneExceptionBase(const HalvaneExceptionBase&) = default;
    HalvaneExceptionBase& operator=(const HalvaneExceptionBase&) = default;
    virtual ~HalvaneExceptionBase();

    /// The message, then " @ file:line" when a line is known.
    std::wstring fullMessage() const;
    /// fullMessage() as UTF-8.
    std::string fullMessageUtf8() const;

    const std::wstring& getMessage() const { return message; }
    const std::string& getFile() const { return file; }
    int getLine() const { return line; }

    std::wstring message;
    std::string file;
    int line = -1;
};

/// The general kind.
class COMMON_EXPORT HalvaneException : public HalvaneExceptionBase {
public:
    HalvaneException(std::string file, int line, std::wstring message);
    explicit HalvaneException(std::wstring message);
    HalvaneException(const HalvaneException&) = default;
    HalvaneException& operator=(const HalvaneException&) = default;
    ~HalvaneException() override;
};

/// The runtime-failure kind; base of the control library's PlyraException.
class COMMON_EXPORT HalvaneExceptionRuntime : public HalvaneExceptionBase {
public:
    HalvaneExceptionRuntime(std::string file, int line, std::wstring message);
    explicit HalvaneExceptionRuntime(std::wstring message);
    HalvaneExceptionRuntime(const HalvaneExceptionRuntime&) = default;
    HalvaneExceptionRuntime& operator=(const HalvaneExceptionRuntime&) = default;
    ~HalvaneExceptionRuntime() override;
};

/// Content that cannot be parsed or converted.
class COMMON_EXPORT HalvaneParseException : public HalvaneException {
public:
    HalvaneParseException(std::string file, int line, std::wstring message);
    explicit HalvaneParseException(std::wstring message);
    HalvaneParseException(const HalvaneParseException&) = default;
    HalvaneParseException& operator=(const HalvaneParseException&) = default;
    ~HalvaneParseException() override;
};

/// An answer that did not arrive in time.
class COMMON_EXPORT HalvaneTimedOutException : public HalvaneException {
public:
    HalvaneTimedOutException(std::string file, int line, std::wstring message);
    explicit HalvaneTimedOutException(std::wstring message);
    HalvaneTimedOutException(const HalvaneTimedOutException&) = default;
    HalvaneTimedOutException& operator=(const HalvaneTimedOutException&) = default;
    ~HalvaneTimedOutException() override;
};

/// An index past the end of a list.
class COMMON_EXPORT HalvaneIndexOutOfBoundsException : public HalvaneException {
public:
    HalvaneIndexOutOfBoundsException(std::string file, int line, std::wstring message);
    explicit HalvaneIndexOutOfBoundsException(std::wstring message);
    HalvaneIndexOutOfBoundsException(const HalvaneIndexOutOfBoundsException&) = default;
    HalvaneIndexOutOfBoundsException& operator=(const HalvaneIndexOutOfBoundsException&) = default;
    ~HalvaneIndexOutOfBoundsException() override;
};

/// A peer that cannot be reached.
class COMMON_EXPORT HalvaneCantConnectException : public HalvaneException {
public:
    HalvaneCantConnectException(std::string file, int line, std::wstring message);
    explicit HalvaneCantConnectException(std::wstring message);
    HalvaneCantConnectException(const HalvaneCantConnectException&) = default;
    HalvaneCantConnectException& operator=(const HalvaneCantConnectException&) = default;
    ~HalvaneCantConnectException() override;
};

/// Throws an exception of the family with the file and line of the throw site:
/// HALVANE_THROW(HalvaneParseException, L"Version missing");
#define HALVANE_THROW(Kind, message) throw Kind(__FILE__, __LINE__, (message))
