#include "DeviceManager/Kelvra/device/ServiceAccount.h"

#include "DeviceManager/Kelvra/device/KelvraSettings.h"

namespace Halvane::KelvraDevice {

ServiceAccount readServiceAccount() {
    ServiceAccount account{kDefaultServiceUser, std::string()};
    const auto entries = readKelvraSettings("ServiceAccount", "Service account");
    const auto user = firstEntry(entries, "user");
    if (user && !user->empty())
        account.user = *user;
    if (const auto password = firstEntry(entries, "password"))
        account.password = *password;
    return account;
}

}  // namespace Halvane::KelvraDevice
