#pragma once

#include "TessalyHost/Export.h"
#include <cstdint>
#include <string>

// The media server's host program as the automation library sees it in passive mode: a module
// loaded into the process that exports one entry, "DvoHostInvokeAutomation", through which a
// command body goes to the host without any network.
//
// The entry's contract:
//   - `body` and `length` are one command body (the int16 command code first, no header). The
//     body is lent for the call: the host copies what it keeps, the caller frees it afterwards.
//   - `answer` and `answerLength` point at the caller's answer buffer, which the caller has freed
//     and set to null and 0 before the call. A host that answers stores a buffer allocated with
//     std::malloc there (the caller releases it with std::free: both modules share the C run-time
//     heap of the process) and its length; a host that does not answer leaves both as they are.
//   - The entry returns nothing, never throws and may be called from any thread, one call at a
//     time.
namespace Halvane::TessalyHost {

/// The host program's entry "DvoHostInvokeAutomation".
using DvoHostInvokeAutomationFn = void (*)(const unsigned char* body, uint32_t length, unsigned char** answer,
                                           uint32_t* answerLength);

/// The name under which the host program exports its entry.
inline constexpr const char* kInvokeAutomationEntry = "DvoHostInvokeAutomation";

/// The module file of the host program: $HALVANE_TESSALY_HOST when set and not empty, else
/// "libTessalyHost.so" in the folder of the running program. Read at each call.
PLATFORMTESSALYHOST_EXPORT std::string tessalyHostModulePath();

}  // namespace Halvane::TessalyHost
