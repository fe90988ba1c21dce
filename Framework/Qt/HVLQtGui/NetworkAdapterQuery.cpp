#include "Qt/HVLQtGui/NetworkAdapterQuery.h"

#include "System/NetworkAdapters.h"
#include <algorithm>

INetworkAdapterQuery::~INetworkAdapterQuery() = default;

NetworkDetails SystemNetworkAdapterQuery::fromAdapters(const std::vector<Halvane::NetworkAdapters::Adapter>& adapters) {
    NetworkDetails details;
    for (const Halvane::NetworkAdapters::Adapter& entry : adapters) {
        auto adapter = std::find_if(details.adapters.begin(), details.adapters.end(),
                                    [&](const NetworkDetails::Adapter& known) { return known.index == entry.index; });
        if (adapter == details.adapters.end()) {
            details.adapters.push_back({entry.index, QString::fromStdString(entry.name), {}});
            adapter = details.adapters.end() - 1;
        }
        const QString gateway = QString::fromStdString(entry.gateway);
        if (!gateway.isEmpty() && !adapter->gateways.contains(gateway))
            adapter->gateways.push_back(gateway);
        details.addresses.push_back(
            {QString::fromStdString(entry.address), QString::fromStdString(entry.netmask), entry.index});
    }
    return details;
}

bool SystemNetworkAdapterQuery::query(NetworkDetails& details) const {
    const std::vector<Halvane::NetworkAdapters::Adapter> adapters = Halvane::NetworkAdapters::adapters();
    if (adapters.empty())
        return false;
    details = fromAdapters(adapters);
    return true;
}
