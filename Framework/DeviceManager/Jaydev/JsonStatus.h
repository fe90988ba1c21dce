#pragma once

#include "DeviceManager/Jaydev/Export.h"
#include "DeviceManager/Jaydev/JType.h"
#include "Devices/ControlInterfaces.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class Communicator;
class Device;

namespace Jaydev {

class JsonConnection;

/// The temperature names and values of "PairVectorStringVectorInt".
using PairVectorStringVectorInt = std::pair<std::vector<std::wstring>, std::vector<int>>;
/// Whether the temperatures are known, and them: "PairBoolPairVectorStringVectorInt".
using PairBoolPairVectorStringVectorInt = std::pair<bool, PairVectorStringVectorInt>;

/// A std::pair<First, Second> as {"first", "second"}, each member through its own converter;
/// a null pair is JSON null. Reading refuses anything but an object, and an object whose
/// "first" or "second" is missing or null, with "JSON Value could not be converted to a pair";
/// a member of the wrong kind raises its converter's text.
template <typename First, typename Second>
class JTypePair : public JType {
public:
    static constexpr const char* refusal() { return "JSON Value could not be converted to a pair"; }

    /// The member converters are borrowed and, like every converter, never deleted.
    JTypePair(const JType* first, const JType* second) : m_first(first), m_second(second) {}

    Json::Value toJson(const void* value, const JTypeOptions&) const override {
        if (!value)
            return Json::Value();
        const auto& pair = *static_cast<const std::pair<First, Second>*>(value);
        const JTypeOptions none;
        Json::Value object(Json::objectValue);
        object["first"] = m_first->toJson(&pair.first, none);
        object["second"] = m_second->toJson(&pair.second, none);
        return object;
    }

    void* fromJson(const Json::Value& value) const override {
        if (value.isNull())
            return nullptr;
        if (!value.isObject())
            JAYDEV_REFUSE(refusal());
        std::unique_ptr<First> first(static_cast<First*>(m_first->fromJson(value["first"])));
        if (!first)
            JAYDEV_REFUSE(refusal());
        std::unique_ptr<Second> second(static_cast<Second*>(m_second->fromJson(value["second"])));
        if (!second)
            JAYDEV_REFUSE(refusal());
        return new std::pair<First, Second>(std::move(*first), std::move(*second));
    }

private:
    const JType* m_first;
    const JType* m_second;
};

/// StatusInterface served by a JSON-RPC device server: each operation is one request
/// "StatusInterface::<operation>" with no parameters on the adapter's own connection, waiting
/// up to 10000 ms; the backplane temperature is asked for as "getBackplaceTemperature", as
/// the servers spell it. Failures reach the caller unchanged. getErrorList, getErrorStatus and
/// supportsWebUserInterface stay the base's and never reach the device. The constructors
/// register the status types.
///
/// Threads: calls on one adapter run one exchange at a time (the connection's lock).
class JAYDEV_EXPORT JsonStatus : public StatusInterface {
public:
    /// Over the communicator the device has now.
    explicit JsonStatus(Device* device);
    /// Over `communicator`, belonging to no device.
    explicit JsonStatus(Communicator* communicator);
    ~JsonStatus() override;

    int getLampCounter() override;
    std::vector<int> getLampHours() override;
    int getProjectorHours() override;
    int getImageProcessorTemperature() override;
    int getPanelDriverTemperature() override;
    int getBackplaneTemperature() override;
    int getPostProcessingTemperature() override;
    int getPlyraFPGATemperature() override;
    std::wstring getSoftware() override;
    std::wstring getModel() override;
    std::wstring getSerialNumber() override;
    /// The server's list as it comes, whatever its length.
    std::vector<int> getNativeResolution() override;
    std::wstring getSampleRate() override;
    std::wstring getSyncType() override;
    int getLampIntakeTemperature() override;
    int getLampExhaustTemperature() override;
    int getDMDHeatsinkTemperature() override;
    /// Replaces `names` and `values` with the server's lists (not necessarily of one length)
    /// and returns its flag; when the result cannot be read, both lists stay as they were.
    bool getAllTemperatures(std::vector<std::wstring>& names, std::vector<int>& values) override;
    std::wstring getSync() override;
    int getLampOvertempIndicator() override;

    /// Enters, each when it is missing, "std::vector<std::wstring>", "std::vector<int>",
    /// "PairVectorStringVectorInt" and "PairBoolPairVectorStringVectorInt".
    static void registerStatusInterfaceTypes();

private:
    std::unique_ptr<JsonConnection> m_connection;
};

}  // namespace Jaydev
