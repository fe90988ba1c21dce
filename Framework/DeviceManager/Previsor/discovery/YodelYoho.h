#pragma once

#include "DeviceManager/Previsor/Export.h"
#include "DeviceManager/Previsor/discovery/Dispatcher.h"
#include <netinet/in.h>
#include <sys/socket.h>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A small multicast discovery: a prober sends a two-byte probe ("?" and a zero byte) to a group
// at a fixed interval; servers answer it by unicast; each new responder is reported once, and
// again as lost when it has not answered for three cycles. Everything runs on the thread of
// one Dispatcher: no lock, and start, stop and deletion are made on that thread.
namespace YodelYoho {

/// An IPv4 socket address, optionally naming a multicast group.
struct PREVISOR_EXPORT Address {
    sockaddr_storage storage{};
    socklen_t length = 0;
    bool multicast = false;
    /// The group's dotted address, used when `multicast` is set.
    std::string group;

    /// `host` dotted (empty: any address), `port` in host order.
    static Address ipv4(const std::string& host, uint16_t port, bool multicast = false);
    /// "a.b.c.d:port".
    std::string text() const;
};

/// The datagram socket of a prober: its received datagrams are dispatcher tasks.
class PREVISOR_EXPORT IYodelYoho {
public:
    using Receive = std::function<void(const Address& sender, const char* data, std::size_t size)>;
    virtual ~IYodelYoho();
    virtual void setDispatcher(Dispatcher* dispatcher) = 0;
    virtual bool send(const Address& to, const char* data, std::size_t size) = 0;
    /// Binds (and joins the group of a multicast address); false, with nothing left open, when
    /// the socket cannot be made, bound or joined.
    virtual bool open(const Address& local, Receive receive) = 0;
    virtual void close() = 0;
};

/// The prober.
class PREVISOR_EXPORT IYodel {
public:
    using Found = std::function<void(const std::string& address, const std::string& answer)>;
    using Lost = std::function<void(const std::string& address)>;
    virtual ~IYodel();
    virtual void setDispatcher(Dispatcher* dispatcher) = 0;
    /// The first cycle runs at the next turn of the dispatcher; false when no socket could be opened.
    virtual bool start(const Address& group, std::chrono::milliseconds interval, Found found, Lost lost) = 0;
    virtual void stop() = 0;
};

}  // namespace YodelYoho

namespace YodelYohoLib {

class PREVISOR_EXPORT YodelYoho : public ::YodelYoho::IYodelYoho {
public:
    YodelYoho();
    ~YodelYoho() override;
    void setDispatcher(Dispatcher* dispatcher) override;
    /// Multicast destinations go out with time-to-live 1 on the default interface.
    bool send(const ::YodelYoho::Address& to, const char* data, std::size_t size) override;
    bool open(const ::YodelYoho::Address& local, Receive receive) override;
    void close() override;

private:
    void receiveAll();

    Dispatcher* m_dispatcher = nullptr;
    int m_socket = -1;
    std::vector<char> m_buffer;  // 8192 bytes while open
    Receive m_receive;
    Dispatcher::TaskHandle m_receiveTask;
};

class PREVISOR_EXPORT Yodel : public ::YodelYoho::IYodel {
public:
    Yodel();
    ~Yodel() override;
    void setDispatcher(Dispatcher* dispatcher) override;
    bool start(const ::YodelYoho::Address& group, std::chrono::milliseconds interval, Found found, Lost lost) override;
    void stop() override;

private:
    void runCycle();
    void onReply(const ::YodelYoho::Address& sender, const char* data, std::size_t size);

    Dispatcher* m_dispatcher = nullptr;
    std::unique_ptr<YodelYoho> m_socket;
    std::map<std::string, long long> m_responders;  // address text -> the cycle it last answered in
    long long m_cycle = 0;
    ::YodelYoho::Address m_group;
    std::chrono::milliseconds m_interval{0};
    Dispatcher::TaskHandle m_nextCycle;
    Found m_found;
    Lost m_lost;
};

}  // namespace YodelYohoLib

/// New objects that the caller owns.
PREVISOR_EXPORT std::unique_ptr<YodelYoho::IYodel> createYodel();
PREVISOR_EXPORT std::unique_ptr<YodelYoho::IYodelYoho> createYodelYoho();
