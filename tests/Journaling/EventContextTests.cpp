#include "JournalTestAccess.h"
#include "RecordingListener.h"

#include "journaling/Context.h"
#include "journaling/ContextStacks.h"
#include "journaling/Mediator.h"
#include "journaling/ReservedIds.h"

#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <stdexcept>
#include <thread>

using namespace Halvane::Journaling;
using JournalingTest::GlobalRegistration;
using JournalingTest::RecordingListener;
using A = JournalTestAccess;

namespace {

// The first context of the process, made before any test runs, whatever tests are
// selected and in whatever order.
const std::uint32_t firstContextId = [] {
    Context first("First");
    return first.getId().value();
}();

/// Records every context event of the global mediator and the free-standing events
/// posted under the descriptor "free" while the test runs.
class ContextEvents : public ::testing::Test {
protected:
    std::vector<Event> synced() {
        recorder.sync(getGlobalMediator());
        return recorder.events();
    }
    std::vector<Event> synced(const std::string& descriptor) {
        recorder.sync(getGlobalMediator());
        return recorder.eventsWhere([&](const Event& e) { return e.getDescriptor() == descriptor; });
    }

    RecordingListener recorder;
    GlobalRegistration registration{recorder, "context.", {"free"}};
};

struct Row {
    std::string descriptor, message;
    Severity severity;
    std::uint32_t contextId;
    std::string firstText, secondText;
    std::int32_t firstNumber, secondNumber;
};

void expectRows(const std::vector<Event>& events, const std::vector<Row>& rows) {
    ASSERT_EQ(events.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("event " + std::to_string(i) + ": " + rows[i].descriptor + " " + rows[i].message);
        const Event& e = events[i];
        EXPECT_EQ(e.getDescriptor(), rows[i].descriptor);
        EXPECT_EQ(e.getMessage(), rows[i].message);
        EXPECT_EQ(e.getSeverity(), rows[i].severity);
        EXPECT_EQ(e.getContextId().value(), rows[i].contextId);
        EXPECT_EQ(A::firstText(e), rows[i].firstText);
        EXPECT_EQ(A::secondText(e), rows[i].secondText);
        EXPECT_EQ(A::firstNumber(e), rows[i].firstNumber);
        EXPECT_EQ(A::secondNumber(e), rows[i].secondNumber);
    }
}

}  // namespace

TEST(ContextIds, FirstContextOfTheProcessIsOne) {
    EXPECT_EQ(firstContextId, 1u);
}

TEST_F(ContextEvents, EveryPostingOperationFillsTheFieldsOfItsEvent) {
    ASSERT_EQ(Context::getCurrentContextId(), ContextId());
    std::uint32_t o = 0, i = 0;
    {
        Context outer("pre", "Outer", ExpectationsKey("key"));
        o = outer.getId().value();
        EXPECT_EQ(outer.getParentId(), ContextId());
        outer.addChildren(3);
        outer.settingExpectations(ExpectationsKey("slots"), 4);
        outer.yo("hello", Severity::Note);
        yo("free", "inside", Severity::Note);
        {
            Context inner("Inner");
            i = inner.getId().value();
            EXPECT_EQ(inner.getParentId().value(), o);
            inner.addChild();
            inner.addChildren(0);
        }
    }
    yo("free", "outside", Severity::Note);

    EXPECT_EQ(i, o + 1);
    const auto n = static_cast<std::int32_t>(o), m = static_cast<std::int32_t>(i);
    const auto N = Severity::Normal, W = Severity::Note;
    const auto events = synced();
    expectRows(events, {
                           {"context.pre.Outer", "begin", N, 0, "context.pre.", "key", n, 0},
                           {"context.pre.Outer", "add", N, o, "", "", 3, 0},
                           {"context.__expectations", "expect", N, o, "slots", "", 4, 0},
                           {"context.pre.Outer", "hello", W, o, "", "", 0, 0},
                           {"free", "inside", W, o, "", "", 0, 0},
                           {"context.Inner", "begin", N, o, "context.", "", m, n},
                           {"context.Inner", "add", N, i, "", "", 1, 0},
                           {"context.Inner", "add", N, i, "", "", 0, 0},
                           {"context.Inner", "end", N, o, "", "", m, 0},
                           {"context.pre.Outer", "end", N, 0, "", "", n, 0},
                           {"free", "outside", W, 0, "", "", 0, 0},
                       });
    if (events.size() != 11)
        return;

    const auto begin = Context::extractBeginInfo(events[5]);
    EXPECT_EQ(begin.id.value(), i);
    EXPECT_EQ(begin.parentId.value(), o);
    const auto add = Context::extractAddInfo(events[1]);
    EXPECT_EQ(add.contextId.value(), o);
    EXPECT_EQ(add.children, 3);
    EXPECT_EQ(add.text, "");
    const auto end = Context::extractEndInfo(events[8]);
    EXPECT_EQ(end.id.value(), i);
    EXPECT_EQ(end.enclosingId.value(), o);
    EXPECT_EQ(end.outcome, Context::Completed);
}

