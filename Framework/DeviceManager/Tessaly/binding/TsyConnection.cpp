#include "DeviceManager/Tessaly/binding/TsyConnection.h"

#include "DeviceManager/Tessaly/binding/TsyBinding.h"
#include "DeviceManager/Tessaly/plugin/TessalyLoggers.h"
#include "devflags/Instrumentation.h"
#include <log4cxx/logger.h>

namespace TSY {

namespace {

// Guarded by automationMutex().
struct ActiveConnection {
    std::optional<Halvane::IPv4Address> address;
    std::int32_t domain = 0;
};

ActiveConnection& active() {
    static ActiveConnection connection;
    return connection;
}

constexpr int kPolls = 40;

}  // namespace

std::optional<Halvane::IPv4Address> activeAddress() {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return active().address;
}

std::int32_t activeDomain() {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return active().domain;
}

bool connect_internal(TessalyManager& manager) {
    Instrumentation timing("TSY::connect", true);
    const bool loaded = load();
    timing.lap("load");
    if (!loaded)
        return false;
    ActiveConnection& state = active();
    const std::string address = manager.address.toString();
    if (state.address) {
        if (*state.address == manager.address) {
            LOG4CXX_DEBUG(TessalyLoggers::automation,
                          "maintaining existing connection to " << state.address->toString());
            manager.domain = state.domain;
            return true;
        }
        LOG4CXX_ERROR(TessalyLoggers::automation, " failed to connect to " << address
                                                                           << " because of active connection with "
                                                                           << state.address->toString() << "!");
        return false;
    }
    SetPreferredAdapterName("");
    timing.lap("AutoSetPreferredAdapterName");
    const std::int32_t domain = manager.domain.value_or(0);
    const bool initialised = InitializeTCP(address.c_str(), domain, false);
    timing.lap("AutoInitializeTCP");
    if (!initialised) {
        LOG4CXX_DEBUG(TessalyLoggers::automation, "failed to connect to " << address);
        return false;
    }
    state.address = manager.address;
    state.domain = domain;
    bool connected = false;
    for (int poll = 0; poll < kPolls; ++poll) {
        connected = GetIsConnected();
        timing.lap("AutoGetIsConnected");
        if (connected) {
            const std::int32_t answered = GetDomainOfConnection();
            manager.domain = answered;
            timing.lap("AutoGetDomainOfConnection");
            if (answered == domain)
                return true;
            if (answered >= 0) {
                // Another domain answers: the connection is made, for the domain asked for.
                manager.domain = domain;
                LOG4CXX_DEBUG(TessalyLoggers::automation, "maintaining existing connection to " << address);
                return true;
            }
        }
        sleepFor(std::chrono::milliseconds(100));
        timing.lap("sleepHack(100)");
    }
    LOG4CXX_WARN(TessalyLoggers::automation,
                 "Initialized, but failing to connect: connected=" + std::string(connected ? "1" : "0") +
                     " domain=" + std::to_string(manager.domain.value_or(-1)));
    return false;
}

bool disconnect_internal() {
    ActiveConnection& state = active();
    if (!state.address) {
        LOG4CXX_DEBUG(TessalyLoggers::automation, "disconnecting while no active connection?!");
        return false;
    }
    UnInitialize();
    state.address.reset();
    return true;
}

bool connect(TessalyManager& manager) {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return connect_internal(manager);
}

bool connect(const Halvane::IPv4Address& address) {
    TessalyManager manager{address, std::nullopt};
    return connect(manager);
}

bool disconnect() {
    std::lock_guard<std::recursive_mutex> lock(automationMutex());
    return disconnect_internal();
}

Connection::Connection(TessalyManager& manager, std::recursive_mutex& heldMutex) : mutex(heldMutex) {
    mutex.lock();
    disconnectOnDestroy = !active().address.has_value();
    connected = connect_internal(manager);
}

Connection::~Connection() {
    if (disconnectOnDestroy)
        disconnect_internal();
    mutex.unlock();
}

Connection scopedConnect(TessalyManager& manager) {
    return Connection(manager, automationMutex());
}

}  // namespace TSY
