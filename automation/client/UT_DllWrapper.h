#pragma once

#include "System/DynamicLibrary.h"
#include <string>

/// One module loaded at run time by path: loads it, finds its exports, unloads it, and reports a
/// failed load to the debugger output when asked to. One owner, no lock.
class UT_DllWrapper {
public:
    UT_DllWrapper() = default;
    ~UT_DllWrapper();  // unloads

    /// The path becomes `directory` + "/" + `fileName`; loads as Load() does.
    bool Load(const std::string& directory, const std::string& fileName, bool reportErrors);
    /// Unloads a loaded module, then loads the one at the stored path. A failure, when reported,
    /// writes "UT_DllWrapper::Load: failed for '<path>' with error:<errno>.\r\n".
    bool Load();
    /// The address of the export `name`; null without a module or a name, or for a missing export.
    void* GetSymbol(const char* name);
    bool IsLoaded() const { return m_library.isOpen(); }
    void Free();

    const std::string& Path() const { return m_path; }
    /// The loader's text of the last failed load.
    const std::string& ErrorText() const { return m_library.errorText(); }

private:
    std::string m_path;
    Halvane::DynamicLibrary m_library;
    bool m_reportErrors = true;
};
