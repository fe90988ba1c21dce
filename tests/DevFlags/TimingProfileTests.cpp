/*
 * Checks the chain that times an operation, collects the time as a sample and stretches later runs
 * to a recorded average. TimingProfileCollector gathers samples and notes by step name, and
 * TimingProfileEmulator compares a duration with the loaded average and sleeps or records the
 * difference. The sampling functions join the two around an operation run in an Instrumentation
 * scope. Recorded sleeps and a stopped clock replace real waiting, so the figures are exact.
 */
#include "devflags/DeveloperSettings.h"
#include "devflags/TimingProfile.h"

#include "StoppedClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Answers a single boolean key and gives the caller's default for the others. Like any provider it
// must be registered before the setting is read and removed afterwards, which its lifetime takes
// care of.
class SwitchProvider : public DeveloperSettings::Provider {
public:
    explicit SwitchProvider(bool on) : m_on(on) { setInstance(this); }
    ~SwitchProvider() override { setInstance(nullptr); }
    bool getValue(const char* key, bool d) const override {
        return std::string(key) == "enableTimingProfileLogging" ? m_on : d;
    }

private:
    bool m_on;
};

// The sleeps an emulator asked for, in milliseconds.
struct RecordedSleeps {
    std::vector<std::int64_t> requested;
    // The returned callable writes to this object, so it must outlive the emulator that holds it.
    // No time passes in a test that uses it.
    TimingProfileEmulator::Sleep sleep() {
        return [this](std::chrono::milliseconds d) { requested.push_back(d.count()); };
    }
};

}  // namespace

TEST(TimingProfileCollector, KeepsSamplesInOrderAndTheFirstNote) {
    TimingProfileCollector collector;
    collector.collectSample("Upload", 100);
    // The call operator does the same as collectSample, which lets a collector be passed wherever
    // a callable is expected.
    collector(std::string("Upload"), 200);
    collector.collectNote("Upload", "first");
    // "Upload" already has a note, so "second" is dropped, while "Encode" gets its first.
    collector.collectNotes({{"Upload", "second"}, {"Encode", "e"}});
    const TimingProfile p = collector.extractProfile();
    EXPECT_EQ(p.samples.at("Upload"), (std::vector<std::int64_t>{100, 200}));
    EXPECT_EQ(p.notes.at("Upload"), "first");
    EXPECT_EQ(p.notes.at("Encode"), "e");
    // Extracting leaves the collector as it was, so the second profile equals the first.
    const TimingProfile again = collector.extractProfile();
    EXPECT_EQ(again.samples, p.samples);
    EXPECT_EQ(again.notes, p.notes);
}

TEST(TimingProfileCollector, ManyThreadsLoseNothing) {
    TimingProfileCollector collector;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // The four threads append to the same step's list, so 4 * 1000 samples must be there
            // at the end. Unguarded appends could lose some or corrupt the list.
            for (int i = 0; i < 1000; ++i)
                collector.collectSample("step", i);
        });
    // The threads use the local collector by reference, so they must finish before the profile is
    // read and before the test returns.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(collector.extractProfile().samples.at("step").size(), 4000u);
}

TEST(TimingProfileEmulator, StretchesToTheAverageOrRecordsTheOverrun) {
    TimingProfile loaded;
    loaded.samples["Upload"] = {100, 200};  // average 150
    // Integer division makes (0 + 1) / 2 zero. A zero average is treated like a missing step, as
    // the note checked below shows.
    loaded.samples["Zero"] = {0, 1};        // average 0
    RecordedSleeps sleeps;
    TimingProfileEmulator emulator(sleeps.sleep());
    emulator.setProfile(loaded);

    emulator.emulateProfile("Upload", 100);  // sleeps the 50 ms left to the average
    EXPECT_EQ(sleeps.requested, (std::vector<std::int64_t>{50}));
    // The recorded value is average minus duration, 150 - 180 = -30, so an overrun is negative.
    emulator.emulateProfile("Upload", 180);  // over the average: no sleep, an overrun
    emulator("Upload", 150);                 // exactly the average: nothing at all
    emulator.emulateProfile("Missing", 10);
    emulator.emulateProfile("Zero", 10);
    EXPECT_EQ(sleeps.requested, (std::vector<std::int64_t>{50}));  // the first call slept, no other

    const TimingProfile errors = emulator.extractErrorProfile();
    EXPECT_EQ(errors.samples.at("Upload"), std::vector<std::int64_t>{-30});
    EXPECT_EQ(errors.notes.at("Missing"), "no sample data found in loaded timing profile");
    EXPECT_EQ(errors.notes.at("Zero"), "no sample data found in loaded timing profile");
    // A step without usable data gets a note but no sample; an invented difference would look like
    // a measurement.
    EXPECT_EQ(errors.samples.count("Missing"), 0u);
}

