#pragma once

#include "System/NetworkAdapters.h"
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

/// The machine's IPv4 adapters by name and the local address every socket of the library binds
/// to: the address of the preferred adapter (named in the network-hardware file or by
/// AutoSetPreferredAdapterName), else the first IPv4 address of the host name, else any (0).
/// One per process (Instance); tests make their own with their own file and adapters. Every
/// member may be called from any thread (one lock).
class UT_NetworkHardwareAnalyzer {
public:
    using AdapterSource = std::function<std::vector<Halvane::NetworkAdapters::Adapter>()>;
    using HostAddressSource = std::function<uint32_t()>;  // network order, 0 when none

    /// The name of the entry that leaves the choice to the system.
    static const std::u16string kAnyName;  // u"Any (System Selects)"

    /// The process-wide analyzer: the file "<program dir>/data/config/site_nw_hardware.hw" and
    /// the system's adapters and host name.
    static UT_NetworkHardwareAnalyzer& Instance();
    /// The file of the process-wide analyzer.
    static std::string DefaultFilePath();

    UT_NetworkHardwareAnalyzer(std::string filePath, AdapterSource adapters, HostAddressSource hostAddress);

    /// Reads the preferred name from the file, lists the adapters and selects the address.
    void GatherInfos();
    /// Reads the preferred name (int32 count, then the UTF-16 units, both least significant byte
    /// first) when the file holds all it declares; otherwise the name stays as it was.
    bool ReadPreferredName();
    /// Adds an entry; false (and a debug line) when the name is there already.
    bool AddDescrip(const std::u16string& name, uint32_t address);
    /// Each byte of `name` widened to one unit; selects that adapter's address (0 when the name
    /// is empty, unknown or the any entry). The file is not written.
    void SetPreferredName(const std::string& name);

    uint32_t SelectedAddress() const;  // network order; 0 = any
    std::u16string PreferredName() const;
    std::map<std::u16string, uint32_t> Table() const;

    /// The first IPv4 address of this machine's host name (gethostname, getaddrinfo).
    static uint32_t HostNameAddress();

private:
    bool AddLocked(const std::u16string& name, uint32_t address);
    void SelectAddressLocked();

    const std::string m_filePath;
    const AdapterSource m_adapters;
    const HostAddressSource m_hostAddress;
    mutable std::mutex m_mutex;  // guards everything below
    std::map<std::u16string, uint32_t> m_table;
    std::u16string m_preferredName;
    uint32_t m_selected = 0;
};
