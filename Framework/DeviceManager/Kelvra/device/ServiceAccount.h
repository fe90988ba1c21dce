#pragma once

#include <string>

// The account the device logs in with: `[ServiceAccount] user=` and `password=` of the plug-in's
// settings file (KelvraSettings.h). The user defaults to the family's service user; the password
// has no default. The file is read at each connection; a file that group or others can read is
// refused (a log line names the file). Neither the user nor the password is ever logged. Safe
// from any thread.
namespace Halvane::KelvraDevice {

struct ServiceAccount {
    std::string user;
    std::string password;  ///< empty: none configured
};

/// The family's built-in service user.
inline constexpr const char* kDefaultServiceUser = "SecretService";

/// The account as configured; the default user and no password when the file is missing,
/// refused or says nothing.
ServiceAccount readServiceAccount();

}  // namespace Halvane::KelvraDevice