TEST_F(ContextEvents, FullNameHasOneDotBetweenPrefixAndName) {
    struct Case {
        std::string prefix, fullName, head;
    };
    const Case cases[] = {
        {"", "context.Calculate Blends", "context."},
        {"Blend", "context.Blend.Calculate Blends", "context.Blend."},
        {"Blend.", "context.Blend.Calculate Blends", "context.Blend."},
        {"a.b", "context.a.b.Calculate Blends", "context.a.b."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("prefix \"" + c.prefix + "\"");
        recorder.sync(getGlobalMediator());
        const std::size_t before = recorder.count();
        {
            Context context(c.prefix, "Calculate Blends");
            EXPECT_EQ(context.getName(), c.fullName);
        }
        auto events = synced();
        ASSERT_EQ(events.size(), before + 2);
        EXPECT_EQ(events[before].getDescriptor(), c.fullName);
        EXPECT_EQ(A::firstText(events[before]), c.head);
        EXPECT_EQ(events[before + 1].getDescriptor(), c.fullName);
    }
}

TEST_F(ContextEvents, NestedContextIsCurrentUntilItEnds) {
    Context outer("Send");
    {
        Context blends("Calculate Blends");
        EXPECT_EQ(blends.getName(), "context.Calculate Blends");
        EXPECT_EQ(blends.getParentId(), outer.getId());
        EXPECT_EQ(Context::getCurrentContextId(), blends.getId());
    }
    EXPECT_EQ(Context::getCurrentContextId(), outer.getId());
    const auto events = synced("context.Calculate Blends");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].getContextId(), outer.getId());
    EXPECT_EQ(Context::extractBeginInfo(events[0]).parentId, outer.getId());
}

TEST_F(ContextEvents, OutcomeOfTheEndEvent) {
    struct Case {
        const char* name;
        bool fail, cancel, throws;
        std::int32_t outcome;
    };
    const Case cases[] = {
        {"Plain", false, false, false, Context::Completed},
        {"Failed", true, false, false, Context::Failed},
        {"Canceled", false, true, false, Context::Canceled},
        {"CanceledAndFailed", true, true, false, Context::Canceled},
        {"LeftByException", false, false, true, Context::Failed},
        {"CanceledThenThrown", false, true, true, Context::Canceled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Context context(c.name);
            if (c.fail)
                context.failed();
            if (c.cancel)
                context.canceled();
            if (c.throws)
                throw std::runtime_error("leaving");
        } catch (const std::runtime_error&) {
        }
        const auto events = synced(std::string("context.") + c.name);
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[1].getMessage(), "end");
        EXPECT_EQ(A::secondNumber(events[1]), c.outcome);
        EXPECT_EQ(Context::extractEndInfo(events[1]).outcome, c.outcome);
    }
}

TEST_F(ContextEvents, ContextMadeDuringUnwindingCompletesNormally) {
    // An exception already in flight when the context begins does not make it fail.
    struct Guard {
        ~Guard() { Context inDestructor("DuringUnwinding"); }
    };
    try {
        Guard guard;
        throw std::runtime_error("unwinding");
    } catch (const std::runtime_error&) {
    }
    const auto events = synced("context.DuringUnwinding");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(Context::extractEndInfo(events[1]).outcome, Context::Completed);
}

TEST_F(ContextEvents, OuterEndingFirstLeavesInnerCurrent) {
    auto outer = std::make_unique<Context>("Outer");
    auto inner = std::make_unique<Context>("Inner");
    const ContextId innerId = inner->getId();
    outer.reset();
    EXPECT_EQ(Context::getCurrentContextId(), innerId);
    inner.reset();
    EXPECT_EQ(Context::getCurrentContextId(), ContextId());

    const auto events = synced("context.Outer");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].getContextId(), innerId);  // current on the thread after the removal
}

