#include "DeviceManager/Kelvra/device/RequestRunner.h"

#include "DeviceManager/Kelvra/clientapi/data/StatusItem.h"
#include "DeviceManager/Kelvra/device/KelvraCommunicator.h"
#include "DeviceManager/Kelvra/device/KelvraExceptions.h"
#include "Device/Exceptions.h"
#include <QVariant>
#include <exception>

namespace Halvane::KelvraDevice {

using LibKelvra::CResultCode;
namespace Exceptions = DeviceFramework2::Device::Exceptions;

namespace {

constexpr int kAttempts = 3;

CResultCode globalCode(int code) {
    const LibKelvra::CGlobalResultCode global(code, nullptr, false);
    return CResultCode(global.toInt(), global.message());
}

// Reads the item and hands its value to `take`, which converts it.
void readStatus(const std::string& typeName, int statusId, Communication::KelvraCommunicator& client,
                const std::function<void(const QVariant&)>& take) {
    runClientRequest(typeName, client, [&](const std::string&, Communication::KelvraCommunicator& c) {
        LibKelvra::CStatusItem item;
        CResultCode result = c.getStatusItem(statusId, &item, true);
        if (result == 0 && item.isValid()) {
            take(item.value());
            return result;
        }
        if (!item.isValid())
            result = globalCode(100);
        return result;
    });
}

}  // namespace

std::recursive_mutex& clientRequestLock() {
    static std::recursive_mutex lock;
    return lock;
}

void runClientRequest(const std::string& typeName, Communication::KelvraCommunicator& client,
                      const ClientRequest& request) {
    CResultCode result = globalCode(100);
    std::string context = "disconnected";
    std::string error;
    std::lock_guard<std::recursive_mutex> lock(clientRequestLock());
    for (int attempt = 0; attempt < kAttempts && result != 0; ++attempt) {
        try {
            context = client.getPeerAddress().toStdString();
            result = request(typeName, client);
            if (result != 0)
                error = formatResultCode(result);
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    if (result != 0)
        throw HalvaneKelvraDeviceException(__FILE__, __LINE__, typeName.c_str(), context, error);
}

void readStatusText(const std::string& typeName, std::string& value, int statusId,
                    Communication::KelvraCommunicator& client) {
    readStatus(typeName, statusId, client, [&](const QVariant& v) {
        if (!v.canConvert<QString>())
            throw Exceptions::IncorrectCommandTypeException(typeName);
        value = v.toString().toUtf8().toStdString();
    });
}

void readStatusInteger(const std::string& typeName, std::int32_t& value, int statusId,
                       Communication::KelvraCommunicator& client) {
    readStatus(typeName, statusId, client, [&](const QVariant& v) {
        if (!v.canConvert<int>())
            throw Exceptions::IncorrectCommandTypeException(typeName);
        bool ok = false;
        const int converted = v.toInt(&ok);
        value = ok ? converted : 0;
    });
}

void readStatusBoolean(const std::string& typeName, bool& value, int statusId,
                       Communication::KelvraCommunicator& client) {
    readStatus(typeName, statusId, client, [&](const QVariant& v) {
        if (!v.canConvert<bool>())
            throw Exceptions::IncorrectCommandTypeException(typeName);
        value = v.toBool();
    });
}

void readLampPowerState(const std::string& typeName, DeviceFramework2::Device::EPowerState& value, int statusId,
                        Communication::KelvraCommunicator& client) {
    using DeviceFramework2::Device::EPowerState;
    std::int32_t raw = 0;
    readStatusInteger(typeName, raw, statusId, client);
    switch (raw) {
    case 0: value = EPowerState::Standby; break;
    case 1: value = EPowerState::On; break;
    case 2: value = EPowerState::CoolingDown; break;
    case 3: value = EPowerState::WarmingUp; break;
    default: throw Exceptions::CmdResponseParseException(typeName);
    }
}

}  // namespace Halvane::KelvraDevice
