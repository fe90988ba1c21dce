#pragma once

#include <string>

namespace PlyraTest {

/// Gives the calling process a mount namespace of its own, whose mounts no other process sees
/// and which goes with the process: as root at once, otherwise inside a user namespace of its
/// own. For a child process of one thread (a forked test child). False, with the reason in
/// `why`, where the system allows neither.
bool enterPrivateMountNamespace(std::string& why);

/// Whether a child process can have a mount namespace of its own and mount a tmpfs in it;
/// the reason in `why` where it cannot (a test skips with it).
bool mountNamespacesAvailable(std::string& why);

}  // namespace PlyraTest
