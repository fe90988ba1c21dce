#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace LinkTest {

/// Collects the reports of a client (from its transport thread) for the test thread.
class ReportLog {
public:
    struct Report {
        std::string source;
        std::string message;
    };
    void add(std::string source, const std::string& message);
    std::vector<Report> reports() const;
    /// Waits until a report's message contains `text`; false when `timeout` passed first.
    bool waitFor(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    bool contains(const std::string& text) const;
    /// How many reports' messages contain `text`.
    int count(const std::string& text) const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Report> m_reports;
};

/// Sets the library's fixed waits for one test and puts them back afterwards.
class ShortWaits {
public:
    explicit ShortWaits(int connectMs = 2000, int replyMs = 300, int pauseMs = 20, int defaultConnectMs = 300);
    ~ShortWaits();

private:
    int m_connect, m_reply, m_pause, m_defaultConnect;
};

}  // namespace LinkTest
