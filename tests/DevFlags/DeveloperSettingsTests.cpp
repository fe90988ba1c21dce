/*
 * Checks how settings find their values: through the one registered DeveloperSettings::Provider,
 * or from their own defaults when there is none or it holds no entry. The two provider classes
 * register themselves for as long as they live, so the scope of a provider object decides which
 * reads it answers. DeveloperConfig entries add writing and clearing through the same provider.
 */
#include "devflags/DeveloperSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <variant>

namespace {

using Value = std::variant<std::wstring, std::string, double, int, bool>;

// A provider that stores values in memory and counts the reads it is asked for.
class MemoryProvider : public DeveloperSettings::Provider {
public:
    // The instance is shared by the whole process, so only one provider should be alive at a time:
    // a second would replace the first, and the first to be destroyed would clear the
    // registration.
    MemoryProvider() { setInstance(this); }
    ~MemoryProvider() override { setInstance(nullptr); }

    // The type of the default picks the overload and, through it, the type that get looks for.
    std::wstring getValue(const char* key, const std::wstring& d) const override { return get(key, d); }
    std::string getValue(const char* key, const std::string& d) const override { return get(key, d); }
    double getValue(const char* key, double d) const override { return get(key, d); }
    int getValue(const char* key, int d) const override { return get(key, d); }
    bool getValue(const char* key, bool d) const override { return get(key, d); }
    // Does not touch reads, so the tests can tell a hasValue from a real read.
    bool exists(const char* key) const override { return values.count(key) > 0; }
    void setValue(const char* key, const std::wstring& v) override { values[key] = v; }
    void setValue(const char* key, const std::string& v) override { values[key] = v; }
    void setValue(const char* key, double v) override { values[key] = v; }
    void setValue(const char* key, int v) override { values[key] = v; }
    void setValue(const char* key, bool v) override { values[key] = v; }
    void clear(const char* key) override { values.erase(key); }

    // Narrow and wide texts share one stored entry, as a settings store would.
    template <typename T>
    T get(const char* key, const T& fallback) const {
        // Counted before the lookup, so reads that end in the fallback are included.
        ++reads;
        const auto found = values.find(key);
        if (found == values.end())
            return fallback;
        if (const T* v = std::get_if<T>(&found->second))
            return *v;
        // The conversion goes character by character, which suits the plain ASCII paths used here
        // but not other text.
        if constexpr (std::is_same_v<T, std::wstring>)
            if (const auto* n = std::get_if<std::string>(&found->second))
                return std::wstring(n->begin(), n->end());
        if constexpr (std::is_same_v<T, std::string>)
            if (const auto* w = std::get_if<std::wstring>(&found->second))
                return std::string(w->begin(), w->end());
        // An entry of another type counts as absent for this read: an int read as a double gives
        // the fallback.
        return fallback;
    }

    std::map<std::string, Value> values;
    // Mutable because the getters that count are const.
    mutable int reads = 0;
};

// A provider that keeps every base behaviour.
class BareProvider : public DeveloperSettings::Provider {
public:
    BareProvider() { setInstance(this); }
    ~BareProvider() override { setInstance(nullptr); }
};

}  // namespace

TEST(DeveloperSettings, WithoutProviderSettingsReadTheirDefaults) {
    // Guards against a provider left registered by another test, which would make the defaults
    // below meaningless.
    ASSERT_EQ(DeveloperSettings::Provider::instance(), nullptr);
    const DeveloperSettings::Boolean b("t.bool");
    const DeveloperSettings::Integer i("t.int");
    const DeveloperSettings::Double d("t.double");
    const DeveloperSettings::String s("t.string");
    const DeveloperSettings::WString w("t.wstring");
    // With no default given, a setting reads as the zero or empty value of its type.
    EXPECT_FALSE(b.value());
    EXPECT_EQ(i.value(), 0);
    EXPECT_EQ(d.value(), 0.0);
    EXPECT_EQ(s.value(), "");
    EXPECT_EQ(w(), L"");
    EXPECT_FALSE(b.hasValue() || i.hasValue() || d.hasValue() || s.hasValue() || w.hasValue());

    const DeveloperSettings::Integer port("t.port", 3003);
    EXPECT_EQ(port(), 3003);
    EXPECT_FALSE(DeveloperSettings::developerMode());
    EXPECT_FALSE(DeveloperSettings::enableTimingProfileLogging());
}

