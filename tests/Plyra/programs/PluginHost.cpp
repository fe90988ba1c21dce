// Linked exactly as the program Plyra is, it loads the device plug-ins of the plug-in folder
// as the launcher does and writes the name of every registered device type, one a line, to
// standard output (the log goes to the console). Ends with 0 when the folder could be read.

#include "DeviceHub/DeviceManager.h"
#include "DeviceHub/DeviceType.h"
#include "Common/Utf.h"
#include <log4cxx/basicconfigurator.h>
#include <xercesc/util/PlatformUtils.hpp>
#include <cstdio>

int main() {
    xercesc::XMLPlatformUtils::Initialize();
    log4cxx::BasicConfigurator::configure();  // the loader's reasons go to the console
    const bool loaded = DeviceManager::getInstance().loadDevicePlugins();
    for (const DeviceType* type : DeviceTypeManager::getInstance().getTypes())
        std::printf("%s\n", Common::wideToUtf8(type->getName()).c_str());
    std::fflush(stdout);
    return loaded ? 0 : 1;
}
