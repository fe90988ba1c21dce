#pragma once

#include "DeviceManager/Previsor/Export.h"
#include "Devices/Device2Bridge.h"
#include <json/json.h>
#include <chrono>
#include <memory>
#include <string>

class UploadTestPatternInterface;

/// A projector served by a Prelumen program, over a named pipe or TCP. Everything it does is a
/// JSON-RPC call "<Interface>::<operation>"; the interfaces the server offers are asked for
/// once, at construction.
///
/// Thread rule: calls may come from several threads; each remote call of the device itself
/// makes its own connection, and the id and MAC caches are filled under the device lock.
class PREVISOR_EXPORT Previsor : public Device2Bridge {
public:
    /// The time-out of every call the device makes itself, unless it is made with another.
    static constexpr unsigned kCallTimeoutMs = 10000;

    /// Owns `communicator`. Asks the server's interface version (no answer: 1) and then, one by
    /// one, whether it offers each interface; a failure of the latter leaves with its exception.
    /// Every call waits at most `callTimeout` for its answer, so a silent server costs that
    /// much per call and never more.
    explicit Previsor(Communicator* communicator,
                      std::chrono::milliseconds callTimeout = std::chrono::milliseconds(kCallTimeoutMs));
    ~Previsor() override;

    /// Asked of the server while empty, then kept.
    std::wstring getId() const override;
    const DeviceType& getType() const override;
    /// Asked of the server at every call.
    std::wstring getModel() const override;
    std::wstring getDescription() const override;
    /// Asked of the server once, then kept.
    std::wstring getMac() const override;
    /// Whether the server answers getModel; never throws.
    bool isAlive(int attempts) override;
    bool canDeviceDoTiling() const override;

protected:
    /// Only the communicator's element.
    void toXmlInternal(std::wostream& out, int indent) const override;
    void installCmdHandlers() override;

private:
    /// One call over a connection of its own, its result read as T.
    template <class T>
    T ask(const std::string& method, const Json::Value& params = Json::Value(Json::arrayValue)) const;
    void call(const std::string& method, const Json::Value& params) const;

    const unsigned m_callTimeoutMs;
    std::unique_ptr<UploadTestPatternInterface> m_keptUpload;  // when the server does not offer it
    mutable std::wstring m_mac;                                // guarded by the device lock
};
