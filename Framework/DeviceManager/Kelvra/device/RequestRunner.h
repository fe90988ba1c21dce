#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"
#include "Device/Values.h"
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace Halvane::KelvraDevice {

namespace Communication {
class KelvraCommunicator;
}

/// One exchange with the projector: called with the command's type name and the client, it
/// answers the request's result code; values it reads go to variables it captured.
using ClientRequest =
    std::function<LibKelvra::CResultCode(const std::string& typeName, Communication::KelvraCommunicator& client)>;

/// The lock that serialises the exchanges of every device of the family, for the whole of each
/// runner call; recursive, so that a request may run further commands on its own thread.
std::recursive_mutex& clientRequestLock();

/// Runs `request` under the process-wide lock, up to three attempts while it does not answer
/// code 0 (a standard exception counts as a failed attempt; there is no pause between them).
/// After the third failure: HalvaneKelvraDeviceException naming `typeName`, the projector's
/// address ("" without a socket) and the last cause, the failing code's text or the
/// exception's message. Other exceptions leave at once.
void runClientRequest(const std::string& typeName, Communication::KelvraCommunicator& client,
                      const ClientRequest& request);

/// The value of status item `statusId` from the client's status cache, read through the runner:
/// an item the cache does not hold is the general failure (code 100); a value that cannot
/// become the wanted type raises IncorrectCommandTypeException (for the runner: a failed
/// attempt); a value of another type that does not convert gives "", 0 or false.
void readStatusText(const std::string& typeName, std::string& value, int statusId,
                    Communication::KelvraCommunicator& client);
void readStatusInteger(const std::string& typeName, std::int32_t& value, int statusId,
                       Communication::KelvraCommunicator& client);
void readStatusBoolean(const std::string& typeName, bool& value, int statusId,
                       Communication::KelvraCommunicator& client);
/// The integer of `statusId` as a power state: 0 standby, 1 on, 2 cooling down, 3 warming up;
/// any other value raises CmdResponseParseException (after the runner, so without more attempts).
void readLampPowerState(const std::string& typeName, DeviceFramework2::Device::EPowerState& value, int statusId,
                        Communication::KelvraCommunicator& client);

}  // namespace Halvane::KelvraDevice