TEST(DeveloperSettings, BareProviderGivesDefaults) {
    BareProvider provider;
    const DeveloperSettings::Integer i("t.int", 5);
    const DeveloperSettings::WString w("t.w", std::wstring(L"def"));
    EXPECT_EQ(i(), 5);
    EXPECT_EQ(w(), L"def");
    EXPECT_FALSE(i.hasValue());
}

// The default is a function here, so its calls can be counted. Two reads evaluate it twice
// although the stored 250 is returned both times.
TEST(DeveloperSettings, StoredValueWinsButTheDefaultRunsAtEveryRead) {
    MemoryProvider provider;
    provider.values["t.delay"] = 250;
    int defaultCalls = 0;
    const DeveloperSettings::Integer delay("t.delay", std::function<int()>([&] {
                                               ++defaultCalls;
                                               return 10;
                                           }));
    EXPECT_EQ(delay(), 250);
    EXPECT_EQ(delay.value(), 250);
    EXPECT_EQ(defaultCalls, 2);
    EXPECT_EQ(provider.reads, 2);
    EXPECT_TRUE(delay.hasValue());
    EXPECT_EQ(defaultCalls, 2);  // hasValue does not evaluate the default

    provider.values["t.delay"] = 300;  // nothing is cached
    EXPECT_EQ(delay(), 300);
}

TEST(DeveloperSettings, ASettingCanDefaultToAnotherSetting) {
    MemoryProvider provider;
    // The default is the function developerMode itself, not its result, so a later change of that
    // key shows in this setting.
    const DeveloperSettings::Boolean own("t.pluginDebug", DeveloperSettings::developerMode);
    EXPECT_FALSE(own());
    provider.values["developerMode"] = true;
    EXPECT_TRUE(own());
    // A stored false is a value of its own and beats the default, which is true by now.
    provider.values["t.pluginDebug"] = false;
    EXPECT_FALSE(own());
}

// The default is evaluated before the provider's answer counts, so an empty function throws
// std::bad_function_call even when 1.0 is stored. Building the setting does not throw; reading it
// does.
TEST(DeveloperSettings, EmptyDefaultFunctionFailsEveryRead) {
    const DeveloperSettings::Double broken("t.broken", std::function<double()>());
    EXPECT_THROW(broken(), std::bad_function_call);
    MemoryProvider provider;
    provider.values["t.broken"] = 1.0;
    EXPECT_THROW(broken(), std::bad_function_call);
}

TEST(DeveloperSettings, ConfigEntriesWriteAndClearThroughTheProvider) {
    DeveloperConfig::Integer limit("t.limit", 4);
    // The write is dropped rather than kept for later: the provider created below does not receive
    // this 9.
    limit.set(9);  // no provider: nothing happens
    EXPECT_EQ(limit(), 4);
    {
        MemoryProvider provider;
        limit.set(9);
        EXPECT_EQ(limit(), 9);
        EXPECT_TRUE(limit.hasValue());
        // Clearing removes the entry, so the default 4 returns and hasValue turns false.
        limit.clear();
        EXPECT_EQ(limit(), 4);
        EXPECT_FALSE(limit.hasValue());

        DeveloperConfig::WString folder("t.folder", L"x");
        folder.set(L"/tmp/images");
        EXPECT_EQ(folder(), L"/tmp/images");
        // Leaves a value in the provider just before it is destroyed, so that the final read would
        // give 12 if anything had kept it.
        limit.set(12);
    }
    // Provider gone: defaults again, and the old provider is not asked.
    EXPECT_EQ(limit(), 4);
}

TEST(DeveloperSettings, NarrowAndWideImageDirectoryShareOneKey) {
    MemoryProvider provider;
    // Stored once as narrow text; the wide read gets it through the conversion in get.
    provider.values["logging.ImageDirectory"] = std::string("/var/log/images");
    EXPECT_EQ(DeveloperSettings::loggingImageDirectory(), "/var/log/images");
    EXPECT_EQ(DeveloperSettings::loggingImageDirectoryW(), L"/var/log/images");
}
