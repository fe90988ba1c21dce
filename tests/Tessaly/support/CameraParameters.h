#pragma once

#include "FakeMediaServer.h"
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace TessalyTest {

/// The media server's device parameters while it lives: "GetParam" answers the value held for
/// the asked name (0.0 for one not held) and "SetParamDouble" stores the value and records the
/// write. The server's thread reads and writes it; the test may at any time.
class CameraParameters {
public:
    explicit CameraParameters(PlyraTest::FakeMediaServer& server);
    ~CameraParameters();
    CameraParameters(const CameraParameters&) = delete;
    CameraParameters& operator=(const CameraParameters&) = delete;

    void set(const std::string& name, double value);
    double value(const std::string& name) const;
    /// The writes so far, in order: name and value.
    std::vector<std::pair<std::string, double>> writes() const;
    /// Waits until `name` has been written (the setters do not wait for the server); false after
    /// ten seconds.
    bool waitForWrite(const std::string& name) const;
    /// The names asked for so far, in order.
    std::vector<std::string> reads() const;

private:
    PlyraTest::FakeMediaServer& m_server;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_written;
    std::map<std::string, double> m_values;
    std::vector<std::pair<std::string, double>> m_writes;
    std::vector<std::string> m_reads;
};

}  // namespace TessalyTest
