#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/PlyraManager.h"
#include "Common/Utf.h"

// The build without the service client (the fuzz build) names the service and connects to none.
void PlyraManager::initializeQXRConnections() {
    const std::string address = Common::wideToUtf8(m_configuration->getQXRAddress());
    if (address.empty())
        return;
    LOG4CXX_ERROR(log, "Unable to establish connection to address "
                           << address << ": the web scene service client is not part of this build");
}
