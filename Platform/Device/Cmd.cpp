#include "Device/Cmd.h"

#include "Device/Exceptions.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace Halvane::DeviceFramework2::Device {

Cmd::Cmd() = default;
Cmd::Cmd(const Cmd&) = default;
Cmd& Cmd::operator=(const Cmd&) = default;
Cmd::~Cmd() = default;

RunCmd::RunCmd() = default;
RunCmd::~RunCmd() = default;

std::string cmdTypeName(const Cmd& cmd) {
    const char* mangled = typeid(cmd).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(mangled);
}

std::string cmdTypeKey(const Cmd& cmd) {
    return typeid(cmd).name();
}

void throwResultNotAvailable(const Cmd& cmd) {
    throw Exceptions::CmdResultNotAvailableException(cmdTypeName(cmd), std::string());
}

}  // namespace Halvane::DeviceFramework2::Device
