#include "communication/LinkWaits.h"

namespace Halvane {
namespace DeviceFramework2 {
namespace Communication {

LinkWaits& LinkWaits::instance() {
    static LinkWaits waits;
    return waits;
}

}  // namespace Communication
}  // namespace DeviceFramework2
}  // namespace Halvane
