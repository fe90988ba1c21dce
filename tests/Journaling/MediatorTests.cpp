#include "RecordingListener.h"

#include "journaling/Context.h"
#include "journaling/Mediator.h"
#include "Common/HalvaneException.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <future>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

using namespace Halvane::Journaling;
using JournalingTest::RecordingListener;

namespace {

/// Appends its letter to the delivery log of each event's descriptor.
class LetterListener : public IListener {
public:
    LetterListener(char letter, std::map<std::string, std::string>& log, std::mutex& mutex)
        : m_letter(letter), m_log(log), m_mutex(mutex) {}
    void nonBlockingNotify(const Event& event) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_log[event.getDescriptor()] += m_letter;
    }

private:
    char m_letter;
    std::map<std::string, std::string>& m_log;
    std::mutex& m_mutex;
};

struct Step {
    enum Kind { Exact, Prefix, Orphan, Deregister, Clear } kind;
    char who;
    std::string text;
};

struct Delivery {
    std::string descriptor;
    std::string letters;  // who got it, in delivery order
};

struct RegistrationCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<Delivery> deliveries;
};

}  // namespace

TEST(Mediator, DeliversToTheRegistrationsThatMatch) {
    using S = Step;
    const std::string withNul("ab\0zz", 5);
    const RegistrationCase cases[] = {
        {"no registrations: dropped", {}, {{"x", ""}}},
        {"exact", {{S::Exact, 'A', "x"}}, {{"x", "A"}, {"xy", ""}, {"", ""}}},
        {"exact twice is one registration", {{S::Exact, 'A', "x"}, {S::Exact, 'A', "x"}}, {{"x", "A"}}},
        {"prefix",
         {{S::Prefix, 'A', "context."}},
         {{"context.Blend", "A"}, {"context.", "A"}, {"context", ""}, {"other", ""}}},
        {"exact and a prefix of it: twice",
         {{S::Exact, 'A', "context.Blend"}, {S::Prefix, 'A', "context."}},
         {{"context.Blend", "AA"}, {"context.Other", "A"}}},
        {"longer prefix after a covering one: ignored",
         {{S::Prefix, 'A', "context."}, {S::Prefix, 'A', "context.Blend"}},
         {{"context.Blend", "A"}}},
        {"shorter prefix after a longer one: both",
         {{S::Prefix, 'A', "context.Blend"}, {S::Prefix, 'A', "context."}},
         {{"context.Blend", "AA"}, {"context.Other", "A"}}},
        {"exact after the same text as prefix: ignored",
         {{S::Prefix, 'A', "ctx"}, {S::Exact, 'A', "ctx"}},
         {{"ctx", "A"}, {"ctx.more", "A"}}},
        {"empty prefix gets everything", {{S::Prefix, 'A', ""}}, {{"anything", "A"}, {"", "A"}}},
        {"prefix longer than the text", {{S::Prefix, 'A', "abcdef"}}, {{"abc", ""}}},
        {"prefix compared up to its NUL", {{S::Prefix, 'A', withNul}}, {{"abc", "A"}, {"a", ""}}},
        {"other listeners' prefixes do not cover",
         {{S::Prefix, 'A', "con"}, {S::Prefix, 'B', "context."}},
         {{"context.X", "AB"}}},
        {"prefixes in registration order after the exact ones",
         {{S::Prefix, 'C', "x"}, {S::Prefix, 'B', ""}, {S::Exact, 'A', "xy"}},
         {{"xy", "ACB"}}},
        {"orphan only without other match", {{S::Orphan, 'A', ""}, {S::Exact, 'B', "x"}}, {{"x", "B"}, {"y", "A"}}},
        {"orphans in registration order, once each",
         {{S::Orphan, 'B', ""}, {S::Orphan, 'A', ""}, {S::Orphan, 'B', ""}},
         {{"y", "BA"}}},
        {"deregistered exact set matches nobody",
         {{S::Exact, 'B', "x"}, {S::Deregister, 'B', ""}, {S::Orphan, 'A', ""}},
         {{"x", "A"}}},
        {"deregistering keeps the orphan registration",
         {{S::Exact, 'A', "x"},
          {S::Prefix, 'A', "y"},
          {S::Orphan, 'A', ""},
          {S::Prefix, 'B', "yz"},
          {S::Deregister, 'A', ""}},
         {{"x", "A"}, {"yz", "B"}, {"y", "A"}}},
        {"registering again after deregistering",
         {{S::Exact, 'A', "x"}, {S::Deregister, 'A', ""}, {S::Exact, 'A', "x"}},
         {{"x", "A"}}},
        {"clear removes orphans too",
         {{S::Orphan, 'A', ""}, {S::Exact, 'B', "x"}, {S::Clear, ' ', ""}},
         {{"x", ""}, {"y", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::mutex mutex;
        std::map<std::string, std::string> log;
        LetterListener a('A', log, mutex), b('B', log, mutex), cl('C', log, mutex);
        RecordingListener recorder;
        Mediator mediator;
        auto who = [&](char letter) -> IListener& { return letter == 'A' ? a : letter == 'B' ? b : cl; };
        for (const auto& step : c.steps) {
            switch (step.kind) {
            case Step::Exact: mediator.registerListener(who(step.who), step.text); break;
            case Step::Prefix: mediator.registerPrefixListener(who(step.who), step.text); break;
            case Step::Orphan: mediator.registerOrphanListener(who(step.who)); break;
            case Step::Deregister: mediator.deregisterListener(who(step.who)); break;
            case Step::Clear: mediator.clear(); break;
            }
        }
        for (const auto& d : c.deliveries)
            mediator.addEvent(Event(d.descriptor, "m", Severity::Normal, ContextId()));
        recorder.sync(mediator);
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& d : c.deliveries)
            EXPECT_EQ(log[d.descriptor], d.letters) << "event \"" << d.descriptor << "\"";
    }
}

TEST(Mediator, ExactListenersComeInAddressOrder) {
    std::mutex mutex;
    std::map<std::string, std::string> log;
    LetterListener first('A', log, mutex), second('B', log, mutex);
    RecordingListener recorder;
    Mediator mediator;
    mediator.registerListener(second, std::vector<std::string>{"x", "y"});
    mediator.registerListener(first, "x");
    mediator.addEvent(Event("x", "m", Severity::Normal, ContextId()));
    mediator.addEvent(Event("y", "m", Severity::Normal, ContextId()));
    recorder.sync(mediator);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(log["x"], std::less<IListener*>()(&first, &second) ? "AB" : "BA");
    EXPECT_EQ(log["y"], "B");
}

TEST(Mediator, RegistrationQueries) {
    RecordingListener a, b;
    Mediator mediator;
    mediator.registerPrefixListener(a, "context.");
    mediator.registerListener(a, "exact");
    mediator.registerOrphanListener(a);

    EXPECT_TRUE(mediator.isPrefixListener(a, "context.Blend"));
    EXPECT_TRUE(mediator.isPrefixListener(a, "context."));
    EXPECT_FALSE(mediator.isPrefixListener(a, "context"));
    EXPECT_FALSE(mediator.isPrefixListener(a, "exact"));
    EXPECT_TRUE(mediator.isExactListener(a, "context."));  // a prefix counts as a registered text
    EXPECT_TRUE(mediator.isExactListener(a, "exact"));
    EXPECT_FALSE(mediator.isExactListener(a, "context.Blend"));
    EXPECT_TRUE(mediator.isOrphanListener(a));
    EXPECT_FALSE(mediator.isOrphanListener(b));
    EXPECT_FALSE(mediator.isPrefixListener(b, "context.Blend"));

    mediator.deregisterListener(a);
    EXPECT_FALSE(mediator.isPrefixListener(a, "context.Blend"));
    EXPECT_FALSE(mediator.isExactListener(a, "exact"));
    EXPECT_TRUE(mediator.isOrphanListener(a));
    mediator.clear();
    EXPECT_FALSE(mediator.isOrphanListener(a));
}

TEST(Mediator, EventsOfThreePostersArriveOnceEachInQueueOrder) {
    constexpr int posters = 3, perPoster = 300;
    RecordingListener recorder;
    Mediator mediator;
    mediator.registerListener(recorder, "seq");
    std::mutex order;  // makes the sequence number the order of entry into the queue
    int next = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < posters; ++t)
        threads.emplace_back([&] {
            for (int k = 0; k < perPoster; ++k) {
                std::lock_guard<std::mutex> lock(order);
                mediator.addEvent(Event("seq", std::to_string(next++), Severity::Normal, ContextId()));
            }
        });
    for (auto& t : threads)
        t.join();
    recorder.sync(mediator);
    const auto events = recorder.events();
    ASSERT_EQ(events.size(), static_cast<std::size_t>(posters * perPoster));
    for (std::size_t i = 0; i < events.size(); ++i)
        ASSERT_EQ(events[i].getMessage(), std::to_string(i)) << "at position " << i;
}

TEST(Mediator, ShutdownDeliversEverythingBeforeItAndNothingAfter) {
    RecordingListener recorder;
    auto mediator = std::make_unique<Mediator>();
    // As orphan the recorder would also be given the stop request, whose descriptor
    // nobody registers, if it were ever delivered.
    mediator->registerOrphanListener(recorder);
    constexpr int before = 500;
    for (int k = 0; k < before; ++k)
        mediator->addEvent(Event("e", std::to_string(k), Severity::Normal, ContextId()));
    // A user event with the reserved severity does not stop the delivery.
    mediator->addEvent(Event("reserved", "", Severity::Stop, ContextId()));
    mediator->addEvent(Event("e", "last", Severity::Normal, ContextId()));
    mediator->shutdown();

    auto events = recorder.events();
    ASSERT_EQ(events.size(), static_cast<std::size_t>(before + 2));
    for (int k = 0; k < before; ++k)
        ASSERT_EQ(events[k].getMessage(), std::to_string(k));
    EXPECT_EQ(events[before].getDescriptor(), "reserved");
    EXPECT_EQ(events[before + 1].getMessage(), "last");

    mediator->addEvent(Event("e", "after", Severity::Normal, ContextId()));
    try {
        mediator->shutdown();
        FAIL() << "a second shutdown succeeded";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::errc::invalid_argument);
    }
    mediator.reset();  // the destructor after an explicit shutdown
    EXPECT_EQ(recorder.count(), static_cast<std::size_t>(before + 2));
}

