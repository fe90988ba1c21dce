/*
 * Turns the system's adapter list into the interface indexes and addresses that sockets need. The
 * overloads without a list fetch a new one on each call and delegate; the others work purely on
 * the list they are given, so a caller can supply its own.
 */
#include "Common/Network/NetworkAdapters.h"

#include <log4cxx/logger.h>

#include <algorithm>

namespace {

const log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("NetworkAdapters");

}  // namespace

NetworkAdapters::AdapterList NetworkAdapters::adapters() {
    // The Halvane qualifier reaches the system query; without it the name would resolve to this
    // same function and recurse.
    AdapterList list = Halvane::NetworkAdapters::adapters();
    LOG4CXX_DEBUG(logger, list.size() << " IPv4 addresses on interfaces that are up");
    return list;
}

std::vector<std::uint32_t> NetworkAdapters::interfaceIndexes(bool includeLoopback) {
    return interfaceIndexes(adapters(), includeLoopback);
}

std::vector<std::uint32_t> NetworkAdapters::interfaceIndexes(const AdapterList& adapters, bool includeLoopback) {
    std::vector<std::uint32_t> indexes;
    for (const auto& adapter : adapters) {
        // Index 0 names no interface. Without loopback, entries with indexes 1 (loopback), 2, 2, 3
        // give 2, 3.
        if ((adapter.loopback && !includeLoopback) || adapter.index == 0)
            continue;
        // An interface with several addresses is listed once per address; it is joined once.
        if (std::find(indexes.begin(), indexes.end(), adapter.index) == indexes.end())
            indexes.push_back(adapter.index);
    }
    return indexes;
}

std::vector<Halvane::IPv4Address> NetworkAdapters::localIPv4Addresses(bool includeLoopback) {
    return localIPv4Addresses(adapters(), includeLoopback);
}

std::vector<Halvane::IPv4Address> NetworkAdapters::localIPv4Addresses(const AdapterList& adapters,
                                                                      bool includeLoopback) {
    std::vector<Halvane::IPv4Address> addresses;
    for (const auto& adapter : adapters) {
        if (adapter.loopback && !includeLoopback)
            continue;
        std::optional<Halvane::IPv4Address> address;
        // Parsing throws on text that is not a number and returns none for a wrong group count.
        // Swallowing the exception brings both to the warning below, so one bad entry does not
        // cost the others.
        try {
            address = Halvane::IPv4Address::parse(adapter.address);
        } catch (const std::exception&) {
        }
        if (address)
            addresses.push_back(*address);
        else
            LOG4CXX_WARN(logger, "The interface " << adapter.name << " has no IPv4 address: " << adapter.address);
    }
    return addresses;
}
