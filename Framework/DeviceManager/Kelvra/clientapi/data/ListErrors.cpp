#include "DeviceManager/Kelvra/clientapi/data/ListErrors.h"

#include "DeviceManager/Kelvra/clientapi/LogManager.h"

namespace LibClientApi {

bool reportListParse(bool parsed, const char* tag, const char* function) {
    if (!parsed)
        LibKelvra::CLogManager::instance().log(__FILE__, function, __LINE__, 0, 0, LibKelvra::CLogManager::Error,
                                               "%s An error occurred while processing the XML data", tag);
    return parsed;
}

}  // namespace LibClientApi