TEST(Mediator, ShutdownFromInsideAListenerIsRefused) {
    // The listener refuses to stop until the second event is queued, so that the stop request its
    // refused call still makes comes behind that event whatever the threads' timing.
    class Stopper : public IListener {
    public:
        Stopper(Mediator*& mediator, std::shared_future<void> afterQueued)
            : m_mediator(mediator), m_afterQueued(std::move(afterQueued)) {}
        void nonBlockingNotify(const Event&) override {
            m_afterQueued.wait();
            try {
                m_mediator->shutdown();
            } catch (const std::system_error& e) {
                std::lock_guard<std::mutex> lock(mutex);
                code = e.code();
            }
        }
        std::mutex mutex;
        std::error_code code;

    private:
        Mediator*& m_mediator;
        std::shared_future<void> m_afterQueued;
    };
    Mediator* target = nullptr;
    std::promise<void> afterQueued;
    Stopper stopper(target, afterQueued.get_future().share());
    RecordingListener recorder;
    {
        Mediator mediator;
        target = &mediator;
        mediator.registerListener(stopper, "stop");
        mediator.registerListener(recorder, "after");
        mediator.addEvent(Event("stop", "", Severity::Normal, ContextId()));
        mediator.addEvent(Event("after", "", Severity::Normal, ContextId()));
        afterQueued.set_value();
    }  // the destructor joins the thread that ended at the stop request
    std::lock_guard<std::mutex> lock(stopper.mutex);
    EXPECT_EQ(stopper.code, std::errc::resource_deadlock_would_occur);
    // The refused call still queued its stop request, behind the event already waiting.
    EXPECT_EQ(recorder.count(), 1u);
}

