/*
 * Holds one dynamic library and the path it is loaded from; a new load closes the module before
 * it.
 */
#include "automation/client/UT_DllWrapper.h"

#include "System/DebugOutput.h"

UT_DllWrapper::~UT_DllWrapper() {
    Free();
}

bool UT_DllWrapper::Load(const std::string& directory, const std::string& fileName, bool reportErrors) {
    m_path = directory + "/" + fileName;
    m_reportErrors = reportErrors;
    return Load();
}

bool UT_DllWrapper::Load() {
    Free();
    if (m_library.open(m_path))
        return true;
    if (m_reportErrors)
        Halvane::outputDebugString("UT_DllWrapper::Load: failed for '" + m_path +
                                   "' with error:" + std::to_string(m_library.errorCode()) + ".\r\n");
    return false;
}

void* UT_DllWrapper::GetSymbol(const char* name) {
    // An address obtained here belongs to the loaded module and must not be used after Free or
    // another Load.
    if (!name || !m_library.isOpen())
        return nullptr;
    return m_library.symbol(name);
}

void UT_DllWrapper::Free() {
    m_library.close();
}
