/*
 * Carries out the projector's Subliminal Structured Light (SSL) commands over its JSON protocol.
 * Plain properties travel as "get" and "set" messages, while the test pattern options go through
 * the "ssl:set" method in one shared helper. Parameters are checked before the first setting is
 * sent, and replies are judged afterwards, with failures raised under the command's class name.
 * Enabling is the exception: it is a sequence of dependent steps whose failures travel as a
 * private type until runEnableSsl hands them to the failure callback or raises them. Nothing is
 * cached here, so each query asks the projector again.
 */
#include "DeviceManager/Ombrin/commands/CommandActions.h"
#include "DeviceManager/Ombrin/commands/CommandSupport.h"
#include "Common/JsonCompat.h"
#include "Device/Commands/DeviceCommands.h"
#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include <log4cxx/logger.h>
#include <climits>
#include <cmath>

namespace Ombrin::Commands {

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinDevice");

constexpr int kMinTriggerAdvanceUs = 1;
constexpr int kMaxTriggerAdvanceUs = 2000;
// Lower bound of the frame count that setSslCameraFps sends as "n2i"; smaller results are raised
// to it.
constexpr int kMinNormalToInverse = 2;
// Both the trigger text and the GIO+CNFG value must have this length, because enableSsl walks the
// two side by side with one pin index.
constexpr std::size_t kGpioPins = 7;

// Hands the reply back unjudged. The callers here test it with isResultError only, so a null
// result of "ssl:set" counts as success, unlike the "get" and "set" messages, where null is a
// failure.
Jaydev::DeviceMessage setSsl(OmbrinDevice& device, const Json::Value& params) {
    return device.getInterpreter()->sendMethodMsg("ssl:set", params);
}

// A failure of SetEnableSSL, reported to the failure callback or raised.
struct EnableFailure {
    // Becomes the message of the DeviceException unchanged. The type has no base class, so a
    // handler for std::exception does not catch it; enableSsl has to be called where EnableFailure
    // itself is caught.
    std::string text;
};

std::string flagDigit(bool flag) {
    return flag ? "1" : "0";
}

// The value of a "get" reply as text: a text as it is, anything else in its JSON form.
std::string replyText(const Jaydev::DeviceMessage& reply) {
    const Json::Value value = reply.getValue();
    return value.isString() ? value.asString() : Common::JsonCompat::write(value);
}

// Works in a fixed order: check the trigger, switch SSL, switch the pattern injection, then set up
// the GPIO pins when enabling. The first failure ends the sequence, and the steps sent before it
// are not taken back. Disabling sends the two switches only and leaves the pin settings as they
// are.
void enableSsl(OmbrinDevice& device, const D2::SSLEnableParameters& parameters) {
    Jaydev::JsonInterpreter& interpreter = *device.getInterpreter();
    const bool enable = parameters.enable;
    const std::string& trigger = parameters.gpioTrigger;
    if (enable) {
        // Accepts exactly seven characters, each T or N, with at least one T. "TNNNNNN" passes,
        // "NNNNNNN" fails for want of a T and "TNN" for its length. The check comes before the
        // first message, so a malformed trigger changes nothing on the projector.
        const bool wellFormed = trigger.size() == kGpioPins && trigger.find('T') != std::string::npos &&
                                trigger.find_first_not_of("TN") == std::string::npos;
        if (!wellFormed)
            throw EnableFailure{
                "Could not set GPIO I/O Configuration (GIO+CNFG), the GPIO trigger string is "
                "incorrect: \" " +
                trigger + " \", expected something like \"TNNNNNN\""};
    }

    // Null and error are tested apart only to give each its own text; both end the sequence.
    const Jaydev::DeviceMessage switched = interpreter.sendMsg("set", "SSL", Json::Value(enable));
    if (switched.isResultError())
        throw EnableFailure{"Failed set Subliminal Structured Light (SSL) projector control to: " + flagDigit(enable) +
                            " , reply: " + switched.getErrorString()};
    if (switched.isResultNull())
        throw EnableFailure{"Failed set Subliminal Structured Light (SSL) projector control to: " + flagDigit(enable) +
                            " , reply: null"};
    LOG4CXX_INFO(logger, "Setting Projector Subliminal Strucutred Light (SSL) control to: " << flagDigit(enable));

    Json::Value injection(Json::objectValue);
    injection["enable"] = enable;
    const Jaydev::DeviceMessage injected = setSsl(device, injection);
    if (injected.isResultError())
        throw EnableFailure{"Failed at setting ssl test pattern injection to " + flagDigit(enable) +
                            ", reply: " + injected.toString()};
    LOG4CXX_INFO(logger, "Success at setting ssl test pattern injection to " << flagDigit(enable));

    if (enable) {
        const Jaydev::DeviceMessage configured = interpreter.sendMsg("get", "GIO+CNFG");
        if (configured.isResultNullOrError())
            throw EnableFailure{"Failed to get projector GPIO I/O Configuration (GIO+CNFG), reply: " +
                                configured.toString()};
        const std::string current = replyText(configured);
        // The loop below indexes the current value by pin, so a shorter text would be read and
        // written past its end.
        if (current.size() != kGpioPins)
            throw EnableFailure{
                "The current projector GPIO I/O Configuration (GIO+CNFG) value is an unexpected character length: " +
                std::to_string(current.size()) + ", expected " + std::to_string(kGpioPins) + " characters"};
        std::string requested = current;
        // Only pins marked T are changed; the others keep what the projector reported. With
        // trigger "TNNNNNN", a current value "abcdefg" becomes "Obcdefg".
        for (std::size_t pin = 0; pin < kGpioPins; ++pin) {
            if (trigger[pin] == 'T')
                requested[pin] = 'O';
        }
        // Writes only on a difference, so enabling again with the same trigger leaves the pin
        // configuration untouched.
        if (requested != current) {
            LOG4CXX_INFO(logger, "Projector GPIO I/O configuration requested: " << requested);
            const Jaydev::DeviceMessage written = interpreter.sendMsg("set", "GIO+CNFG", Json::Value(requested));
            if (written.isResultNullOrError())
                throw EnableFailure{"Could not set GPIO I/O Configuration (GIO+CNFG) to: " + requested +
                                    ", reply: " + written.toString()};
        } else {
            LOG4CXX_INFO(logger,
                         "Projector GPIO I/O Configuration (GIO+CNFG) already set to: " << current << " skipping");
        }

        const Jaydev::DeviceMessage triggered = interpreter.sendMsg("get", "GIO+TRIG");
        if (triggered.isResultNullOrError())
            throw EnableFailure{"Failed to get GPIO Trigger (GIO+TRIG) from the projector, reply: " +
                                triggered.toString()};
        // Unlike the pin configuration, the trigger is not merged with the current value: the
        // whole text is compared and, if different, replaced, N positions included.
        if (replyText(triggered) != trigger) {
            LOG4CXX_INFO(logger, "Setting Projector GPIO Trigger (GIO+TRIG) to: " << trigger);
            const Jaydev::DeviceMessage written = interpreter.sendMsg("set", "GIO+TRIG", Json::Value(trigger));
            if (written.isResultNullOrError())
                throw EnableFailure{"Failed to set GPIO Trigger (GIO+TRIG) on projector to: " + trigger +
                                    ", reply: " + written.toString()};
            LOG4CXX_INFO(logger, "Setting Projector GPIO Trigger (GIO+TRIG) to: " << trigger);
        } else {
            LOG4CXX_INFO(logger, "Projector GPIO Trigger (GIO+TRIG) already set to: " << trigger << ", skipping");
        }
    }
    LOG4CXX_INFO(logger,
                 (enable ? "Projector is now in subliminal mode" : "Projector is no longer in subliminal mode"));
}

}  // namespace

