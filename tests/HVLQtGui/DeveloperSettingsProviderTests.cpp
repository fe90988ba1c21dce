/*
 * Checks the settings provider that stores developer settings through QSettings and announces
 * reads and writes with its news signal. The type of the default passed to getValue selects the
 * type a stored value is converted to, and the default itself is returned when the key is absent.
 * A provider makes itself the global instance while it lives, so settings objects created earlier
 * see its values and go back to their defaults afterwards. Each test writes to a sandbox, so
 * values do not carry over between tests.
 */
#include "Qt/HVLQtGui/HVLQTDeveloperSettings.h"

#include "SettingsSandbox.h"

#include <QSettings>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every test gets a settings store of its own in a temporary folder.
class DeveloperSettingsProvider : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so nothing is written when the
    // sandbox could not be set up.
    void SetUp() override { ASSERT_TRUE(m_sandbox.isValid()); }
    PlyraTest::SettingsSandbox m_sandbox;
};

}  // namespace

TEST_F(DeveloperSettingsProvider, AnAbsentKeyYieldsTheDefaultAndReportsAnInvalidValue) {
    HVLQTDeveloperSettings provider;
    // The signal carries the key, the default and the stored value. An invalid variant in the last
    // place says that nothing was stored.
    QSignalSpy news(&provider, &HVLQTDeveloperSettings::news);
    EXPECT_EQ(provider.getValue("never/written", 7), 7);
    EXPECT_EQ(provider.getValue("never/written", std::wstring(L"w\u00e9")), L"w\u00e9");
    EXPECT_FALSE(provider.exists("never/written"));
    ASSERT_EQ(news.count(), 2);  // exists emits nothing
    EXPECT_EQ(news.at(0).at(0).toString(), "never/written");
    EXPECT_EQ(news.at(0).at(1).toInt(), 7);
    EXPECT_FALSE(news.at(0).at(2).isValid());
}

TEST_F(DeveloperSettingsProvider, StoredValuesConvertAsTheSettingsStoreConverts) {
    HVLQTDeveloperSettings provider;
    provider.setValue("tuning/level", 5);
    EXPECT_TRUE(provider.exists("tuning/level"));
    // The same stored 5 is read as a bool, a text and a double, giving true, "5" and 5.0.
    EXPECT_TRUE(provider.getValue("tuning/level", false));
    EXPECT_EQ(provider.getValue("tuning/level", std::string("x")), "5");
    EXPECT_EQ(provider.getValue("tuning/level", 0.0), 5.0);

    provider.setValue("tuning/name", std::string("caf\xc3\xa9"));
    EXPECT_EQ(provider.getValue("tuning/name", std::wstring()), L"caf\u00e9");
    // The default 3 is not used here because the key exists; the default stands in for a missing
    // key, not for a failed conversion.
    EXPECT_EQ(provider.getValue("tuning/name", 3), 0);  // a text that is no number reads as 0
    // The next two texts are each read with the opposite default, so a pass shows that the text
    // was converted. QVariant reads "false" in any letter case as false and a word such as "yes"
    // as true.
    provider.setValue("tuning/off", std::string("FALSE"));
    EXPECT_FALSE(provider.getValue("tuning/off", true));
    provider.setValue("tuning/on", std::string("yes"));
    EXPECT_TRUE(provider.getValue("tuning/on", false));

    // The values are in the application's settings store under the same keys.
    EXPECT_EQ(QSettings().value("tuning/level").toInt(), 5);
    EXPECT_EQ(QSettings().value("tuning/name").toString(), QString::fromUtf8("caf\xc3\xa9"));
}

TEST_F(DeveloperSettingsProvider, WritesAndClearsAreReported) {
    HVLQTDeveloperSettings provider;
    QSignalSpy news(&provider, &HVLQTDeveloperSettings::news);
    provider.setValue("a", true);
    provider.clear("a");
    EXPECT_FALSE(provider.exists("a"));
    ASSERT_EQ(news.count(), 2);
    // A write has no default to report, so that place is invalid and the new value follows it. A
    // clear leaves both places invalid.
    EXPECT_FALSE(news.at(0).at(1).isValid());
    EXPECT_EQ(news.at(0).at(2).toBool(), true);
    EXPECT_FALSE(news.at(1).at(1).isValid());
    EXPECT_FALSE(news.at(1).at(2).isValid());
}

TEST_F(DeveloperSettingsProvider, InstallsItselfAndItsDestructionRestoresTheDefaults) {
    // Created before any provider exists, so the 9 and later the 1 show that value() asks the
    // current provider at each call instead of keeping its first answer.
    DeveloperSettings::Detail::Setting<int> level("tuning/level", 1);
    {
        HVLQTDeveloperSettings provider;
        EXPECT_EQ(DeveloperSettings::Provider::instance(), &provider);
        EXPECT_EQ(qobject_cast<DeveloperSettings::Provider*>(&provider), &provider);
        provider.setValue("tuning/level", 9);
        EXPECT_EQ(level.value(), 9);
    }
    // The destructor has to take the instance back, otherwise later reads would go through a
    // pointer to a destroyed object.
    EXPECT_EQ(DeveloperSettings::Provider::instance(), nullptr);
    EXPECT_EQ(level.value(), 1);
}

TEST_F(DeveloperSettingsProvider, ThreadsReadAndWriteTogether) {
    HVLQTDeveloperSettings provider;
    std::vector<std::thread> threads;
    std::atomic<int> wrongReads{0};
    // Each thread writes a key of its own, so it must read back exactly what it just wrote even
    // while the others write. The number t is captured by value because the loop goes on changing
    // it.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            const std::string key = "stress/" + std::to_string(t);
            for (int i = 0; i < 50; ++i) {
                provider.setValue(key.c_str(), i);
                if (provider.getValue(key.c_str(), -1) != i)
                    ++wrongReads;
                // This key is read by all four threads and written by none, which adds reads of
                // one common entry to the load.
                provider.getValue("stress/shared", false);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrongReads.load(), 0);
    // The last of the 50 writes stores 49, and it is still there after the threads have ended.
    EXPECT_EQ(provider.getValue("stress/3", 0), 49);
}
