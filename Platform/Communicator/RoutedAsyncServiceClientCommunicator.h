#pragma once

#include "Communicator/Communicator.h"
#include "communication/AbstractAsyncJsonServiceClient.h"
#include <deque>
#include <future>
#include <memory>
#include <string>

namespace Halvane::DeviceFramework2::Protocol {
class RoutedJsonServiceProtocolHandler;
}

#define PLATFORMCOMMUNICATORROUTED_EXPORT __attribute__((visibility("default")))

/// A device reached through a message service that relays to it: each text written (its
/// trailing NULs dropped) leaves as a "route:message" request to `target` with `hint`, and
/// each read waits for the oldest request's reply and hands out its routed "message" (text
/// as it stands, anything else as compact JSON) followed by a NUL. A read that times out
/// abandons the request in the client and answers -1; a reply without a message reads as -1;
/// a broken reply promise raises DeviceNotConnectedException.
/// XML: <connection type="QXRProjector"><hint>…</hint><uid>target</uid><url>…</url></connection>;
/// the location is the URL. Exchanges are serialised by the exchange lock as on every
/// communicator.
class PLATFORMCOMMUNICATORROUTED_EXPORT RoutedAsyncServiceClientCommunicator : public Communicator {
public:
    static const std::wstring typeName;  // L"QXRProjector"
    using Client = Halvane::DeviceFramework2::Communication::AbstractAsyncJsonServiceClient;

    RoutedAsyncServiceClientCommunicator(std::string target, std::string hint, std::wstring url,
                                         std::shared_ptr<Client> client);
    ~RoutedAsyncServiceClientCommunicator() override;

    std::wstring getType() const override;
    std::wstring getTypeDes() const override;
    std::wstring getLocationDes() const override;

    const std::string& getTarget() const { return m_target; }
    const std::string& getHint() const { return m_hint; }
    /// Requests written whose reply was not read yet.
    size_t pendingCount() const;

protected:
    int readInternal(char* buffer, int max, int timeoutMs) override;
    void writeInternal(const char* data, int length) override;
    void connectInternal() override;
    /// Abandons the requests still waiting and drops a reply not yet read out.
    void disconnectInternal() override;
    void toXmlInternal(std::wostream& out, int indent) const override;

private:
    struct Pending {
        std::string id;
        std::future<Json::Value> reply;
    };

    const std::string m_target;
    const std::string m_hint;
    const std::wstring m_url;
    const std::shared_ptr<Client> m_client;
    std::shared_ptr<Halvane::DeviceFramework2::Protocol::RoutedJsonServiceProtocolHandler> m_handler;
    // Guarded by the exchange lock.
    std::deque<Pending> m_pending;
    std::string m_unread;
};
