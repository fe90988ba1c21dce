/*
 * Lists the non-loopback interfaces that are up, from the system's address list.
 */
#include "NetworkInterfaces.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>

namespace PlyraTest {

std::vector<std::string> interfacesUpBesideLoopback() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return {"(getifaddrs failed)"};
    std::vector<std::string> names;
    for (const ifaddrs* a = list; a; a = a->ifa_next)
        if ((a->ifa_flags & IFF_UP) && !(a->ifa_flags & IFF_LOOPBACK))
            names.push_back(a->ifa_name);
    ::freeifaddrs(list);
    // An interface has one list entry per address, so IPv4 and IPv6 give its name twice; unique
    // drops only neighbours, hence the sort.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

}  // namespace PlyraTest
