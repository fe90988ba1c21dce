#pragma once

#include "Testing/Export.h"
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace PlatformTesting {

/// The peer of a NamedPipeCommunicator: a Unix-domain stream socket listening at
/// <folder>/<name>. It serves any number of connections at once (its queue takes as many
/// connects as the system allows, all accepted together), records what arrives and
/// answers each chunk it reads on the connection it came on with the responder's reply (an
/// empty reply sends nothing; by default it echoes). Its own thread does the socket work and stops with the object, which also removes
/// the socket file. Every member may be called from any thread.
class PLATFORMTESTING_EXPORT FakeNamedPipeServer {
public:
    using Responder = std::function<std::string(const std::string& received)>;

    FakeNamedPipeServer(const std::string& folder, const std::string& name, Responder responder = nullptr);
    ~FakeNamedPipeServer();
    FakeNamedPipeServer(const FakeNamedPipeServer&) = delete;
    FakeNamedPipeServer& operator=(const FakeNamedPipeServer&) = delete;

    const std::string& path() const { return m_path; }
    int connections() const;
    /// Everything received over all connections (while recording).
    std::string received() const;
    /// Whether received bytes are kept for received() (on at first); off for long runs.
    void setRecording(bool on);
    /// Waits until at least `size` bytes were received in all; returns what was recorded.
    std::string waitForBytes(size_t size, std::chrono::milliseconds timeout = std::chrono::seconds(5));

private:
    void run();

    const std::string m_path;
    const Responder m_responder;
    int m_listener = -1;
    int m_wake = -1;             // an eventfd the destructor signals
    mutable std::mutex m_mutex;  // guards the four below
    std::condition_variable m_changed;
    std::string m_received;
    size_t m_receivedCount = 0;
    bool m_recording = true;
    int m_connections = 0;
    std::thread m_thread;
};

}  // namespace PlatformTesting
