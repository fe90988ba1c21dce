/*
 * Defines the plug-in's shared loggers, each fetched once by name during static initialisation and
 * then used through its pointer. Code that runs in another source file's static initialisers may
 * find these pointers still null, because the order between files is not fixed.
 */
#include "DeviceManager/Tessaly/plugin/TessalyLoggers.h"

namespace TessalyLoggers {

// Dots in a name form the logger hierarchy: a level set on "DeviceManager.Tessaly" is inherited
// here, but not by the loggers whose names start with "Framework".
const log4cxx::LoggerPtr automation = log4cxx::Logger::getLogger("DeviceManager.Tessaly.TessalyAutomation");
const log4cxx::LoggerPtr blendingInterface =
    log4cxx::Logger::getLogger("Framework.DeviceManager.TessalyBlendingInterface");
const log4cxx::LoggerPtr warpInterface = log4cxx::Logger::getLogger("Framework.DeviceManager.TessalyWarpInterface");
const log4cxx::LoggerPtr statusInterface = log4cxx::Logger::getLogger("Framework.DeviceManager.TessalyStatusInterface");
const log4cxx::LoggerPtr testPatternInterface =
    log4cxx::Logger::getLogger("Framework.DeviceManager.TessalyTestPatternInterface");
const log4cxx::LoggerPtr userTestPatternInterface =
    log4cxx::Logger::getLogger("Framework.DeviceManager.TessalyUserTestPatternInterface");
const log4cxx::LoggerPtr discovery = log4cxx::Logger::getLogger("DeviceManager.Tessaly.TessalyDiscovery");
const log4cxx::LoggerPtr healthPacket = log4cxx::Logger::getLogger("DeviceManager.Tessaly.TessalyHealthPacket");
const log4cxx::LoggerPtr multiUserPresencePacket =
    log4cxx::Logger::getLogger("DeviceManager.Tessaly.TessalyMultiUserPresencePacket");
const log4cxx::LoggerPtr image = log4cxx::Logger::getLogger("DeviceManager.Tessaly.Image");
const log4cxx::LoggerPtr viewport = log4cxx::Logger::getLogger("DeviceManager.Tessaly.TessalyViewport");

}  // namespace TessalyLoggers
