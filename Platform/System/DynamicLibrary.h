#pragma once

#include "System/Export.h"
#include <string>

namespace Halvane {

/// A shared library opened at run time. The library closes when the object is destroyed or
/// close() is called, unless it was opened with `keepLoaded` (it then stays in the process
/// until the process ends, as plug-ins do). Not thread-safe; one owner.
class PLATFORMSYSTEM_EXPORT DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    /// Opens `path` (a file name alone is looked for in the system's library folders), resolving
    /// every symbol now and keeping the library's symbols to itself. False on failure, with
    /// errorText() saying why. An open library is closed first.
    bool open(const std::string& path, bool keepLoaded = false);
    /// Makes the open library stay in the process until it ends, also after close().
    void keepLoaded();
    bool isOpen() const { return m_handle != nullptr; }
    /// The address of the exported `name`, or null (errorText() then says why).
    void* symbol(const char* name);
    template <typename F>
    F function(const char* name) {
        return reinterpret_cast<F>(symbol(name));
    }
    void close();

    /// The loader's text of the last failure; empty after a success.
    const std::string& errorText() const { return m_errorText; }
    /// errno of the last failure, or 0 (the loader does not always set one).
    int errorCode() const { return m_errorCode; }
    const std::string& path() const { return m_path; }

private:
    void* m_handle = nullptr;
    std::string m_path;
    std::string m_errorText;
    int m_errorCode = 0;
};

}  // namespace Halvane
