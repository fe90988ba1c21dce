#pragma once

#include "DeviceManager/Tessaly/binding/TsyBinding.h"
#include "System/DynamicLibrary.h"
#include <gtest/gtest.h>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace TessalyTest {

/// The folders of the stand-in libraries and of the built automation library.
inline std::string stubFolder(const std::string& variant) {
    return std::string(TESSALY_STUB_FOLDER) + "/" + variant;
}
inline std::string automationFolder() {
    return std::filesystem::path(TESSALY_AUTOMATION_LIBRARY).parent_path().string();
}

/// Makes the binding open the library of `folder` and loads it; with a stand-in, its call
/// counts are reachable and start at zero.
class BoundLibrary {
public:
    explicit BoundLibrary(const std::string& folder) {
        TSY::setLibraryFolderForTesting(folder);
        m_loaded = TSY::load();
        if (m_loaded && m_counts.open(TSY::libraryPath())) {
            if (auto reset = m_counts.function<void (*)()>("StubReset"))
                reset();
        }
    }
    ~BoundLibrary() { TSY::setLibraryFolderForTesting({}); }
    BoundLibrary(const BoundLibrary&) = delete;
    BoundLibrary& operator=(const BoundLibrary&) = delete;

    bool loaded() const { return m_loaded; }
    /// How often the stand-in's export `name` was called.
    int calls(const char* name) {
        auto function = m_counts.function<int (*)(const char*)>("StubCalls");
        return function ? function(name) : -1;
    }

private:
    bool m_loaded = false;
    Halvane::DynamicLibrary m_counts;
};

/// Records the binding's sleeps instead of sleeping while it lives.
class RecordedSleeps {
public:
    RecordedSleeps() {
        TSY::setSleep([this](std::chrono::milliseconds duration) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_sleeps.push_back(duration.count());
            if (m_during)
                m_during();
        });
    }
    ~RecordedSleeps() { TSY::setSleep({}); }
    RecordedSleeps(const RecordedSleeps&) = delete;
    RecordedSleeps& operator=(const RecordedSleeps&) = delete;

    std::vector<long long> sleeps() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sleeps;
    }
    /// Runs on each sleep, on the sleeping thread.
    void onSleep(std::function<void()> during) { m_during = std::move(during); }

private:
    mutable std::mutex m_mutex;
    std::vector<long long> m_sleeps;
    std::function<void()> m_during;
};

}  // namespace TessalyTest
