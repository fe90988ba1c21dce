#include "KelvraTestSupport.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>

namespace KelvraTest {

namespace {

/// One core application for the program: the transport and discovery run Qt event loops.
class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { m_application = std::make_unique<QCoreApplication>(m_argc, m_argv); }
    void TearDown() override { m_application.reset(); }

private:
    int m_argc = 1;
    char m_name[21] = "KelvraClientApiTests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QCoreApplication> m_application;
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace

bool runUntil(const std::function<bool()>& done, int boundMs) {
    QDeadlineTimer bound(boundMs);
    while (!done() && !bound.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

ScopedLogRecorder::ScopedLogRecorder() : m_oldLevel(LibKelvra::CLogManager::instance().logLevel()) {
    LibKelvra::CLogManager::instance().setLogLevel(LibKelvra::CLogManager::Trace);
    LibKelvra::CLogManager::instance().addLogWriter(this);
}

ScopedLogRecorder::~ScopedLogRecorder() {
    LibKelvra::CLogManager::instance().removeLogWriter(this);
    LibKelvra::CLogManager::instance().setLogLevel(m_oldLevel);
}

void ScopedLogRecorder::log(const char*, const char* function, int, unsigned int, unsigned int, int level,
                            const char* message) {
    std::lock_guard<std::mutex> locker(m_mutex);
    m_entries.push_back({function ? function : "", level, message ? message : ""});
}

std::vector<ScopedLogRecorder::Entry> ScopedLogRecorder::entries() const {
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_entries;
}

std::vector<std::string> ScopedLogRecorder::messages() const {
    std::vector<std::string> out;
    for (const Entry& e : entries())
        out.push_back(e.message);
    return out;
}

}  // namespace KelvraTest