TEST(TimingProfileSampling, CollectsAndEmulatesWithTheMeasuredDuration) {
    std::vector<std::string> lines;
    Instrumentation::setGlobalLogMessageHandler([&](const std::string& l) { lines.push_back(l); });
    // Turns the scope's logging on through the setting, because the call below passes no switch of
    // its own.
    SwitchProvider on(true);
    DevFlagsTest::StoppedClock clock;
    std::vector<std::pair<std::string, std::int64_t>> collected, emulated;
    // The operation takes 7 ms, and both callables receive 7. The collector then uses up 3 ms,
    // which appear in the second lap and in the total of 10 but not in the duration given to the
    // emulator.
    collectTimingProfileSampleAndEmulate(
        [&](const std::string& s, std::int64_t d) {
            collected.emplace_back(s, d);
            clock.advanceMs(3);  // the collector's own time is not the operation's
        },
        [&](const std::string& s, std::int64_t d) { emulated.emplace_back(s, d); }, "Upload",
        [&](Instrumentation&) { clock.advanceMs(7); });
    // Removed before the assertions, because the handler refers to the local lines and must not
    // stay set after the test.
    Instrumentation::setGlobalLogMessageHandler({});

    // The sample is the operation's whole time, as the scope measured it.
    EXPECT_EQ(collected, (std::vector<std::pair<std::string, std::int64_t>>{{"Upload", 7}}));
    EXPECT_EQ(emulated, (std::vector<std::pair<std::string, std::int64_t>>{{"Upload", 7}}));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Upload: Begin",
                         "  Upload: note: executing timing profile sample fn took - 7ms",
                         "  Upload: about to augment timing profile sample - 7 ms",
                         "  Upload: about to emulate timing profile average sample time - 3 ms",
                         "  Upload: Final Lap - 0 ms",
                         "Upload: End - 10 ms",
                     }));
}

TEST(TimingProfileSampling, SwitchedOffStillCallsTheCallables) {
    std::vector<std::string> lines;
    Instrumentation::setGlobalLogMessageHandler([&](const std::string& l) { lines.push_back(l); });
    int collected = 0, emulated = 0;
    // The explicit false silences the log only; the collector and the emulator still run once
    // each.
    collectTimingProfileSampleAndEmulate([&](const std::string&, std::int64_t) { ++collected; },
                                         [&](const std::string&, std::int64_t) { ++emulated; }, "Quiet", false,
                                         [](Instrumentation&) {});
    int ran = 0;
    // An empty collector or emulator is skipped, yet the operation runs. No switch is passed, so
    // the setting decides, and without a provider it is false.
    collectTimingProfileSample({}, "Empty", [&](Instrumentation&) { ++ran; });
    emulateTimingProfile({}, "Empty2", [&](Instrumentation&) { ++ran; });
    Instrumentation::setGlobalLogMessageHandler({});
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(collected, 1);
    EXPECT_EQ(emulated, 1);
    EXPECT_EQ(ran, 2);
}

TEST(TimingProfileSampling, FailingOperationCollectsZeroAndSkipsTheEmulator) {
    DevFlagsTest::StoppedClock clock;
    std::vector<std::int64_t> collected;
    int emulated = 0;
    auto collector = [&](const std::string&, std::int64_t d) { collected.push_back(d); };
    auto emulator = [&](const std::string&, std::int64_t) { ++emulated; };
    // The exception passes through to the caller, but a sample is collected on the way. It is 0
    // and not the 5 ms that went by, and the emulator is left out.
    EXPECT_THROW(collectTimingProfileSampleAndEmulate(collector, emulator, "Bad",
                                                      [&](Instrumentation&) {
                                                          clock.advanceMs(5);
                                                          throw std::runtime_error("device");
                                                      }),
                 std::runtime_error);
    // An empty operation takes the same path: the call throws std::bad_function_call and adds the
    // second 0.
    EXPECT_THROW(collectTimingProfileSampleAndEmulate(collector, emulator, "None", TimingProfileOperation()),
                 std::bad_function_call);
    EXPECT_EQ(collected, (std::vector<std::int64_t>{0, 0}));
    EXPECT_EQ(emulated, 0);
}
