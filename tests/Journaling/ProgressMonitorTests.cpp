#include "JournalTestAccess.h"
#include "RecordingListener.h"

#include "journaling/Context.h"
#include "journaling/Mediator.h"
#include "journaling/ProgressMonitor.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <utility>

using namespace Halvane::Journaling;
using JournalingTest::RecordingListener;
using A = JournalTestAccess;

namespace {

using Counts = std::vector<std::pair<int, int>>;  // (finished, expected) per progress event

/// A progress monitor and a recorder, both watching every context of the global mediator.
class Progress : public ::testing::Test {
protected:
    void SetUp() override {
        getGlobalMediator().registerPrefixListener(monitor, "context.");
        getGlobalMediator().registerPrefixListener(recorder, "context.");
    }
    void TearDown() override {
        getGlobalMediator().deregisterListener(monitor);
        getGlobalMediator().deregisterListener(recorder);
    }

    void sync() { recorder.sync(getGlobalMediator()); }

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

    std::vector<Event> warnings() {
        sync();
        return recorder.eventsWhere([](const Event& e) { return e.getSeverity() == Severity::Note; });
    }

    ProgressMonitor monitor;
    RecordingListener recorder;
};

} // namespace

TEST_F(Progress, CountsAnnouncedChildrenAsTheyComplete) {
    ContextId outerId, firstChild;
    {
        Context outer("Blend All");
        outerId = outer.getId();
        outer.addChildren(2);
        {
            Context child("Blend One");
            firstChild = child.getId();
            sync();
            EXPECT_EQ(monitor.getParentId(firstChild), outerId);
            EXPECT_TRUE(monitor.isActiveContext(firstChild));
        }
        {
            Context child("Blend Two");
        }
        sync();
        EXPECT_EQ(monitor.getExpectedCount(outerId), 2);
        EXPECT_EQ(monitor.getFinishedCount(outerId), 2);
        EXPECT_TRUE(monitor.isStartedChildOfParent(firstChild, outerId));  // ended, still started
        EXPECT_FALSE(monitor.isStartedChildOfParent(outerId, firstChild));
        EXPECT_FALSE(monitor.isActiveContext(firstChild));
        EXPECT_EQ(monitor.getParentId(firstChild), ContextId());
    }
    EXPECT_EQ(progressOf(outerId), (Counts{{0, 2}, {1, 2}, {2, 2}}));
    EXPECT_TRUE(warnings().empty());
    EXPECT_FALSE(monitor.isActiveContext(outerId));
    EXPECT_EQ(monitor.getExpectedCount(outerId), 0);
    EXPECT_EQ(monitor.getFinishedCount(outerId), 0);

    const auto progress = recorder.eventsWhere([](const Event& e) { return e.getMessage() == "progress"; });
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front().getDescriptor(), "context.Blend All");
}

TEST_F(Progress, WarnsWhenFewerChildrenCompletedThanAnnounced) {
    ContextId outerId;
    {
        Context outer("Blend All");
        outerId = outer.getId();
        outer.addChildren(2);
        outer.addChildren(1);  // announcements add up
        Context("One");
        Context("Two");
    }
    EXPECT_EQ(progressOf(outerId), (Counts{{0, 2}, {0, 3}, {1, 3}, {2, 3}}));
    const auto warned = warnings();
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0].getDescriptor(), "context.Blend All");
    EXPECT_EQ(warned[0].getMessage(), "Context anticipated 3 children, but had 2.");
    EXPECT_EQ(warned[0].getSeverity(), Severity(-1));
    EXPECT_EQ(warned[0].getContextId(), ContextId());  // posted on the dispatch thread, which has no context
}

