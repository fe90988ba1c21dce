#include "automation/network/UT_NetworkHardwareAnalyzer.h"

#include "System/DebugOutput.h"
#include "System/ModulePath.h"
#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

const std::u16string UT_NetworkHardwareAnalyzer::kAnyName = u"Any (System Selects)";

UT_NetworkHardwareAnalyzer& UT_NetworkHardwareAnalyzer::Instance() {
    static UT_NetworkHardwareAnalyzer analyzer(
        DefaultFilePath(), [] { return Halvane::NetworkAdapters::adapters(); },
        &UT_NetworkHardwareAnalyzer::HostNameAddress);
    return analyzer;
}

std::string UT_NetworkHardwareAnalyzer::DefaultFilePath() {
    return Halvane::programDirectory() + "/data/config/site_nw_hardware.hw";
}

UT_NetworkHardwareAnalyzer::UT_NetworkHardwareAnalyzer(std::string filePath, AdapterSource adapters,
                                                       HostAddressSource hostAddress)
    : m_filePath(std::move(filePath)), m_adapters(std::move(adapters)), m_hostAddress(std::move(hostAddress)) {}

uint32_t UT_NetworkHardwareAnalyzer::HostNameAddress() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return 0;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || !found)
        return 0;
    uint32_t address = 0;
    for (addrinfo* at = found; at; at = at->ai_next) {
        if (at->ai_family == AF_INET) {
            address = reinterpret_cast<const sockaddr_in*>(at->ai_addr)->sin_addr.s_addr;
            break;
        }
    }
    ::freeaddrinfo(found);
    return address;
}

bool UT_NetworkHardwareAnalyzer::ReadPreferredName() {
    std::ifstream file(m_filePath, std::ios::binary);
    if (!file)
        return false;
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() < 4)
        return false;
    const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])); };
    const auto count = static_cast<int32_t>(byte(0) | (byte(1) << 8) | (byte(2) << 16) | (byte(3) << 24));
    if (count <= 0 || (bytes.size() - 4) / 2 < static_cast<size_t>(count))
        return false;
    std::u16string name(static_cast<size_t>(count), u'\0');
    for (int32_t i = 0; i < count; ++i)
        name[static_cast<size_t>(i)] = static_cast<char16_t>(byte(4 + 2 * i) | (byte(5 + 2 * i) << 8));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_preferredName = std::move(name);
    return true;
}

bool UT_NetworkHardwareAnalyzer::AddLocked(const std::u16string& name, uint32_t address) {
    return m_table.emplace(name, address).second;
}

bool UT_NetworkHardwareAnalyzer::AddDescrip(const std::u16string& name, uint32_t address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (AddLocked(name, address))
        return true;
    Halvane::outputDebugString("UT_NetworkHardwareAnalyzer::AddDescrip: could not insert descrip.\r\n");
    return false;
}

void UT_NetworkHardwareAnalyzer::GatherInfos() {
    ReadPreferredName();
    const auto adapters = m_adapters ? m_adapters() : std::vector<Halvane::NetworkAdapters::Adapter>();
    // The new table is made aside and put in place whole: readers never see one half gathered.
    std::map<std::u16string, uint32_t> table;
    table.emplace(kAnyName, 0);
    for (const auto& adapter : adapters) {
        if (adapter.name.empty())
            continue;
        in_addr address{};
        if (::inet_pton(AF_INET, adapter.address.c_str(), &address) != 1)
            address.s_addr = 0;
        // Adapter names are ASCII interface names here: each byte is one unit.
        const std::u16string name(adapter.name.begin(), adapter.name.end());
        if (!table.emplace(name, address.s_addr).second)
            Halvane::outputDebugString("UT_NetworkHardwareAnalyzer::GatherInfos: could not add descrip.\r\n");
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_table = std::move(table);
    SelectAddressLocked();
}

void UT_NetworkHardwareAnalyzer::SelectAddressLocked() {
    const auto found = m_table.find(m_preferredName);
    m_selected = found == m_table.end() ? 0 : found->second;
    if (m_selected == 0 && m_hostAddress)
        m_selected = m_hostAddress();
}

void UT_NetworkHardwareAnalyzer::SetPreferredName(const std::string& name) {
    std::u16string wide;
    for (char c : name)
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_preferredName = wide;
    const auto found = m_table.find(wide);
    m_selected = found == m_table.end() ? 0 : found->second;
}

uint32_t UT_NetworkHardwareAnalyzer::SelectedAddress() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_selected;
}

std::u16string UT_NetworkHardwareAnalyzer::PreferredName() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_preferredName;
}

std::map<std::u16string, uint32_t> UT_NetworkHardwareAnalyzer::Table() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_table;
}
