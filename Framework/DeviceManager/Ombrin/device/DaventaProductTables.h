#pragma once

#include <istream>
#include <map>
#include <memory>
#include <string>

namespace Halvane::DeviceFramework2 {

/// The product data of the OEM-built projectors, which the plug-in does not carry: the lowest
/// firmware with which each model takes geometry (`[FirmwareMinimum]`, `MODEL=1.3.0`) and the
/// hardware subfamily of each model (`[Subfamily]`, `MODEL=J52`), from the plug-in's settings
/// file (meshSigningSettingsFile(), readable by its owner only). Model names match exactly,
/// case and all. Without the file both tables are empty: a projector then takes geometry only
/// when it names its subfamily itself or `daventaIgnoreFirmwareVersion` is on.
///
/// Thread rule: the tables are immutable once made; current() and install() may be called from
/// any thread, and a reader keeps the snapshot it was given.
struct DaventaProductTables {
    /// Model -> the lowest firmware version, as "major.minor.patch".
    std::map<std::string, std::string> firmwareMinimum;
    std::map<std::string, std::string> subfamilies;

    /// The tables of INI text. An entry whose version cannot be read, or whose subfamily is
    /// empty, is skipped with a warning; a later entry of a model replaces an earlier one.
    static DaventaProductTables read(std::istream& in);
    /// The tables of the file at `path`: empty when it is missing, and empty after an error log
    /// naming the file when group or others can read it.
    static DaventaProductTables readFile(const std::string& path);
    /// The tables in use: those of the settings file, read on the first call and kept.
    static std::shared_ptr<const DaventaProductTables> current();
    /// Puts `tables` in use and answers the ones they replace; null makes the next call of
    /// current() read the settings file again.
    static std::shared_ptr<const DaventaProductTables> install(std::shared_ptr<const DaventaProductTables> tables);
};

}  // namespace Halvane::DeviceFramework2
