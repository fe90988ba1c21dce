#pragma once

#include <log4cxx/logger.h>

// The loggers of the media-server plug-in, obtained when the library is loaded. The plug-in
// entry fetches "DeviceManager.TessalyDevice" by name when it logs; the common helpers keep
// their own ("Halvane.listenForAndProcessDatagram", "NetworkAdapters", "Common.RunCatch").
namespace TessalyLoggers {

extern const log4cxx::LoggerPtr automation;                // "DeviceManager.Tessaly.TessalyAutomation"
extern const log4cxx::LoggerPtr blendingInterface;         // "Framework.DeviceManager.TessalyBlendingInterface"
extern const log4cxx::LoggerPtr warpInterface;             // "Framework.DeviceManager.TessalyWarpInterface"
extern const log4cxx::LoggerPtr statusInterface;           // "Framework.DeviceManager.TessalyStatusInterface"
extern const log4cxx::LoggerPtr testPatternInterface;      // "Framework.DeviceManager.TessalyTestPatternInterface"
extern const log4cxx::LoggerPtr userTestPatternInterface;  // "Framework.DeviceManager.TessalyUserTestPatternInterface"
extern const log4cxx::LoggerPtr discovery;                 // "DeviceManager.Tessaly.TessalyDiscovery"
extern const log4cxx::LoggerPtr healthPacket;              // "DeviceManager.Tessaly.TessalyHealthPacket"
extern const log4cxx::LoggerPtr multiUserPresencePacket;   // "DeviceManager.Tessaly.TessalyMultiUserPresencePacket"
extern const log4cxx::LoggerPtr image;                     // "DeviceManager.Tessaly.Image"
extern const log4cxx::LoggerPtr viewport;                  // "DeviceManager.Tessaly.TessalyViewport"

/// The name of the entry's logger, fetched when the entry logs.
constexpr const char* deviceLoggerName = "DeviceManager.TessalyDevice";

}  // namespace TessalyLoggers
