/*
 * Plays the device parameters of the fake media server through two responders, one for code 79
 * (read) and one for code 84 (write). Both cut the parameter name out of the request body and use
 * it as the key of one map, which tests fill and query directly. The server's side and the test's
 * side meet under m_mutex, and a write from the server's side also wakes waitForWrite().
 */
#include "support/CameraParameters.h"

#include "support/MediaServer.h"
#include <chrono>
#include <cstdint>
#include <cstring>

namespace TessalyTest {

namespace {

using PlyraTest::FakeMediaServer;

// The parameter name behind the site and device ids of a request body, and where it ends.
std::string nameIn(const std::string& body, std::size_t& end) {
    // Eight bytes of ids and two of length come before the name. A shorter body gives an empty
    // name and leaves `end` untouched.
    if (body.size() < 10)
        return {};
    // Most significant byte first: 01 02 means 258 characters.
    const std::size_t length = (std::uint8_t(body[8]) << 8) | std::uint8_t(body[9]);
    end = 10 + length;
    return body.substr(10, length);
}

// A double of the protocol: least significant byte first.
double realAt(const std::string& body, std::size_t at) {
    std::uint64_t bits = 0;
    // Bytes beyond the body count as zero, so a missing value reads as 0.0.
    for (int i = 0; i < 8 && at + i < body.size(); ++i)
        bits |= std::uint64_t(std::uint8_t(body[at + i])) << (8 * i);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

CameraParameters::CameraParameters(FakeMediaServer& server) : m_server(server) {
    m_server.setResponder(79, [this](const std::string& body) {
        std::size_t end = 0;
        const std::string name = nameIn(body, end);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reads.push_back(name);
        const auto it = m_values.find(name);
        return FakeMediaServer::echo(79, real(it == m_values.end() ? 0.0 : it->second));
    });
    m_server.setResponder(84, [this](const std::string& body) {
        std::size_t end = 0;
        const std::string name = nameIn(body, end);
        const double value = realAt(body, end);
        {
            // The lock ends with this block, so a woken waiter does not run straight into it.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_values[name] = value;
            m_writes.emplace_back(name, value);
        }
        m_written.notify_all();
        return FakeMediaServer::echo(84);
    });
}

CameraParameters::~CameraParameters() {
    // The responders hold `this` and must be gone before the members are.
    m_server.setResponder(79, {});
    m_server.setResponder(84, {});
}

void CameraParameters::set(const std::string& name, double value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values[name] = value;
}

double CameraParameters::value(const std::string& name) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_values.find(name);
    return it == m_values.end() ? 0.0 : it->second;
}

std::vector<std::pair<std::string, double>> CameraParameters::writes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_writes;
}

bool CameraParameters::waitForWrite(const std::string& name) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The condition is tested before the first wait, so an earlier write counts too.
    return m_written.wait_for(lock, std::chrono::seconds(10), [&] {
        for (const auto& write : m_writes)
            if (write.first == name)
                return true;
        return false;
    });
}

std::vector<std::string> CameraParameters::reads() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_reads;
}

}  // namespace TessalyTest
