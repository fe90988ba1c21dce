#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace PlyraTest {

/// The multicast side of a Prelumen server: it listens on a group and port (239.192.1.68:8068
/// by default), records each probe with its time-to-live and destination, and answers each of
/// the first `answeredProbes` probes (all: -1) by unicast with every text of `answers`, in
/// order, from a socket of its own bound to 127.0.0.1:`answerPort` (0: a port the system
/// chose). Only for a network namespace that a test made: the group is joined on lo. Its own
/// thread receives; every member may be called from any thread.
class PrelumenResponder {
public:
    struct Probe {
        std::string bytes;
        int ttl = -1;
        std::string destination;  // dotted group address the probe was sent to
    };

    PrelumenResponder(std::vector<std::string> answers, int answerPort = 0, int answeredProbes = -1,
                      const std::string& group = "239.192.1.68", int port = 8068);
    ~PrelumenResponder();
    PrelumenResponder(const PrelumenResponder&) = delete;
    PrelumenResponder& operator=(const PrelumenResponder&) = delete;

    /// The port answers come from.
    int answerPort() const { return m_answerPort; }
    std::vector<Probe> probes() const;
    /// Waits until `count` probes arrived; false when `timeout` passed first.
    bool waitForProbes(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

private:
    void run();

    const std::vector<std::string> m_answers;
    const int m_answeredProbes;
    int m_listener = -1;
    int m_answerer = -1;
    int m_answerPort = 0;
    int m_wake = -1;             // an eventfd the destructor signals
    mutable std::mutex m_mutex;  // guards m_probes
    mutable std::condition_variable m_arrived;
    std::vector<Probe> m_probes;
    std::thread m_thread;
};

}  // namespace PlyraTest
