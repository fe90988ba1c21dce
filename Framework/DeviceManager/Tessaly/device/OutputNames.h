#pragma once

#include "Communicator/TessalyCommunicator.h"
#include <cstdint>
#include <functional>
#include <string>

// What a media-server output's device shows and needs, derived from its addressing: the model
// name, the tagged display name, the identifier and the pixel dimensions read from the media
// server. Each runs on the caller's thread; every media-server query takes the automation lock
// for itself only.
namespace Halvane {

/// An output's tag and its size in pixels.
struct OutputDimensions {
    TessalyDmxTag tag;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

/// "TSY ", then "Player " or "Server " as the site's type says, then the output's device type;
/// a query that fails leaves its piece empty.
std::wstring makeOutputModelName(const TessalyDmxTag& tag);
/// "<site>.<device> <device name>", in UTF-8.
std::string makeTaggedName(const TessalyDmxTag& tag);
/// The address with its full stops made colons, then ":<domain>:<site>:<device>".
std::wstring makeOutputIdentifier(std::wstring address, std::int32_t domain, const TessalyDmxTag& tag);

/// The largest side getOutputDimensions takes; a wider or taller output counts as unknown.
constexpr std::int32_t maxOutputSide = 16384;

/// Stops any running search of the media-server locator, connects to the media server (the
/// connection stays open) and reads the output's "output_width" and "output_height". Throws
/// std::runtime_error when the address is not an IPv4 address, the connection fails, or either
/// side is not a 32-bit integer from 1 to maxOutputSide; the parse's own errors pass unchanged.
OutputDimensions getOutputDimensions(const std::wstring& address, std::int32_t domain, const TessalyDmxTag& tag);

/// What getOutputDimensions calls to stop the locator's search (it returns after the locator's
/// stop wait); none is called until one is set. May be set from any thread.
void setLocatorSearchStop(std::function<void()> stop);

}  // namespace Halvane
