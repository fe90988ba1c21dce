#pragma once

#include "Qt/HVLQtGui/Export.h"
#include <QString>
#include <QStringList>
#include <vector>

namespace Halvane::NetworkAdapters {
struct Adapter;
}

/// What the networking-details dialog shows of the machine's IPv4 set-up: the adapters with
/// their friendly names and gateways, and the address table whose rows name their adapter by
/// interface index.
struct HVLQTGUI_EXPORT NetworkDetails {
    struct Adapter {
        unsigned index = 0;    // interface index
        QString friendlyName;  // empty when the system names none
        QStringList gateways;  // dotted decimal, in the system's order
    };
    struct Address {
        QString address;  // dotted decimal
        QString netmask;  // dotted decimal
        unsigned index = 0;
    };
    std::vector<Adapter> adapters;   // in the system's order
    std::vector<Address> addresses;  // in table order
};

/// The source of the networking details, so that tests feed their own tables.
class HVLQTGUI_EXPORT INetworkAdapterQuery {
public:
    virtual ~INetworkAdapterQuery();
    /// Fills `details` and answers true, or answers false when the system could not be asked.
    virtual bool query(NetworkDetails& details) const = 0;
};

/// The machine's adapters as Platform/System reads them. A machine without even its loopback
/// adapter counts as a failed query, since the interface list could then not be read.
class HVLQTGUI_EXPORT SystemNetworkAdapterQuery : public INetworkAdapterQuery {
public:
    bool query(NetworkDetails& details) const override;

    /// The details of an adapter list: one adapter per interface index, in order of first
    /// appearance, with the distinct gateways of its entries; one address row per entry.
    static NetworkDetails fromAdapters(const std::vector<Halvane::NetworkAdapters::Adapter>& adapters);
};
