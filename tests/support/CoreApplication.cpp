/*
 * Ties a QCoreApplication to the run of a gtest program and pumps its events while a test waits
 * for a condition. The environment is registered at file scope, but the application is made only
 * in SetUp(), when the tests are started.
 */
#include "CoreApplication.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace PlyraTest {

namespace {

class CoreApplicationEnvironment : public ::testing::Environment {
public:
    explicit CoreApplicationEnvironment(const char* programName) : m_name(programName) {}
    void SetUp() override {
        m_argv[0] = m_name.data();
        m_application = std::make_unique<QCoreApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_application.reset(); }

private:
    std::string m_name;
    // A member because QCoreApplication keeps a reference to argc.
    int m_argc = 1;
    char* m_argv[2] = {nullptr, nullptr};  // the application keeps them for its lifetime
    std::unique_ptr<QCoreApplication> m_application;
};

}  // namespace

bool addCoreApplication(const char* programName) {
    ::testing::AddGlobalTestEnvironment(new CoreApplicationEnvironment(programName));  // gtest owns it
    return true;
}

bool runEventsUntil(const std::function<bool()>& done, int boundMs) {
    QDeadlineTimer bound(boundMs);
    while (!done() && !bound.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    // Asked again, so a condition met in the last round still counts after the time is up.
    return done();
}

}  // namespace PlyraTest
