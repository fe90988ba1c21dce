#include "System/DynamicLibrary.h"

#include <dlfcn.h>

#include <cerrno>
#include <utility>

namespace Halvane {

DynamicLibrary::~DynamicLibrary() {
    close();
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)), m_path(std::move(other.m_path)),
      m_errorText(std::move(other.m_errorText)), m_errorCode(other.m_errorCode) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        close();
        m_handle = std::exchange(other.m_handle, nullptr);
        m_path = std::move(other.m_path);
        m_errorText = std::move(other.m_errorText);
        m_errorCode = other.m_errorCode;
    }
    return *this;
}

bool DynamicLibrary::open(const std::string& path, bool keepLoaded) {
    close();
    m_path = path;
    errno = 0;
    dlerror();
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | (keepLoaded ? RTLD_NODELETE : 0));
    if (!m_handle) {
        m_errorCode = errno;
        const char* text = dlerror();
        m_errorText = text ? text : "cannot open " + path;
        return false;
    }
    m_errorCode = 0;
    m_errorText.clear();
    return true;
}

void* DynamicLibrary::symbol(const char* name) {
    if (!m_handle) {
        m_errorText = "no library is open";
        return nullptr;
    }
    dlerror();
    void* address = dlsym(m_handle, name);
    const char* text = dlerror();
    if (text) {
        m_errorText = text;
        return nullptr;
    }
    m_errorText.clear();
    return address;
}

void DynamicLibrary::keepLoaded() {
    if (!m_handle)
        return;
    // Opening the loaded library again with RTLD_NODELETE marks it; the second handle is dropped.
    if (void* again = dlopen(m_path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
        dlclose(again);
}

void DynamicLibrary::close() {
    if (m_handle) {
        dlclose(m_handle);
        m_handle = nullptr;
    }
}

}  // namespace Halvane
