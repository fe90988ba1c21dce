#include "FinderTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

namespace FinderTest {

bool runUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done();
}

namespace {

class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { m_application = new QCoreApplication(m_argc, m_argv); }
    void TearDown() override { delete m_application; }

private:
    int m_argc = 1;
    char m_name[18] = "DeviceFinderTests";
    char* m_argv[2] = {m_name, nullptr};
    QCoreApplication* m_application = nullptr;
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace

}  // namespace FinderTest
