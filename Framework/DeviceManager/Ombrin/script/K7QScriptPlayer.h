#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Plays a device-traffic script (see K7QScriptRecorder.h) against one projector: its pauses,
// its uploads from the saved payloads and its JSON-RPC requests, each reference to an upload
// rewritten to the token the projector hands out this time. A run blocks its caller's thread
// and shares nothing with another run but the HTTP library.
namespace Halvane::K7QScript {

/// How a pause is waited out.
using Sleep = std::function<void(std::chrono::milliseconds)>;

/// Runs the commands of `scriptFile` whose "host" is `host`, in order; requests go to port 3003
/// of the host of the first one. Raises std::runtime_error "Can't open file for reading: <path>"
/// and "json parsing error: <text>", "Upload host <ip> is not the playback host <host>" for an
/// upload elsewhere, std::out_of_range for an unknown "cmd" (the commands before it have run),
/// the upload's DeviceException, and the JSON library's type errors.
void playback(const std::filesystem::path& scriptFile, const std::string& host);
/// The same, waiting the pauses through `sleep`.
void playback(const std::filesystem::path& scriptFile, const std::string& host, const Sleep& sleep);

/// The address texts of a JSON array file, in order.
std::vector<std::string> readHostsFilterFile(const std::filesystem::path& file);

}  // namespace Halvane::K7QScript