TEST_F(ContextEvents, ExplicitParentIsKeptApartFromTheCurrentContext) {
    Context current("Current");
    auto context = A::makeContext(std::string("pre"), std::string("Adopted"), ContextId(12345));
    EXPECT_EQ(context->getParentId(), ContextId(12345));
    EXPECT_EQ(Context::getCurrentContextId(), context->getId());
    context.reset();
    const auto events = synced("context.pre.Adopted");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].getContextId(), current.getId());
    EXPECT_EQ(Context::extractBeginInfo(events[0]).parentId, ContextId(12345));
}

TEST(ContextDecoding, EndOutcomeOtherThanFailedOrCanceledIsCompleted) {
    const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 0}, {1, 1}, {2, 2}, {7, 0}, {-1, 0}, {3, 0}};
    for (const auto& [stored, decoded] : cases) {
        SCOPED_TRACE(stored);
        Event e("context.X", "end", Severity::Normal, ContextId(9));
        A::setNumbers(e, 5, stored);
        const auto info = Context::extractEndInfo(e);
        EXPECT_EQ(info.id, ContextId(5));
        EXPECT_EQ(info.enclosingId, ContextId(9));
        EXPECT_EQ(info.outcome, decoded);
    }
}

TEST(Events, ConstructorsTakeTheCurrentContextAndStampTheTime) {
    const TimeStamp before = Event::now();
    const std::time_t wallBefore = std::time(nullptr);
    const Event empty;
    EXPECT_EQ(empty.getDescriptor(), "");
    EXPECT_EQ(empty.getMessage(), "");
    EXPECT_EQ(empty.getSeverity(), Severity::Normal);
    EXPECT_EQ(empty.getContextId(), ContextId());

    Context context("Stamping");
    const Event two("d", Severity::Note);
    const Event three("d", "m", Severity::Note);
    const Event four("d", "m", Severity::Note, ContextId(77));
    EXPECT_EQ(two.getContextId(), context.getId());
    EXPECT_EQ(two.getMessage(), "");
    EXPECT_EQ(three.getContextId(), context.getId());
    EXPECT_EQ(three.getMessage(), "m");
    EXPECT_EQ(four.getContextId(), ContextId(77));
    for (const Event* e : {&empty, &two, &three, &four}) {
        EXPECT_EQ(A::firstText(*e), "");
        EXPECT_EQ(A::secondText(*e), "");
        EXPECT_EQ(A::firstNumber(*e), 0);
        EXPECT_EQ(A::secondNumber(*e), 0);
    }

    const TimeStamp after = Event::now();
    EXPECT_LE(before, empty.getTimeStamp());
    EXPECT_LE(empty.getTimeStamp(), four.getTimeStamp());
    EXPECT_LE(four.getTimeStamp(), after);
    // 100-nanosecond ticks since 1970: agrees with the C library's seconds.
    const long long seconds = empty.getTimeStamp() / 10000000;
    EXPECT_GE(seconds, static_cast<long long>(wallBefore) - 1);
    EXPECT_LE(seconds, static_cast<long long>(std::time(nullptr)) + 1);
}

TEST(ContextStacks, ThreadEntryGoesWhenItsLastContextEnds) {
    ContextStacks& stacks = ContextStacks::instance();
    const std::size_t baseline = stacks.threadCount();
    for (int round = 0; round < 3; ++round) {
        std::thread worker([&] {
            Context context("ShortLived");
            EXPECT_EQ(stacks.threadCount(), baseline + 1);
            { Context nested("Nested"); }
            EXPECT_EQ(stacks.threadCount(), baseline + 1);
        });
        worker.join();
        EXPECT_EQ(stacks.threadCount(), baseline);
    }
}

TEST(ContextStacks, BridgeNestsAWorkersContextsUnderAnotherThreadsContext) {
    ContextStacks& stacks = ContextStacks::instance();
    const std::size_t baseline = stacks.threadCount();
    Context job("Job");
    ContextId childParent, afterBridge(999);
    std::thread worker([&] {
        {
            ContextBridge bridge(job);
            EXPECT_EQ(Context::getCurrentContextId(), job.getId());
            Context child("Child");
            childParent = child.getParentId();
        }
        afterBridge = Context::getCurrentContextId();
        EXPECT_EQ(stacks.threadCount(), baseline + 1);  // only the test thread's entry is left
    });
    worker.join();
    EXPECT_EQ(childParent, job.getId());
    EXPECT_EQ(afterBridge, ContextId());
    EXPECT_EQ(Context::getCurrentContextId(), job.getId());
}