// Reads the "SSL" property, the one that enableSsl switches. A null or error reply raises instead
// of being taken for "off".
bool sslEnabledState(OmbrinDevice& device, const std::string& typeName) {
    const Jaydev::DeviceMessage reply = device.getInterpreter()->sendMsg("get", "SSL");
    if (reply.isResultNullOrError())
        throw D2::Exceptions::CmdResponseIndicatesFailureException(typeName, replyFailureText(reply));
    return readFlag(reply.getValue());
}

// Asks through the "ssl:isActive" method, not the "SSL" property, so this answer is separate from
// sslEnabledState.
bool sslRunningState(OmbrinDevice& device, const std::string& typeName) {
    const Jaydev::DeviceMessage reply = device.getInterpreter()->sendMethodMsg("ssl:isActive");
    if (reply.isResultNullOrError())
        throw D2::Exceptions::CmdResponseIndicatesFailureException(typeName, replyFailureText(reply));
    return readFlag(reply.getValue());
}

// Both members go in one "ssl:set" request, so they share a single reply and a single failure.
void sslCameraTriggerBlack2Black(OmbrinDevice& device, const std::string& typeName) {
    Json::Value params(Json::objectValue);
    params["trigger"] = "black";
    params["patGate"] = true;
    const Jaydev::DeviceMessage reply = setSsl(device, params);
    if (reply.isResultError())
        throw D2::Exceptions::CmdResponseIndicatesFailureException(typeName, replyFailureText(reply));
}

