/*
 * Reads and sets the projector's frame-rate values by exchanging messages through the device's
 * interpreter. Each function sends one request, turns a bad reply into an exception, and only then
 * converts the answer, so callers never receive a number taken from a failed reply. The output
 * rate takes the longest path, because it arrives as text with a unit and has to be parsed.
 */
#include "DeviceManager/Ombrin/commands/CommandActions.h"
#include "DeviceManager/Ombrin/commands/CommandSupport.h"
#include "Common/JsonCompat.h"
#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include <log4cxx/logger.h>
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace Ombrin::Commands {

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinDevice");

const char* const kItpFrequency = "ITP+FREQ";

// The number at the start of `text` as a single-precision float, read the way stof reads
// one but in the C locale: leading blanks skipped, the longest number taken, the rest left.
std::optional<float> leadingFloat(std::string_view text) {
    std::size_t at = text.find_first_not_of(" \t\n\v\f\r");
    if (at == std::string_view::npos)
        return std::nullopt;
    text.remove_prefix(at);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-'))
            return std::nullopt;
    }
    float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    return negative ? -value : value;
}

}  // namespace

void setItpFps(OmbrinDevice& device, const std::string& typeName, int fps) {
    const Jaydev::DeviceMessage reply =
        device.getInterpreter()->sendMsgAndCatchExceptions(Jaydev::DeviceMessage(kItpFrequency, Json::Value(fps)));
    // Only an error counts as failure; a null result passes, as there is no value to read back.
    // getItpFps needs a value and so refuses both.
    if (reply.isResultError())
        throw D2::Exceptions::CmdResponseIndicatesFailureException(typeName, replyFailureText(reply));
}

int getItpFps(OmbrinDevice& device, const std::string& typeName) {
    const Jaydev::DeviceMessage reply =
        device.getInterpreter()->sendMsgAndCatchExceptions(Jaydev::DeviceMessage(kItpFrequency));
    if (reply.isResultNullOrError())
        throw D2::Exceptions::CmdResponseIndicatesFailureException(typeName, replyFailureText(reply));
    return Common::JsonCompat::asIntOrRuntimeError(reply.getParams());
}

double getOutputFps(OmbrinDevice& device) {
    Jaydev::DeviceMessage message;
    message.setMethod("status:getItem");
    Json::Value params(Json::objectValue);
    params["group"] = "SIGN";
    params["idx"] = 50;
    message.setParams(params);
    const Jaydev::DeviceMessage reply = device.getInterpreter()->sendMsgAndCatchExceptions(message);
    if (reply.isResultNullOrError())
        throw D2::Exceptions::DeviceException("Could not retrieve Projector output frequency, reply: " +
                                              reply.toString());
    const Json::Value first = reply.getParamAt(0);
    if (first.isNull())
        throw D2::Exceptions::DeviceException(
            "Could not retrieve Projector output frequency, no params in status item reply: " + reply.toString());
    // Checked separately so that a missing field is reported with the whole reply, rather than
    // surfacing as a failed text conversion.
    if (!Common::JsonCompat::hasMember(first, "value"))
        throw D2::Exceptions::DeviceException(
            "Could not retrieve Projector output frequency, invalid params in status item reply: " + reply.toString());
    const std::string text = Common::JsonCompat::asStringOrRuntimeError(first["value"]);
    const std::size_t hertz = text.find("Hz");
    // A missing unit only warns: substr with npos keeps the whole text, so "60" still gives 60,
    // while "no signal" warns and then throws below.
    if (hertz == std::string::npos)
        LOG4CXX_WARN(logger, "Could not parse Projector output frequency to float: \""
                                 << text << "\", is there an input signal?");
    // "59.94 Hz" is cut to "59.94 " and parsed in single precision. The returned double is
    // therefore about 59.9399986, so compare it with a tolerance.
    const std::optional<float> rate = leadingFloat(std::string_view(text).substr(0, hertz));
    if (!rate)
        throw D2::Exceptions::DeviceException("Failed to parse projector output frequency to a float: \"" + text +
                                              "\"");
    return static_cast<double>(*rate);
}

int getFrameDelay(OmbrinDevice& device, const std::string& typeName) {
    const Json::Value value = device.getInterpreter()->getValue("FRD+STAT");
    // getValue hands back the bare value and not a message, so null is the one failure tested here
    // and replyFailureText cannot be used; its null text is repeated by hand.
    if (value.isNull())
        throw D2::Exceptions::CmdResponseIndicatesFailureException(typeName,
                                                                   "Error result is null sending json message");
    return Common::JsonCompat::asIntOrRuntimeError(value);
}

}  // namespace Ombrin::Commands
