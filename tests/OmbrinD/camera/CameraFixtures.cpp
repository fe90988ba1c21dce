/*
 * Swaps a log4cxx logger's level for the length of a scope, turns raised exceptions into their
 * text, and cuts the simulated camera's request list at a given point. The exception helpers run
 * their callable once, so a test can compare the text directly.
 */
#include "CameraFixtures.h"

#include "Device/Exceptions.h"
#include <gtest/gtest.h>
#include <log4cxx/level.h>
#include <log4cxx/logger.h>
#include <exception>

namespace OmbrinTest {

struct CameraLogLevel::Saved {
    log4cxx::LoggerPtr logger;
    log4cxx::LevelPtr level;
};

CameraLogLevel::CameraLogLevel(const std::string& level) : m_saved(std::make_shared<Saved>()) {
    m_saved->logger = log4cxx::Logger::getLogger("DeviceManager.Daventa.DaventaDevice");
    // The old level must be read before the new one is set, or the destructor would put back the
    // new one.
    m_saved->level = m_saved->logger->getLevel();
    m_saved->logger->setLevel(log4cxx::Level::toLevel(level));
}

CameraLogLevel::~CameraLogLevel() {
    m_saved->logger->setLevel(m_saved->level);
}

std::string whatOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return std::string();
}

std::string commandFailureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Halvane::DeviceFramework2::Device::Exceptions::DeviceException& e) {
        return e.what();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "another kind of failure: " << e.what();
        return std::string();
    }
    ADD_FAILURE() << "no failure";
    return std::string();
}

std::vector<std::string> sequenceSince(const PlyraTest::FakeOculonCamera& camera, std::size_t from) {
    const std::vector<std::string> all = camera.sequence();
    // With 3 requests and from = 5, the clamp to 3 gives an empty list instead of an iterator past
    // the end.
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end());
}

}  // namespace OmbrinTest