// Both bounds are included: 1 and 2000 are sent, 0 and 2001 raise before the projector hears
// anything.
void setSslTriggerAdvanceUs(OmbrinDevice& device, const std::string& typeName, int microseconds) {
    if (microseconds < kMinTriggerAdvanceUs || microseconds > kMaxTriggerAdvanceUs)
        throw D2::Exceptions::CommandParameterValidationException(
            typeName, "Camera trigger advance parameter value is invalid: " + std::to_string(microseconds));
    Json::Value params(Json::objectValue);
    params["trigAdvUs"] = microseconds;
    const Jaydev::DeviceMessage reply = setSsl(device, params);
    if (reply.isResultError())
        throw D2::Exceptions::CmdResponseIndicatesFailureException(typeName, replyFailureText(reply));
}

void setSslCameraFps(OmbrinDevice& device, const std::string& typeName, int cameraFps,
                     const OmbrinDevice::GetAction<double>& outputFps) {
    // Also keeps the division below from having a zero divisor.
    if (cameraFps <= 0)
        throw D2::Exceptions::CommandParameterValidationException(
            typeName, "Camera capture FPS parameter value must be positive");
    // Stays 0 if the action writes nothing, which the check after the log line then treats as no
    // output.
    double output = 0;
    outputFps(typeName, output);
    LOG4CXX_INFO(logger, "Projector currently running at " << output << "Hz, connected camera can capture at "
                                                           << cameraFps << "Hz");
    // A rate that is not a number counts as none: stof reads "nan" and "inf".
    if (!std::isfinite(output) || output <= 0)
        throw D2::Exceptions::CommandNotAvailableNowException(
            typeName, "Failed to detect output frequency.  Projector may not be showing anything.");
    // Output frames per camera frame, rounded up, less one. At 240 Hz and a 60 fps camera this is
    // 4 - 1 = 3; at 120 Hz and 50 fps, 2.4 rounds up to 3 and gives 2; at 60 Hz and 60 fps it
    // gives 0, which the next step raises to 2.
    const double frames = std::ceil(output / static_cast<double>(cameraFps)) - 1.0;
    // The limits are compared as doubles before the cast, because converting a double outside the
    // range of int is undefined behaviour.
    const int n2i = frames < kMinNormalToInverse            ? kMinNormalToInverse
                    : frames > static_cast<double>(INT_MAX) ? INT_MAX
                                                            : static_cast<int>(frames);
    Json::Value params(Json::objectValue);
    params["n2i"] = n2i;
    const Jaydev::DeviceMessage reply = setSsl(device, params);
    if (reply.isResultError()) {
        LOG4CXX_INFO(logger,
                     "Failed to set NormalToInverse (N2I) delay to: " << n2i << " frames, reply: " << reply.toString());
        throw D2::Exceptions::CmdResponseIndicatesFailureException(typeName, replyFailureText(reply));
    }
    LOG4CXX_INFO(logger, "Setting Projector NormalToInverse (N2I) delay to: " << n2i << "frames");
}

// Returns the same command in each case that does not raise. A command of another class comes back
// untouched, without any message sent. When a failure callback is set, it receives the failure and
// the call returns normally, so the caller can't tell from the return value. Only EnableFailure is
// translated; exceptions from the interpreter pass through, and no success callback is called
// here.
std::shared_ptr<D2::Cmd> runEnableSsl(OmbrinDevice& device, std::shared_ptr<D2::Cmd> cmd,
                                      const D2::CmdResultCallbacks& callbacks) {
    auto* typed = dynamic_cast<D2::SetEnableSSL*>(cmd.get());
    if (!typed)
        return cmd;
    try {
        enableSsl(device, typed->getValue());
    } catch (const EnableFailure& failure) {
        const D2::Exceptions::DeviceException reported(failure.text);
        if (!callbacks.failure)
            throw reported;
        callbacks.failure(cmd, reported);
    }
    return cmd;
}

}  // namespace Ombrin::Commands
