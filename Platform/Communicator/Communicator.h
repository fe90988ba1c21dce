#pragma once

#include "Communicator/Export.h"
#include <atomic>
#include <mutex>
#include <ostream>
#include <string>

/// A byte link to one device. It connects on demand (the first exchange, and the first one
/// after reset() or a failure); every operation holds the exchange lock for its own
/// duration, and a Connector holds it across a whole exchange.
///
/// Reads answer the number of bytes read, or -1 when nothing arrived in time; a link that is
/// gone raises DeviceNotConnectedException (DeviceConnectResetException for a reset).
class PLATFORMCOMMUNICATOR_EXPORT Communicator {
public:
    Communicator();
    virtual ~Communicator();
    Communicator(const Communicator&) = delete;
    Communicator& operator=(const Communicator&) = delete;

    /// The kind, e.g. L"ETHERNET"; offline communicators answer L"OFFLINE".
    virtual std::wstring getType() const = 0;
    virtual std::wstring getProtocolType() const;
    /// A readable description of the kind; the base answers getType().
    virtual std::wstring getTypeDes() const;
    /// Where the device is, e.g. "10.0.0.5:3002".
    virtual std::wstring getLocationDes() const = 0;
    /// Drops the link; the next exchange connects again.
    virtual void reset();
    /// Reads at most `max` bytes, waiting at most about `timeoutMs`: the count, or -1 when
    /// nothing arrived. `n` is accepted and ignored.
    virtual int readBytes(char* buffer, int max, int n, int timeoutMs);
    /// Writes all `length` bytes or throws. `flag` and `n` are accepted and ignored.
    virtual void writeBytes(const char* data, int length, bool flag, int n);
    /// Writes the "connection" element, indented by `indent` tabs, that ClientFactory reads back.
    virtual void toXml(std::wostream& out, int indent) const;

protected:
    /// Reads what arrives within the time: a count > 0, or -1. Called with the link up.
    virtual int readInternal(char* buffer, int max, int timeoutMs) = 0;
    /// Writes every byte or throws. Called with the link up.
    virtual void writeInternal(const char* data, int length) = 0;
    virtual void connectInternal() = 0;
    /// Must not throw.
    virtual void disconnectInternal() = 0;
    /// The children of the "connection" element.
    virtual void toXmlInternal(std::wostream& out, int indent) const = 0;

public:
    /// Makes the link when there is none.
    virtual void connect();
    bool isConnected() const;
    /// The lock that serialises exchanges; recursive, so the operations can take it again.
    std::recursive_mutex& exchangeLock() const;

    /// toXml at indent 0, as text.
    std::wstring toXmlText() const;

protected:
    static std::wstring tabs(int indent);
    /// Marks the link down; derived destructors call it so that the link is closed while they exist.
    void disconnect() noexcept;

private:
    mutable std::recursive_mutex m_exchange;
    std::atomic<bool> m_connected{false};
};
