/*
 * Prepares what a device needs in order to be built in a test: product tables, a module list, and
 * a fake projector loaded with answers. VelkorTables and VelkorProjector change shared state, the
 * installed tables and curl's redirection, and undo it in their destructors, so they should live
 * as long as the devices built under them. makeDevice joins the parts and can slip in an
 * interpreter that notes time-outs.
 */
#include "DaventaFixtures.h"

#include "CommandFixtures.h"

#include "DeviceManager/Ombrin/transfer/CurlFunctions.h"
#include "DeviceManager/Jaydev/JsonParser.h"
#include <sstream>

namespace OmbrinTest {

using Halvane::DeviceFramework2::DaventaProductTables;

VelkorTables::VelkorTables() {
    std::istringstream ini(
        "[FirmwareMinimum]\nVelkor A=1.3.0\nVelkor K=1.0.2\n"
        "[Subfamily]\nVelkor A=J52\nVelkor K=K519\nVelkor J=J52\n");
    // install hands back the tables used until now; they are kept for the destructor to restore.
    m_previous =
        DaventaProductTables::install(std::make_shared<const DaventaProductTables>(DaventaProductTables::read(ini)));
}

VelkorTables::~VelkorTables() {
    DaventaProductTables::install(m_previous);
}

// With "1.3.0", 2 and three times false the result is
// [{"module":"FW","version":"1.3.0"},{"module":"geometry","version":2}]: firmware is text,
// geometry a number.
std::string velkorModules(const std::string& firmware, int geometry, bool sprites, bool testPattern, bool checks) {
    std::string text = R"([{"module":"FW","version":")" + firmware + R"("},{"module":"geometry","version":)" +
                       std::to_string(geometry) + "}";
    if (sprites)
        text += R"(,{"module":"sprites","version":3})";
    if (testPattern)
        text += R"(,{"module":"testPattern","version":1})";
    if (checks)
        text += R"(,{"module":"checks","version":1})";
    return text + "]";
}

Jaydev::DeviceMessage TimeoutNotingInterpreter::sendMethodMsgWithTimeout(const std::string& method,
                                                                         const Json::Value& value, unsigned timeoutMs) {
    {
        // The lock covers only the note, so timeouts() need not wait while a request is under way.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_timeouts.emplace_back(method, timeoutMs);
    }
    // Comes after the note, so this method shows up in timeouts() too.
    if (method == "test:seven")
        return Jaydev::JsonParser::convertToMessage(json(R"({"id":7,"jsonrpc":"2.0","result":true})"));
    return Jaydev::JsonInterpreter::sendMethodMsgWithTimeout(method, value, timeoutMs);
}

std::vector<std::pair<std::string, unsigned>> TimeoutNotingInterpreter::timeouts() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_timeouts;
}

VelkorProjector::VelkorProjector(Host host) : projector(host) {
    projector.setModules(velkorModules("1.3.0", 3));
    setModel("Velkor A");
    setSubfamily("J52");
    projector->setResult("geometry:show", Json::Value(true));
    projector->setResult("geometry:save", Json::Value(true));
    projector->setResult("testPattern:display", Json::Value(true));
    projector->setHttpReply("/cgi-bin/upload.cgi", std::string(R"({"token":")") + kVelkorToken + "\"}");
    // Curl's form is host:port:target:port, so requests to port 80 of the host reach the fake's
    // own HTTP port.
    CurlFunctions::setConnectTo({hostAddress(host) + ":80:127.0.0.1:" + std::to_string(projector->httpPort())});
}

VelkorProjector::~VelkorProjector() {
    // Without this, later requests would still be led to a port that no longer answers.
    CurlFunctions::setConnectTo({});
}

void VelkorProjector::setModel(const std::string& model) {
    // The answer is an array with one object, such as [{"value":"Velkor A"}].
    Json::Value item(Json::objectValue);
    item["value"] = model;
    Json::Value items(Json::arrayValue);
    items.append(item);
    projector->setResult("status:getItem", "CONF", items);
}

void VelkorProjector::setSubfamily(const std::string& subfamily) {
    if (subfamily.empty())
        projector->setError("system:getFamilySubType", -32601, "Method not found");
    else
        projector->setResult("system:getFamilySubType", Json::Value(subfamily));
}

std::unique_ptr<Halvane::DeviceFramework2::DaventaDevice> VelkorProjector::makeDevice(
    TimeoutNotingInterpreter** noting) {
    Communicator* communicator = projector.communicator();
    // Stays null unless noting is given.
    std::shared_ptr<Jaydev::JsonInterpreter> interpreter;
    if (noting) {
        auto made = std::make_shared<TimeoutNotingInterpreter>(communicator);
        *noting = made.get();
        interpreter = std::move(made);
    }
    return std::make_unique<Halvane::DeviceFramework2::DaventaDevice>(L"Velkor", communicator, L"",
                                                                      std::move(interpreter));
}

std::vector<Json::Value> VelkorProjector::paramsOf(const std::string& method) const {
    std::vector<Json::Value> found;
    for (const std::string& text : projector.requestsOf(method))
        found.push_back(OmbrinTest::paramsOf(text));
    return found;
}

}  // namespace OmbrinTest
