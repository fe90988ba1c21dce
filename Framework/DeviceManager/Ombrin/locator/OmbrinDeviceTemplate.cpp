/*
 * Asks a projector for its id, MAC address, model and power state with hand-built JSON-RPC text,
 * and picks the values out of the answers by text search instead of a JSON parser. A getDetails
 * call opens one Connector and lends it to the getters, which go through queryDevice or queryText
 * to exchange and then valueAfter. A failed exchange becomes an empty answer, so one unanswered
 * question leaves its own detail blank while the later ones are still asked. The detailed template
 * keeps what it learns between calls, and the plain one asks everything anew.
 */
#include "DeviceManager/Ombrin/locator/OmbrinDeviceTemplate.h"

#include "Common/Format.h"
#include "Common/Numbers.h"
#include "Common/Utf.h"
#include "Communicator/Connector.h"
#include "Communicator/DeviceException.h"
#include <log4cxx/logger.h>
#include <utility>

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinDeviceTemplate");

// One answer is at most this long; the rest of a longer one is not read.
constexpr int kAnswerBytes = 255;

struct Answer {
    std::string value;
    bool found = false;
    bool quoted = false;  // the value stood in double quotes
};

// The value after "<key>": in `answer`: the text up to the next double quote when one follows
// (its first character, the opening quote, skipped), else the text up to the next "}".
Answer valueAfter(const std::string& answer, const std::string& key) {
    Answer result;
    // The match is literal: the colon must follow the key's closing quote directly, and the first
    // occurrence in the answer wins at whatever depth it stands.
    const std::string keyText = "\"" + key + "\":";
    const std::size_t at = answer.find(keyText);
    if (at == std::string::npos)
        return result;
    const std::size_t start = at + keyText.size();
    if (start < answer.size()) {
        // The search begins one past the opening quote so that it finds the closing one. In
        // {"result":"AB"} start is 10 and the quote found is at 13, which gives the two characters
        // from 11, "AB".
        const std::size_t quote = answer.find('"', start + 1);
        if (quote != std::string::npos) {
            result.value = answer.substr(start + 1, quote - start - 1);
            result.found = true;
            // A quote further on can belong to a later key, so its presence does not prove that
            // the value is text; the value's own first character decides.
            result.quoted = answer[start] == '"';
            return result;
        }
    }
    // Reached when no quote follows, as with a bare number at the end: {"result":1} has start 10
    // and the brace at 11, which gives "1". Without a brace, as in an answer cut short, the result
    // stays empty.
    const std::size_t brace = answer.find('}', start);
    if (brace != std::string::npos) {
        result.value = answer.substr(start, brace - start);
        result.found = true;
    }
    return result;
}

// Sends the raw request and reads one answer: "" when nothing came or the link failed.
std::string exchange(Connector* connector, const std::string& method, const std::string& parameter) {
    // Method and parameter are inserted without escaping, so they must hold no quotes or
    // backslashes.
    const std::string request =
        R"({"id":null, "jsonrpc":"2.0", "method":")" + method + R"(", "params":[")" + parameter + R"("]})";
    LOG4CXX_TRACE(logger, "OmbrinDeviceTemplate::queryDevice sent to device: " << request);
    try {
        connector->writeBytes(request.c_str(), static_cast<int>(request.size()) + 1, true, 1);
        // Zeroed and one byte larger than the longest read: even when 255 bytes arrive,
        // buffer[255] is still NUL and the length taken below stays inside the buffer.
        char buffer[kAnswerBytes + 1] = {};
        const int count = connector->readBytes(buffer, kAnswerBytes, 1);
        if (count <= 0)
            return std::string();
        // Up to the first NUL: the end of the answer.
        const std::string answer(buffer, std::char_traits<char>::length(buffer));
        LOG4CXX_TRACE(logger, "OmbrinDeviceTemplate::queryDevice received from device: " << answer);
        return answer;
    } catch (const DeviceException&) {
        // Swallowed here so that the caller can go on with its next question over the same
        // connector.
        return std::string();
    }
}

}  // namespace

OmbrinDeviceTemplate::OmbrinDeviceTemplate(const DeviceType& type, const CommunicatorTemplate& communicatorTemplate)
    : DeviceTemplate(type, communicatorTemplate) {}

OmbrinDeviceTemplate::OmbrinDeviceTemplate(const DeviceType& type, const Communicator* communicator)
    : DeviceTemplate(type, communicator) {}

OmbrinDeviceTemplate::~OmbrinDeviceTemplate() = default;

// Builds this exact class, so a derived template needs its own override to keep its extra state.
// The model id is not a constructor argument and has to be copied separately.
std::unique_ptr<DeviceTemplate> OmbrinDeviceTemplate::clone() const {
    auto copy = std::make_unique<OmbrinDeviceTemplate>(getType(), getCommunicatorTemplate());
    copy->modelId = modelId;
    return copy;
}