TEST_F(Progress, OnlyCompletedChildrenCount) {
    struct Case { const char* name; void (*end)(Context&); };
    const Case cases[] = {
        {"canceled", [](Context& c) { c.canceled(); }},
        {"failed", [](Context& c) { c.failed(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ContextId outerId;
        const std::size_t warningsBefore = warnings().size();
        {
            Context outer("Outer");
            outerId = outer.getId();
            outer.addChildren(2);
            {
                Context child("Dropped");
                c.end(child);
            }
            try {
                Context child("Thrown");
                throw std::runtime_error("abandoned");
            } catch (const std::runtime_error&) {
            }
            Context("Done");
        }
        EXPECT_EQ(progressOf(outerId), (Counts{{0, 2}, {1, 2}}));
        const auto warned = warnings();
        ASSERT_EQ(warned.size(), warningsBefore + 1);
        EXPECT_EQ(warned.back().getMessage(), "Context anticipated 2 children, but had 1.");
    }
}

TEST_F(Progress, ContextThatDidNotCompleteGetsNoWarning) {
    {
        Context outer("Given Up");
        outer.addChildren(3);
        outer.canceled();
    }
    {
        Context outer("Broken");
        outer.addChildren(3);
        outer.failed();
    }
    EXPECT_TRUE(warnings().empty());
}

TEST_F(Progress, ChildEndingAfterItsParentIsNotCounted) {
    auto outer = std::make_unique<Context>("Outer");
    const ContextId outerId = outer->getId();
    outer->addChildren(1);
    auto child = std::make_unique<Context>("Late");
    outer.reset();
    child.reset();
    EXPECT_EQ(progressOf(outerId), (Counts{{0, 1}}));
    const auto warned = warnings();
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0].getMessage(), "Context anticipated 1 children, but had 0.");
}

TEST_F(Progress, MoreChildrenThanAnnouncedStopProgressAndWarn) {
    ContextId outerId;
    {
        Context outer("Outer");
        outerId = outer.getId();
        outer.addChild();
        for (int k = 0; k < 3; ++k)
            Context("Step");
    }
    EXPECT_EQ(progressOf(outerId), (Counts{{0, 1}, {1, 1}}));
    const auto warned = warnings();
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0].getMessage(), "Context anticipated 1 children, but had 3.");
}

TEST_F(Progress, ContextThatAnnouncedNothingNeverWarns) {
    ContextId outerId;
    {
        Context outer("Outer");
        outerId = outer.getId();
        Context("One");
        Context("Two");
    }
    EXPECT_TRUE(progressOf(outerId).empty());
    EXPECT_TRUE(warnings().empty());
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
    getGlobalMediator().registerPrefixListener(recorder, "context.");
    ContextId earlyId;
    {
        Context early("Early");
        earlyId = early.getId();
        recorder.sync(getGlobalMediator());
        getGlobalMediator().registerPrefixListener(monitor, "context.");
        early.addChildren(2);
        Context("Child");
        recorder.sync(getGlobalMediator());
        EXPECT_FALSE(monitor.isActiveContext(earlyId));
    }
    recorder.sync(getGlobalMediator());
    getGlobalMediator().deregisterListener(monitor);
    getGlobalMediator().deregisterListener(recorder);
    const auto posted = recorder.eventsWhere([](const Event& e) {
        return e.getMessage() == "progress" || e.getSeverity() == Severity::Note;
    });
    EXPECT_TRUE(posted.empty());
}

TEST(ProgressMonitor, CopyKeepsItsOwnTable) {
    RecordingListener recorder;
    ProgressMonitor monitor;
    getGlobalMediator().registerPrefixListener(monitor, "context.");
    ContextId id;
    std::unique_ptr<ProgressMonitor> copy;
    {
        Context context("Copied");
        id = context.getId();
        context.addChildren(4);
        recorder.sync(getGlobalMediator());
        copy = std::make_unique<ProgressMonitor>(monitor);
    }
    recorder.sync(getGlobalMediator());
    getGlobalMediator().deregisterListener(monitor);
    EXPECT_FALSE(monitor.isActiveContext(id));
    EXPECT_TRUE(copy->isActiveContext(id));
    EXPECT_EQ(copy->getExpectedCount(id), 4);

    ProgressMonitor assigned;
    assigned = *copy;
    EXPECT_EQ(assigned.getExpectedCount(id), 4);
}
