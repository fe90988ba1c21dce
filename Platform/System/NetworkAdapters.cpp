#include "System/NetworkAdapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::vector<std::string> fields(std::string_view line) {
    std::vector<std::string> result;
    std::string current;
    for (char c : line) {
        if (c == ' ' || c == '\t' || c == '\r') {
            if (!current.empty())
                result.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        result.push_back(std::move(current));
    return result;
}

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        result.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return result;
}

// A route table address: 8 hex digits of the address as the kernel stores it (network order
// read as a host number).
bool parseHexAddress(const std::string& text, in_addr& out) {
    if (text.size() != 8)
        return false;
    uint32_t value = 0;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        value = value * 16 + static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(c))
                                                       ? c - '0'
                                                       : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
    }
    out.s_addr = value;
    return true;
}

std::string dotted(const in_addr& address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool isMac(std::string_view mac) {
    if (mac.size() != 17)
        return false;
    for (std::size_t i = 0; i < mac.size(); ++i) {
        if (i % 3 == 2) {
            if (mac[i] != ':')
                return false;
        } else if (!std::isxdigit(static_cast<unsigned char>(mac[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

namespace Halvane::NetworkAdapters {

std::vector<Gateway> parseRouteTable(std::string_view text) {
    std::vector<Gateway> result;
    bool header = true;
    for (std::string_view line : lines(text)) {
        const auto f = fields(line);
        if (header) {  // "Iface Destination Gateway Flags ..."
            header = false;
            if (!f.empty() && f[0] == "Iface")
                continue;
        }
        if (f.size() < 8)
            continue;
        in_addr destination{}, gateway{}, mask{};
        unsigned long flags = 0;
        try {
            flags = std::stoul(f[3], nullptr, 16);
        } catch (...) {
            continue;
        }
        constexpr unsigned long up = 0x1, viaGateway = 0x2;
        if (!parseHexAddress(f[1], destination) || !parseHexAddress(f[2], gateway) || !parseHexAddress(f[7], mask))
            continue;
        if ((flags & up) && (flags & viaGateway) && destination.s_addr == 0 && mask.s_addr == 0 && gateway.s_addr != 0)
            result.push_back({f[0], dotted(gateway)});
    }
    return result;
}

std::vector<Neighbour> parseArpTable(std::string_view text) {
    std::vector<Neighbour> result;
    bool header = true;
    for (std::string_view line : lines(text)) {
        const auto f = fields(line);
        if (header) {  // "IP address HW type Flags HW address Mask Device"
            header = false;
            if (!f.empty() && f[0] == "IP")
                continue;
        }
        if (f.size() < 6)
            continue;
        in_addr address{};
        if (inet_pton(AF_INET, f[0].c_str(), &address) != 1 || !isMac(f[3]))
            continue;
        unsigned long flags = 0;
        try {
            flags = std::stoul(f[2], nullptr, 16);
        } catch (...) {
            continue;
        }
        constexpr unsigned long complete = 0x2;
        if (!(flags & complete) || f[3] == "00:00:00:00:00:00")
            continue;
        std::string mac = f[3];
        for (char& c : mac)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        result.push_back({f[0], mac, f[5]});
    }
    return result;
}

std::string macOf(const std::string& address, const std::string& root) {
    const std::string text = readFile(std::filesystem::path(root) / "proc/net/arp");
    for (const Neighbour& neighbour : parseArpTable(text))
        if (neighbour.address == address)
            return neighbour.mac;
    return {};
}

long macPrefix(std::string_view mac) {
    if (!isMac(mac))
        return -1;
    long value = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        if (i % 3 == 2)
            continue;
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(mac[i])));
        value = value * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'a' + 10);
    }
    return value;
}

std::vector<Adapter> adapters(const std::string& root) {
    std::vector<Adapter> result;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return result;
    const auto gateways = parseRouteTable(readFile(std::filesystem::path(root) / "proc/net/route"));
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_UP))
            continue;
        Adapter adapter;
        adapter.name = entry->ifa_name;
        adapter.index = if_nametoindex(entry->ifa_name);
        adapter.address = dotted(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr);
        if (entry->ifa_netmask)
            adapter.netmask = dotted(reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr);
        adapter.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        for (const Gateway& gateway : gateways)
            if (gateway.interface == adapter.name) {
                adapter.gateway = gateway.address;
                break;
            }
        result.push_back(std::move(adapter));
    }
    freeifaddrs(list);
    return result;
}

}  // namespace Halvane::NetworkAdapters
