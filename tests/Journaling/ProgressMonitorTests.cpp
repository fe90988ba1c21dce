/*
 * Runs real contexts through the global mediator and checks what a progress monitor posts and
 * remembers about them. Contexts and their announcements become events, which the mediator
 * delivers on its dispatch thread to the monitor and to a recorder. The monitor answers with
 * events of its own: "progress", carrying finished and expected counts, and a Note when a context
 * that announced children completes with a different number. Delivery runs on another thread, so a
 * test must sync the recorder before it reads the monitor's queries or the recorded events.
 */
#include "JournalTestAccess.h"
#include "RecordingListener.h"

#include "journaling/Context.h"
#include "journaling/Mediator.h"
#include "journaling/ProgressMonitor.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

using namespace Halvane::Journaling;
using JournalingTest::GlobalRegistration;
using JournalingTest::RecordingListener;
using A = JournalTestAccess;

namespace {

using Counts = std::vector<std::pair<int, int>>;  // (finished, expected) per progress event

/// A progress monitor and a recorder, both watching every context of the global mediator.
class Progress : public ::testing::Test {
protected:
    void sync() { recorder.sync(getGlobalMediator()); }

    // Keeps the order of delivery, so comparing the result with a list checks the sequence of
    // counts as well as their values. An identifier without progress events gives an empty list.
    Counts progressOf(ContextId id) {
        sync();
        Counts counts;
        for (const auto& e : recorder.events()) {
            if (e.getMessage() != "progress" || e.getContextId() != id)
                continue;
            EXPECT_EQ(e.getSeverity(), Severity::Normal);
            counts.emplace_back(A::firstNumber(e), A::secondNumber(e));
        }
        return counts;
    }

    // Selects by severity alone, because a warning carries no context identifier to filter on. The
    // result covers everything recorded since the fixture was built.
    std::vector<Event> warnings() {
        sync();
        return recorder.eventsWhere([](const Event& e) { return e.getSeverity() == Severity::Note; });
    }

    // The listeners are declared before their registrations, so they are destroyed after them. In
    // the other order the mediator could still deliver to a listener that is gone.
    ProgressMonitor monitor;
    RecordingListener recorder;
    GlobalRegistration watching{monitor, "context."};
    GlobalRegistration recording{recorder, "context."};
};

}  // namespace

TEST_F(Progress, CountsAnnouncedChildrenAsTheyComplete) {
    ContextId outerId, firstChild;
    {
        Context outer("Blend All");
        outerId = outer.getId();
        outer.addChildren(2);
        {
            Context child("Blend One");
            firstChild = child.getId();
            // The begin event of the child has to reach the monitor before the queries below can
            // find it.
            sync();
            EXPECT_EQ(monitor.getParentId(firstChild), outerId);
            EXPECT_TRUE(monitor.isActiveContext(firstChild));
        }
        { Context child("Blend Two"); }
        sync();
        EXPECT_EQ(monitor.getExpectedCount(outerId), 2);
        EXPECT_EQ(monitor.getFinishedCount(outerId), 2);
        EXPECT_TRUE(monitor.isStartedChildOfParent(firstChild, outerId));  // ended, still started
        EXPECT_FALSE(monitor.isStartedChildOfParent(outerId, firstChild));
        EXPECT_FALSE(monitor.isActiveContext(firstChild));
        // The parent link is dropped when the child ends, and a default identifier is the answer
        // for a context that is not active.
        EXPECT_EQ(monitor.getParentId(firstChild), ContextId());
    }
    // The announcement alone gives {0, 2}, then the end of each child adds one: {1, 2} and {2, 2}.
    // The counts meet, so no warning follows.
    EXPECT_EQ(progressOf(outerId), (Counts{{0, 2}, {1, 2}, {2, 2}}));
    EXPECT_TRUE(warnings().empty());
    EXPECT_FALSE(monitor.isActiveContext(outerId));
    // Ending a context removes its entry, and the counts of an unknown context read as 0.
    EXPECT_EQ(monitor.getExpectedCount(outerId), 0);
    EXPECT_EQ(monitor.getFinishedCount(outerId), 0);

    const auto progress = recorder.eventsWhere([](const Event& e) { return e.getMessage() == "progress"; });
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front().getDescriptor(), "context.Blend All");
}