TEST(ContextStacks, ContextEndingOnAnotherThreadLeavesItsOwnThread) {
    ContextStacks& stacks = ContextStacks::instance();
    const std::size_t baseline = stacks.threadCount();
    auto context = std::make_unique<Context>("Handed Over");
    ASSERT_EQ(stacks.threadCount(), baseline + 1);
    std::thread worker([&] { context.reset(); });
    worker.join();
    EXPECT_EQ(Context::getCurrentContextId(), ContextId());
    EXPECT_EQ(stacks.threadCount(), baseline);
}

TEST(ContextIds, UniqueAcrossThreads) {
    constexpr int threads = 4, perThread = 200;
    std::vector<std::vector<std::uint32_t>> ids(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&ids, t] {
            for (int k = 0; k < perThread; ++k) {
                Context outer("Worker");
                Context inner("Step");
                EXPECT_EQ(inner.getParentId(), outer.getId());
                ids[t].push_back(outer.getId().value());
                ids[t].push_back(inner.getId().value());
            }
        });
    for (auto& w : workers)
        w.join();
    std::set<std::uint32_t> all;
    for (const auto& list : ids)
        all.insert(list.begin(), list.end());
    EXPECT_EQ(all.size(), static_cast<std::size_t>(threads * perThread * 2));
    EXPECT_EQ(all.count(0), 0u);
}

TEST(ReservedIds, BlockHandsOutItsIdentifiersThenRefuses) {
    ReservedIds first = A::reserve(3);
    ReservedIds second = A::reserve(1);
    const auto [next, end] = first.range();
    EXPECT_EQ(end, next + 3);
    EXPECT_EQ(second.range().first, end);  // consecutive reservations
    EXPECT_EQ(first.count(), 3u);
    for (std::uint32_t k = 0; k < 3; ++k)
        EXPECT_EQ(first.takeNext().value(), next + k);
    EXPECT_EQ(first.count(), 0u);
    try {
        first.takeNext();
        FAIL() << "a used-up block handed out an identifier";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "exceeded expectations, but not in a good way");
    }
    EXPECT_EQ(first.count(), 0u);
}

TEST(ReservedIds, MovingTakesTheRestAndEmptiesTheSource) {
    ReservedIds source = A::block(10, 4);
    EXPECT_EQ(source.takeNext(), ContextId(10));
    ReservedIds target(std::move(source));
    EXPECT_EQ(target.range(), std::make_pair(11u, 14u));
    EXPECT_EQ(source.count(), 0u);
    EXPECT_THROW(source.takeNext(), std::logic_error);

    ReservedIds assigned = A::block(100, 1);
    assigned = std::move(target);
    EXPECT_EQ(assigned.range(), std::make_pair(11u, 14u));
    EXPECT_EQ(target.count(), 0u);
    EXPECT_EQ(ReservedIds().count(), 0u);
}

TEST(HackWString, CopiesTextsInlineOrOnTheHeap) {
    struct Case {
        std::wstring text;
        bool inlineStored;
    };
    const Case cases[] = {
        {L"", true},
        {L"abc", true},
        {L"1234567", true},
        {L"12345678", false},
        {std::wstring(100, L'x'), false},
        {L"\U0001F600 wide text", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        const auto copy = Context::handleWString(c.text);
        EXPECT_EQ(copy.toWString(), c.text);
        EXPECT_EQ(copy.length(), c.text.size());
        EXPECT_EQ(copy.isInline(), c.inlineStored);
        EXPECT_EQ(copy.capacity(), c.inlineStored ? 7u : c.text.size());
        EXPECT_EQ(copy.data()[copy.length()], L'\0');

        auto second = copy;
        EXPECT_EQ(second.toWString(), c.text);
        EXPECT_NE(second.data(), copy.data());
        Context::HackWString assigned(L"something else entirely");
        assigned = copy;
        EXPECT_EQ(assigned.toWString(), c.text);
        EXPECT_EQ(assigned.isInline(), c.inlineStored);

        Context::HackWString moved(std::move(second));
        EXPECT_EQ(moved.toWString(), c.text);
        EXPECT_EQ(second.toWString(), L"");
        EXPECT_EQ(second.length(), 0u);
        Context::HackWString moveAssigned;
        moveAssigned = std::move(moved);
        EXPECT_EQ(moveAssigned.toWString(), c.text);
        EXPECT_EQ(moved.toWString(), L"");
    }
}