DeviceTemplateDetails OmbrinDeviceTemplate::getDetails(Communicator* communicator) const {
    static const std::wstring description = L"DESCRPTION";
    if (communicator) {
        // Since exchange handles its own DeviceException, the handler below mainly serves a
        // connection that cannot be opened. The power flag then comes back true, whereas a power
        // question left unanswered on an open connection gives false.
        try {
            Connector connector(communicator);
            const std::wstring id = getId(&connector);
            const std::wstring mac = getMac(&connector);
            const std::wstring model = getModel(&connector);
            const bool power = getPower(&connector, id);
            return DeviceTemplateDetails(id, mac, model, description, power);
        } catch (const DeviceException& e) {
            LOG4CXX_DEBUG(logger,
                          Common::formatString("DeviceException caught in OmbrinDeviceTemplate::getDetails(): %s",
                                               e.getMessage()));
        }
    }
    return DeviceTemplateDetails(std::wstring(), std::wstring(), std::wstring(), description, true);
}

std::wstring OmbrinDeviceTemplate::getId(Connector* connector) const {
    return Common::utf8ToWide(queryDevice(connector, "get", "NET+HOST", "result"));
}

std::wstring OmbrinDeviceTemplate::getMac(Connector* connector) const {
    return Common::utf8ToWide(queryDevice(connector, "get", "NET+MAC0", "result"));
}

std::wstring OmbrinDeviceTemplate::getModel(Connector* connector) const {
    // Uses queryText so that a bare value is not taken for a model name: {"value":null} gives ""
    // here, where queryDevice would return "null".
    return queryText(connector, "status:getItem", "CONF", "value");
}

bool OmbrinDeviceTemplate::getPower(Connector* connector, const std::wstring&) const {
    const std::string value = queryDevice(connector, "get", "PWR", "result");
    // An empty answer counts as not on and is never parsed.
    return !value.empty() && Common::parseInt(value) == 1;
}

std::string OmbrinDeviceTemplate::queryDevice(Connector* connector, std::string method, std::string parameter,
                                              std::string resultKey) const {
    // Drops the quoted flag, so "result":"1" and "result":1 look the same to the caller.
    return valueAfter(exchange(connector, method, parameter), resultKey).value;
}

std::wstring OmbrinDeviceTemplate::queryText(Connector* connector, const std::string& method,
                                             const std::string& parameter, const std::string& resultKey) const {
    try {
        const Answer answer = valueAfter(exchange(connector, method, parameter), resultKey);
        return answer.quoted ? Common::utf8ToWide(answer.value) : std::wstring();
    } catch (...) {
        return std::wstring();  // a model is a detail of a search result: never worth a failure
    }
}

OmbrinDetailedDeviceTemplate::OmbrinDetailedDeviceTemplate(const DeviceType& type,
                                                           const CommunicatorTemplate& communicatorTemplate,
                                                           const DeviceTemplateDetails& details, bool identityPending)
    : OmbrinDeviceTemplate(type, communicatorTemplate), details(details), identityPending(identityPending) {}

OmbrinDetailedDeviceTemplate::~OmbrinDetailedDeviceTemplate() = default;

std::unique_ptr<DeviceTemplate> OmbrinDetailedDeviceTemplate::clone() const {
    // The copy keeps the id held at this moment and will not ask for another, but it still asks
    // for a model or MAC address that is empty.
    auto copy = std::make_unique<OmbrinDetailedDeviceTemplate>(getType(), getCommunicatorTemplate(), details, false);
    copy->modelId = modelId;
    return copy;
}

DeviceTemplateDetails OmbrinDetailedDeviceTemplate::getDetails(Communicator* communicator) const {
    if (!communicator)
        return details;
    try {
        // If this fails, the pending flag and the kept details are untouched, so the next call
        // tries again and this one returns what was known before.
        Connector connector(communicator);
        std::wstring id = details.getId();
        if (identityPending) {
            id = getId(&connector);
            identityPending = false;
        }
        std::wstring model = details.getModel();
        // An empty reply is stored as empty, so the question is repeated on the next call; the
        // same holds for the MAC address.
        if (model.empty())
            model = getModel(&connector);
        std::wstring mac = details.getMac();
        if (mac.empty())
            mac = getMac(&connector);
        const bool power = getPower(&connector, id);
        // Replaces the kept details in one step after the questions are done; the description is
        // carried over and the power state is always the fresh one.
        details = DeviceTemplateDetails(id, mac, model, details.getDescription(), power);
    } catch (const DeviceException& e) {
        LOG4CXX_WARN(logger,
                     Common::formatString("DeviceException caught in OmbrinDetailedDeviceTemplate::getDetails(): %s",
                                          e.getMessage()));
    }
    return details;
}
