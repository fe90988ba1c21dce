/*
 * Runs the device manager's plug-in loading and shutdown against small probe libraries, then tests
 * the thread pool on its own. The probes, the test device and the locator hook all write to
 * ProbeLog, so one list shows the order of events across library boundaries. PluginFolder builds a
 * temporary folder and points the environment variable at it, so it must exist before
 * loadDevicePlugins() is called. The shutdown tests put their own finder in place of the
 * process-wide one and put the previous one back at the end.
 */
#include "HubFixtures.h"
#include "FinderFixtures.h"
#include "plugins/ProbeLog.h"

#include "DeviceHub/DeviceFinderManager.h"
#include "DeviceHub/DeviceType.h"
#include "DeviceHub/ThreadPool.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace HubTest;

namespace {

// A plug-in folder with the probe plug-ins under names that sort differently from the order a
// listing may give, a text file posing as a library and a text file.
class PluginFolder {
public:
    PluginFolder() {
        // mkdtemp needs the six X characters at the end and overwrites them in place with the name
        // it chose, so the string has to be writable.
        std::string pattern = (fs::temp_directory_path() / "plyra-plugins-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
        // The leading letters fix the order by name: the accepted plug-in comes first, and those
        // that are refused, lack the entry point or throw come after it.
        fs::copy_file(PROBE_ANSWERS_ZERO, m_path / "a-zero.so");
        fs::copy_file(PROBE_ANSWERS_MINUS_ONE, m_path / "b-minus-one.so");
        fs::copy_file(PROBE_WITHOUT_ENTRY, m_path / "c-without-entry.so");
        std::ofstream(m_path / "d-text.so") << "not a library\n";
        fs::copy_file(PROBE_THROWS_PATH, m_path / "e-throws.so");
        std::ofstream(m_path / "readme.txt") << "plug-ins live here\n";
        const char* previous = std::getenv("HALVANE_DEVICE_PLUGIN_DIR");
        if (previous)
            m_previous = previous;
        setenv("HALVANE_DEVICE_PLUGIN_DIR", m_path.c_str(), 1);
    }
    ~PluginFolder() {
        // An empty value means that the variable was unset before or held nothing; in both cases
        // it is removed.
        if (m_previous.empty())
            unsetenv("HALVANE_DEVICE_PLUGIN_DIR");
        else
            setenv("HALVANE_DEVICE_PLUGIN_DIR", m_previous.c_str(), 1);
        // The overload with an error code is used so that a failed removal cannot throw out of the
        // destructor.
        std::error_code error;
        fs::remove_all(m_path, error);
    }
    const fs::path& path() const { return m_path; }
    bool isLoaded(const char* name) const {
        // RTLD_NOLOAD gives a handle just for a library that is already in the process and does
        // not load it. Such a handle raises the reference count, so it is closed again to leave
        // the state as it was.
        void* handle = dlopen((m_path / name).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle)
            dlclose(handle);
        return handle != nullptr;
    }

private:
    fs::path m_path;
    std::string m_previous;
};

// A device that notes its deletion in the probe log.
class NotingDevice : public TestDevice {
public:
    NotingDevice(const DeviceType& type, std::wstring uid) : TestDevice(type, std::move(uid)) {}
    // Goes into the same log as the plug-ins' entries, which lets a test place the deletion
    // between the stop of the search and the uninitialising.
    ~NotingDevice() override { ProbeLog::add("device deleted"); }
};

}  // namespace

TEST(DevicePlugins, LoadInNameOrderKeepOnlyWhatAnswersZeroAndShutDownInOrder) {
    PluginFolder folder;
    ProbeLog::clear();
    // Captures this one logger and has to exist before the loading whose messages are checked.
    PlyraTest::LogCapture log("DeviceManager.DeviceHub.DeviceManager");
    {
        LocalManager manager(false);
        ASSERT_TRUE(manager.loadDevicePlugins());
        // The library without an entry point shows its "open" alone, since there is nothing to
        // call. The text file leaves no event because it never loads, and the ones after it are
        // still tried.
        EXPECT_EQ(ProbeLog::events(), (std::vector<std::string>{"open zero", "initialise zero 1", "open minus-one",
                                                                "initialise minus-one 1", "open without-entry",
                                                                "open throws", "initialise throws 1"}));
        EXPECT_NE(DeviceTypeManager::getInstance().getType(L"Probe-zero"), nullptr);
        EXPECT_EQ(DeviceTypeManager::getInstance().getType(L"Probe-minus-one"), nullptr);
        EXPECT_TRUE(folder.isLoaded("a-zero.so"));
        EXPECT_TRUE(folder.isLoaded("b-minus-one.so")) << "kept loaded, unused";
        EXPECT_FALSE(folder.isLoaded("c-without-entry.so")) << "closed";
        EXPECT_TRUE(log.contains("answered -1")) << "the refusal is logged";
        EXPECT_TRUE(log.contains("d-text.so cannot be loaded")) << "with the loader's text";
        EXPECT_TRUE(log.contains("the probe refuses to start"));

        // Shutdown: the search stops, then the devices go, then the kept plug-in uninitialises.
        PlatformTesting::FakeLocator locator;
        FinderTest::ScopedLocators locators(&locator, nullptr);
        // Sends the locator's events to the probe log, so the end of the search can be compared
        // with the deletions.
        locator.setEventHook([](const char* e) { ProbeLog::add(std::string("locator ") + e); });
        DeviceFinderManager finder;
        // shutdown() stops the search of the process-wide finder, so the test's own one has to
        // stand in for it. The former one is put back before this finder goes out of scope.
        DeviceFinderManager* previous = DeviceFinderManager::setInstanceOverride(&finder);
        FinderTest::RecordingObserver observer;
        finder.broadcastSearch(0, &observer, 0, "");
        // The locator must be running before the shutdown, otherwise there would be no stop to
        // record.
        ASSERT_TRUE(FinderTest::eventually([&] { return locator.starts() == 1; }));
        manager.take(std::make_unique<NotingDevice>(hubTestType(), L"plug-1"));
        // Drops the entries from loading and from the locator's start, so that the comparison
        // below sees the shutdown alone.
        ProbeLog::clear();
        manager.shutdown();
        // The order matters: a running search could still report devices, and devices may need
        // code from the plug-in. The one that answered -1 and the one that threw are not
        // uninitialised.
        EXPECT_EQ(ProbeLog::events(),
                  (std::vector<std::string>{"locator stop", "device deleted", "uninitialise zero"}));
        EXPECT_TRUE(manager.getDevices().empty());
        ProbeLog::clear();
        manager.shutdown();
        EXPECT_TRUE(ProbeLog::events().empty()) << "a second shutdown does nothing";
        DeviceFinderManager::setInstanceOverride(previous);
    }
    // Read after the block, when the manager's destructor has run on a manager that was already
    // shut down.
    EXPECT_TRUE(ProbeLog::events().empty()) << "the manager's destructor shuts nothing down twice";
}

TEST(DevicePlugins, AMissingFolderAnswersFalse) {
    PlyraTest::LogCapture log("DeviceManager.DeviceHub.DeviceManager");
    setenv("HALVANE_DEVICE_PLUGIN_DIR", "/nonexistent/plyra-plugins", 1);
    LocalManager manager(false);
    EXPECT_FALSE(manager.loadDevicePlugins());
    EXPECT_TRUE(log.contains("/nonexistent/plyra-plugins cannot be read"));
    unsetenv("HALVANE_DEVICE_PLUGIN_DIR");
}

// A manager made with true deletes its devices on shutdown but leaves the process-wide search
// alone, since other managers may depend on it.
TEST(DevicePlugins, TemporaryManagersShutDownOnlyTheirDevices) {
    LocalManager temporary(true);
    PlatformTesting::FakeLocator locator;
    FinderTest::ScopedLocators locators(&locator, nullptr);
    DeviceFinderManager finder;
    DeviceFinderManager* previous = DeviceFinderManager::setInstanceOverride(&finder);
    FinderTest::RecordingObserver observer;
    finder.broadcastSearch(0, &observer, 0, "");
    ASSERT_TRUE(FinderTest::eventually([&] { return locator.starts() == 1; }));
    ProbeLog::clear();
    temporary.take(std::make_unique<NotingDevice>(hubTestType(), L"temp-1"));
    temporary.shutdown();
    EXPECT_EQ(ProbeLog::events(), std::vector<std::string>{"device deleted"});
    // The locator is still running, so the temporary manager did not touch the finder. The test
    // ends the search itself below.
    EXPECT_EQ(locator.stops(), 0);
    EXPECT_TRUE(finder.isSearching());
    finder.stopSearch(false, 0);
    DeviceFinderManager::setInstanceOverride(previous);
}

TEST(ThreadPool, OneWorkerRunsJobsInOrderAndSurvivesAThrowingJob) {
    PlyraTest::LogCapture log("DeviceManager.DeviceHub.ThreadPool");
    std::vector<int> ran;  // one worker: no lock needed, stop() joins it
    {
        ThreadPool pool(1);
        EXPECT_EQ(pool.workerCount(), 1);
        for (int i = 0; i < 50; ++i)
            pool.run([&ran, i] {
                // The exception must not end the single worker: jobs 21 to 49 run after it on the
                // same thread.
                if (i == 20)
                    throw std::runtime_error("job 20 failed");
                ran.push_back(i);
            });
        pool.start();  // jobs queued before the start run too
        // stop() lets the queued jobs finish before it joins the worker, so the list is complete
        // afterwards.
        pool.stop();
    }
    ASSERT_EQ(ran.size(), 49u);
    // Job 20 left no entry, so from index 20 on each value is one higher than its index: ran[19]
    // is 19 and ran[20] is 21.
    for (std::size_t k = 0; k < ran.size(); ++k)
        EXPECT_EQ(ran[k], static_cast<int>(k < 20 ? k : k + 1));
    EXPECT_TRUE(log.contains("job 20 failed"));
    // A negative count lets the pool choose the number itself, and it must come out as at least
    // one.
    EXPECT_GE(ThreadPool(-1).workerCount(), 1);
}

TEST(ThreadPool, ManyProducersManyWorkers) {
    std::atomic<int> sum{0};
    ThreadPool pool(4);
    pool.start();
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p)
        producers.emplace_back([&] {
            for (int i = 1; i <= 250; ++i)
                pool.run([&sum, i] { sum += i; });
        });
    // All producers are joined before the stop, so every job is in the queue by then.
    for (auto& producer : producers)
        producer.join();
    pool.stop();
    // Each producer adds 1 to 250, which is 31,375, and four of them give 125,500. A lost or
    // doubled job would change the sum.
    EXPECT_EQ(sum, 4 * 250 * 251 / 2);
    pool.start();  // it starts again after a stop
    // The first run left nothing in the queue, so this job alone decides the final value.
    pool.run([&sum] { sum = -1; });
    pool.stop();
    EXPECT_EQ(sum, -1);
}
