#pragma once

#include "DeviceManager/Jaydev/DeviceMessage.h"
#include <map>
#include <string>

/// The software modules a projector publishes in answer to "getModules", each with its version
/// text, and the checks every feature decision of the plug-in makes against them. A plain value:
/// copied and moved freely, not shared between threads while it changes.
class SupportedModules {
public:
    SupportedModules();
    /// From a "getModules" reply whose payload is an array of {"module": name, "version": v};
    /// `deviceId` (UTF-8) only names the device in log messages.
    SupportedModules(const Jaydev::DeviceMessage& reply, const std::string& deviceId);
    SupportedModules(const SupportedModules&);
    SupportedModules(SupportedModules&&) noexcept;
    SupportedModules& operator=(const SupportedModules&);
    SupportedModules& operator=(SupportedModules&&) noexcept;
    ~SupportedModules();

    static const std::string& geometryModuleName();
    static const std::string& spritesModuleName();
    static const std::string& testpatternModuleName();
    static const std::string& checksModuleName();
    static const std::string& cinemaModuleName();
    static const std::string& sslModuleName();
    static const std::string& globalFirmwareModuleName();

    int count() const;
    /// The version text of the module, or "" when it is absent.
    std::string getVersionString(const std::string& module) const;
    /// 0 for an absent module or an empty version; otherwise the version as a base-10 number.
    /// A text that is not all decimal digits raises HalvaneParseException, one too large for an
    /// int std::out_of_range.
    int getVersionInt(const std::string& module) const;
    /// Whether the module is published at `minimumVersion` or later (-1: at any version). A
    /// failed minimum is logged at INFO; an absent module is not.
    bool isSupported(const std::string& module, int minimumVersion) const;

private:
    std::map<std::string, std::string> modules;
    std::string deviceId;
};