TEST(Mediator, ThrowingListenerIsLoggedAndDispatchGoesOn) {
    struct Thrower : IListener {
        void nonBlockingNotify(const Event& event) override {
            ++calls;
            if (event.getMessage() == "std")
                throw std::runtime_error("boom");
            if (event.getMessage() == "family")
                HALVANE_THROW(HalvaneException, L"wide boom");
            throw 42;
        }
        std::atomic<int> calls{0};
    };
    struct Case {
        const char* message;
        const char* logged;
    };
    const Case cases[] = {{"std", "boom"}, {"family", "wide boom"}, {"other", "No details"}};

    PlyraTest::LogCapture log("Framework.Journaling.Mediator");
    Thrower thrower;
    RecordingListener after;
    Mediator mediator;
    mediator.registerListener(thrower, "work");
    mediator.registerPrefixListener(after, "wo");  // called after the exact listener
    for (const auto& c : cases)
        mediator.addEvent(Event("work", c.message, Severity::Normal, ContextId()));
    after.sync(mediator);

    EXPECT_EQ(thrower.calls.load(), 3);
    const auto events = after.events();
    ASSERT_EQ(events.size(), 3u);
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].message);
        EXPECT_EQ(events[i].getMessage(), cases[i].message);
        EXPECT_EQ(entries[i].level, "ERROR");
        EXPECT_NE(entries[i].message.find(cases[i].logged), std::string::npos) << entries[i].message;
        EXPECT_NE(entries[i].message.find("\"work\""), std::string::npos) << entries[i].message;
    }
}

TEST(Mediator, ListenerMayChangeRegistrationsAndPostDuringDelivery) {
    RecordingListener late;
    struct Recruiter : IListener {
        Mediator* mediator = nullptr;
        IListener* recruit = nullptr;
        std::atomic<int> calls{0};
        void nonBlockingNotify(const Event&) override {
            ++calls;
            mediator->registerListener(*recruit, "second");
            mediator->deregisterListener(*this);
            mediator->addEvent(Event("second", "from inside", Severity::Normal, ContextId()));
        }
    } recruiter;
    Mediator mediator;
    recruiter.mediator = &mediator;
    recruiter.recruit = &late;
    mediator.registerListener(recruiter, "first");
    mediator.addEvent(Event("first", "", Severity::Normal, ContextId()));
    mediator.addEvent(Event("first", "", Severity::Normal, ContextId()));
    late.sync(mediator);
    EXPECT_EQ(recruiter.calls.load(), 1);
    const auto events = late.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].getMessage(), "from inside");
}