TEST_F(Progress, ProgressAndWarningsOfAContextNamedOuter) {
    struct Scenario {
        const char* name;
        ContextId (*run)();  // answers the identifier of "Outer"
        Counts progress;
        std::vector<std::string> warnings;
    };
    const Scenario scenarios[] = {
        {"fewer children than announced",
         [] {
             Context outer("Outer");
             outer.addChildren(2);
             outer.addChildren(1);  // announcements add up
             // The unnamed temporary begins and ends within this statement, which makes it a
             // completed child of "Outer".
             Context("One");
             Context("Two");
             // The identifier is taken before the destructor of outer runs, so the end event and
             // the warning come after it.
             return outer.getId();
         },
         {{0, 2}, {0, 3}, {1, 3}, {2, 3}},
         {"Context anticipated 3 children, but had 2."}},
        {"only completed children count",
         [] {
             Context outer("Outer");
             outer.addChildren(2);
             // Four children begin here, but the canceled, the failed and the thrown one add no
             // progress step. Only "Done" does, hence {1, 2}.
             Context("Canceled").canceled();
             Context("Failed").failed();
             try {
                 Context thrown("Thrown");
                 throw std::runtime_error("abandoned");
             } catch (const std::runtime_error&) {
             }
             Context("Done");
             return outer.getId();
         },
         {{0, 2}, {1, 2}},
         {"Context anticipated 2 children, but had 1."}},
        {"child ending after its parent is not counted",
         [] {
             auto outer = std::make_unique<Context>("Outer");
             const ContextId id = outer->getId();
             outer->addChildren(1);
             // This child begins while "Outer" is current, so it belongs to it. "Outer" then ends
             // first and is warned about with 0 children, and the later end of the child posts no
             // progress.
             auto child = std::make_unique<Context>("Late");
             outer.reset();
             child.reset();
             return id;
         },
         {{0, 1}},
         {"Context anticipated 1 children, but had 0."}},
        {"more children than announced",
         [] {
             Context outer("Outer");
             outer.addChild();
             // The first step gives {1, 1}. The two beyond the announced count post no progress,
             // yet the warning counts all 3.
             for (int k = 0; k < 3; ++k)
                 Context("Step");
             return outer.getId();
         },
         {{0, 1}, {1, 1}},
         {"Context anticipated 1 children, but had 3."}},
        {"nothing announced",
         [] {
             Context outer("Outer");
             Context("One");
             Context("Two");
             return outer.getId();
         },
         {},
         {}},
        {"canceled context is not warned about",
         [] {
             Context outer("Outer");
             outer.addChildren(3);
             // The announcement has already posted {0, 3}. Canceling suppresses the warning, not
             // that event.
             outer.canceled();
             return outer.getId();
         },
         {{0, 3}},
         {}},
        {"failed context is not warned about",
         [] {
             Context outer("Outer");
             outer.addChildren(3);
             outer.failed();
             return outer.getId();
         },
         {{0, 3}},
         {}},
    };
    for (const auto& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        // The recorder is shared by the scenarios, so the warnings of earlier ones are counted
        // here and cut off below.
        const std::size_t warningsBefore = warnings().size();
        const ContextId outerId = scenario.run();
        EXPECT_EQ(progressOf(outerId), scenario.progress);
        auto warned = warnings();
        warned.erase(warned.begin(), warned.begin() + static_cast<std::ptrdiff_t>(warningsBefore));
        std::vector<std::string> messages;
        for (const auto& w : warned) {
            EXPECT_EQ(w.getDescriptor(), "context.Outer");
            EXPECT_EQ(w.getSeverity(), Severity(-1));
            EXPECT_EQ(w.getContextId(), ContextId());  // posted on the dispatch thread, which has no context
            messages.push_back(w.getMessage());
        }
        EXPECT_EQ(messages, scenario.warnings);
    }
}

TEST_F(Progress, AnnouncementGoesToTheCurrentContextOfThePostingThread) {
    ContextId outerId, innerId;
    {
        Context outer("Outer");
        outerId = outer.getId();
        Context inner("Inner");
        innerId = inner.getId();
        outer.addChildren(2);  // the add event carries the inner context, which is current
    }
    EXPECT_TRUE(progressOf(outerId).empty());
    EXPECT_EQ(progressOf(innerId), (Counts{{0, 2}}));
}

TEST(ProgressMonitor, IgnoresContextsThatBeganBeforeIt) {
    RecordingListener recorder;
    ProgressMonitor monitor;
    GlobalRegistration recording(recorder, "context.");
    {
        Context early("Early");
        // Declared after the context, so the registration also ends before it, and the monitor
        // sees neither its begin nor its end.
        std::optional<GlobalRegistration> watching;
        watching.emplace(monitor, "context.");  // after the begin event was delivered
        early.addChildren(2);
        Context("Child");
        recorder.sync(getGlobalMediator());
        EXPECT_FALSE(monitor.isActiveContext(early.getId()));
    }
    recorder.sync(getGlobalMediator());
    const auto posted = recorder.eventsWhere(
        [](const Event& e) { return e.getMessage() == "progress" || e.getSeverity() == Severity::Note; });
    EXPECT_TRUE(posted.empty());
}

TEST(ProgressMonitor, CopyKeepsItsOwnTable) {
    RecordingListener recorder;
    ProgressMonitor monitor;
    GlobalRegistration recording(recorder, "context.");
    ContextId id;
    std::unique_ptr<ProgressMonitor> copy;
    {
        GlobalRegistration watching(monitor, "context.");
        {
            Context context("Copied");
            id = context.getId();
            context.addChildren(4);
            recorder.sync(getGlobalMediator());
            // Copied while the context is active and its events are delivered. The copy is not
            // registered, so the end event changes only the original.
            copy = std::make_unique<ProgressMonitor>(monitor);
        }
        recorder.sync(getGlobalMediator());
    }
    EXPECT_FALSE(monitor.isActiveContext(id));
    EXPECT_TRUE(copy->isActiveContext(id));
    EXPECT_EQ(copy->getExpectedCount(id), 4);

    ProgressMonitor assigned;
    assigned = *copy;
    EXPECT_EQ(assigned.getExpectedCount(id), 4);
}
