/*
 * Stores the last validation error in a single slot shared by all locators of the process, guarded
 * by a mutex; a later error overwrites the earlier one.
 */
#include "DeviceHub/Locator.h"

#include <mutex>

namespace {
std::mutex g_errorMutex;  // guards g_previousError
std::optional<DeviceException> g_previousError;
}  // namespace

BroadcastWorkerObserver::~BroadcastWorkerObserver() = default;

DeviceFramework1Locator::~DeviceFramework1Locator() = default;

void DeviceFramework1Locator::setPreviousValidationError(DeviceException error) {
    std::lock_guard<std::mutex> lock(g_errorMutex);
    g_previousError = std::move(error);
}

std::optional<DeviceException> DeviceFramework1Locator::previousValidationError() {
    std::lock_guard<std::mutex> lock(g_errorMutex);
    // Returns a copy made under the lock; reading leaves the error in place until it is cleared.
    return g_previousError;
}

void DeviceFramework1Locator::clearPreviousValidationError() {
    std::lock_guard<std::mutex> lock(g_errorMutex);
    g_previousError.reset();
}