TEST(Mediator, DeregisteredListenerIsNotCalledAgain) {
    RecordingListener target, syncer;
    Mediator mediator;
    mediator.registerListener(target, "flood");
    std::atomic<bool> stop{false};
    std::thread poster([&] {
        while (!stop)
            mediator.addEvent(Event("flood", "", Severity::Normal, ContextId()));
    });
    target.waitForCount(50);
    mediator.deregisterListener(target);
    const std::size_t seen = target.count();
    stop = true;
    poster.join();
    syncer.sync(mediator);
    EXPECT_EQ(target.count(), seen);
}

TEST(Mediator, GlobalMediatorIsOneForTheProcess) {
    Mediator* fromThread = nullptr;
    std::thread other([&] { fromThread = &getGlobalMediator(); });
    other.join();
    EXPECT_EQ(fromThread, &getGlobalMediator());
}

// A listener that takes a lock of its own while a thread that holds that lock registers:
// the delivery runs outside the registry lock, so neither waits for the other for ever.
TEST(Mediator, AListenerTakingALockARegisteringThreadHoldsDoesNotDeadlock) {
    std::mutex shared;
    struct Locking : IListener {
        std::mutex* lock = nullptr;
        std::atomic<int> calls{0};
        void nonBlockingNotify(const Event&) override {
            std::lock_guard<std::mutex> hold(*lock);
            ++calls;
        }
    } locking;
    locking.lock = &shared;
    RecordingListener other, syncer;
    Mediator mediator;
    mediator.registerListener(locking, "tick");
    std::thread registering([&] {
        for (int i = 0; i < 300; ++i) {
            std::lock_guard<std::mutex> hold(shared);
            mediator.addEvent(Event("tick", "", Severity::Normal, ContextId()));
            mediator.registerListener(other, "other." + std::to_string(i % 7));
            mediator.deregisterListener(other);
        }
    });
    registering.join();
    syncer.sync(mediator);
    EXPECT_EQ(locking.calls.load(), 300);
}

// Four threads register, post to and deregister listeners of their own while the dispatch
// thread delivers: a listener is never called once its deregistration has returned, and
// every event posted while it was registered reaches it.
TEST(Mediator, ListenersComingAndGoingDuringDeliveryAreNeverCalledAfterDeregistration) {
    struct Watched : IListener {
        std::atomic<bool> gone{false};
        std::atomic<int> lateCalls{0};
        std::atomic<int> calls{0};
        void nonBlockingNotify(const Event&) override {
            if (gone.load())
                ++lateCalls;
            std::this_thread::yield();  // widen the window in which a deregistration may come
            if (gone.load())
                ++lateCalls;
            ++calls;
        }
    };
    constexpr int kThreads = 4;
    constexpr int kRounds = 100;
    Mediator mediator;
    RecordingListener background;
    mediator.registerListener(background, "shared");  // deliveries of other events in between
    std::vector<std::unique_ptr<Watched>> listeners;
    for (int t = 0; t < kThreads; ++t)
        listeners.push_back(std::make_unique<Watched>());
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            Watched& mine = *listeners[static_cast<std::size_t>(t)];
            const std::string descriptor = "own." + std::to_string(t);
            RecordingListener syncer;
            for (int round = 0; round < kRounds; ++round) {
                mine.gone = false;
                mediator.registerListener(mine, descriptor);
                mediator.registerPrefixListener(mine, "shared");
                const int before = mine.calls.load();
                mediator.addEvent(Event(descriptor, "", Severity::Normal, ContextId()));
                mediator.addEvent(Event("shared", "", Severity::Normal, ContextId()));
                if (round % 10 == 0) {
                    syncer.sync(mediator);  // both events reached it before it goes
                    EXPECT_GE(mine.calls.load() - before, 2);
                }
                mediator.deregisterListener(mine);
                mine.gone = true;
            }
            mediator.deregisterListener(syncer);
        });
    for (std::thread& thread : threads)
        thread.join();
    background.sync(mediator);
    for (const auto& listener : listeners) {
        EXPECT_EQ(listener->lateCalls.load(), 0);
        EXPECT_GE(listener->calls.load(), 2 * (kRounds / 10));
    }
    EXPECT_EQ(background.count(), std::size_t(kThreads * kRounds));
}
