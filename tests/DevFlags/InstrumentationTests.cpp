/*
 * Checks the lines and times that an Instrumentation scope reports from its construction to its
 * destruction. Lines collects what a scope sends, and StoppedClock replaces the clock so that
 * times are exact. The clock, the process-wide handler and the nesting depth outlive a single
 * scope, so the tests put back what they set. Scopes sit in inner blocks because the closing lines
 * are sent by the destructor and can be compared only afterwards.
 */
#include "devflags/Instrumentation.h"

#include "StoppedClock.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using DevFlagsTest::StoppedClock;

namespace {

struct Lines {
    std::vector<std::string> lines;
    // The handler holds a pointer to this object, so the object must stay in place and outlive the
    // scopes that use the handler.
    Instrumentation::MessageHandler handler() {
        return [this](const std::string& line) { lines.push_back(line); };
    }
};

}  // namespace

// Laps count from the previous lap, the end from the start; parts of a millisecond are dropped.
TEST(Instrumentation, ScopeSendsBeginLapsFinalLapAndEnd) {
    StoppedClock clock;
    Lines sink;
    {
        Instrumentation scope("Upload", true, sink.handler());
        clock.advanceMs(3);
        EXPECT_EQ(scope.lap("Encode"), 3);
        // 5.9 ms pass and the lap reports 5. The clock now stands 8.9 ms after the start, and the
        // next step takes it to 9.9, so elapsed and the end line give 9.
        clock.advance(5900000);
        EXPECT_EQ(scope.lap("Send"), 5);
        clock.advanceMs(1);
        EXPECT_EQ(scope.elapsed(), 9);
    }
    EXPECT_EQ(sink.lines, (std::vector<std::string>{
                              "Upload: Begin",
                              "  Upload: Encode - 3 ms",
                              "  Upload: Send - 5 ms",
                              "  Upload: Final Lap - 1 ms",
                              "Upload: End - 9 ms",
                          }));
}

TEST(Instrumentation, ScopeWithoutLapsSendsBeginAndEndAndShortLapsReportZero) {
    StoppedClock clock;
    Lines bare;
    {
        Instrumentation scope("Bare", bare.handler());
        clock.advanceMs(12);
    }
    // The "Final Lap" line appears only when a lap was taken before; this scope goes straight from
    // begin to end.
    EXPECT_EQ(bare.lines, (std::vector<std::string>{"Bare: Begin", "Bare: End - 12 ms"}));
    Lines fast;
    {
        Instrumentation scope("Fast", fast.handler());
        // One nanosecond short of a millisecond, so the lap, the final lap and the end round down
        // to 0.
        clock.advance(999999);
        EXPECT_EQ(scope.lap("now"), 0);
    }
    EXPECT_EQ(fast.lines, (std::vector<std::string>{"Fast: Begin", "  Fast: now - 0 ms", "  Fast: Final Lap - 0 ms",
                                                    "Fast: End - 0 ms"}));
}

TEST(Instrumentation, NestedScopesIndentTwoSpacesPerLevel) {
    StoppedClock clock;
    Lines sink;
    {
        Instrumentation outer("Outer", sink.handler());
        clock.advanceMs(1);
        {
            Instrumentation inner("Inner", sink.handler());
            clock.advanceMs(2);
            // Taken 2 ms after the inner scope began. The millisecond spent in the outer scope
            // before that is not included, though it counts in the outer total of 1 + 2 + 4 = 7.
            inner.lap("step");
        }
        clock.advanceMs(4);
    }
    EXPECT_EQ(sink.lines, (std::vector<std::string>{
                              "Outer: Begin",
                              "  Inner: Begin",
                              "    Inner: step - 2 ms",
                              "    Inner: Final Lap - 0 ms",
                              "  Inner: End - 2 ms",
                              "Outer: End - 7 ms",
                          }));
}

// A clock set while a scope is open is the clock of the scopes made after it only.
TEST(Instrumentation, AScopeKeepsTheClockItBeganWith) {
    StoppedClock clock;
    Lines sink;
    {
        Instrumentation scope("Kept", sink.handler());
        clock.advanceMs(6);
        // The new clock stands a full second below zero. If the open scope read it, its elapsed
        // time would be about -6000 ms instead of 6. The StoppedClock destructor removes this
        // clock too.
        Instrumentation::setClock([] { return std::int64_t(-1000000000); });
        {
            Instrumentation later("Later", sink.handler());
            EXPECT_EQ(later.elapsed(), 0);
        }
        EXPECT_EQ(scope.elapsed(), 6) << "the open scope still reads the clock it began with";
    }
    EXPECT_EQ(sink.lines,
              (std::vector<std::string>{"Kept: Begin", "  Later: Begin", "  Later: End - 0 ms", "Kept: End - 6 ms"}));
}

TEST(Instrumentation, SwitchedOffScopeMeasuresButSendsNothing) {
    StoppedClock clock;
    Lines sink;
    {
        Instrumentation scope("Off", false, sink.handler());
        clock.advanceMs(4);
        // Laps and elapsed keep returning real times, so callers may use them whether or not the
        // scope sends lines.
        EXPECT_EQ(scope.lap("a"), 4);
        clock.advanceMs(2);
        EXPECT_EQ(scope.elapsed(), 6);
        scope.note("hidden");
    }
    EXPECT_TRUE(sink.lines.empty());
}

TEST(Instrumentation, NotesWithAndWithoutTitle) {
    StoppedClock clock;
    Lines sink;
    {
        Instrumentation scope("S", sink.handler());
        scope.note("one");
        scope.notes({"a", "b"});
        // An empty title acts like none at all: the note follows the scope's name at the usual
        // depth.
        scope.notes({"c"}, "");
        // A title becomes a line of its own, and its notes go one level deeper with the title as
        // their prefix in place of the scope's name.
        scope.notes({"x", "y"}, "Title");
    }
    EXPECT_EQ(sink.lines, (std::vector<std::string>{
                              "S: Begin",
                              "  S: one",
                              "  S: a",
                              "  S: b",
                              "  S: c",
                              "  S: Title",
                              "    Title: x",
                              "    Title: y",
                              "S: End - 0 ms",
                          }));
}

TEST(Instrumentation, ProcessWideHandlerIsLookedUpAtEveryLine) {
    StoppedClock clock;
    Lines global;
    {
        // No handler is set yet, so the begin line and the first lap are lost and not sent later.
        // The handler set in between gets the next lap and both closing lines.
        Instrumentation scope("G", true);
        scope.lap("before");  // no handler anywhere: nothing
        Instrumentation::setGlobalLogMessageHandler(global.handler());
        scope.lap("after");
    }
    // The handler points to a local object, so it must be removed before the test returns. It
    // stays until the scope has closed, since the closing lines go through it.
    Instrumentation::setGlobalLogMessageHandler({});
    EXPECT_EQ(global.lines, (std::vector<std::string>{"  G: after - 0 ms", "  G: Final Lap - 0 ms", "G: End - 0 ms"}));
    // Its own handler takes precedence over the process-wide one.
    Lines own, other;
    Instrumentation::setGlobalLogMessageHandler(other.handler());
    { Instrumentation scope("O", own.handler()); }
    Instrumentation::setGlobalLogMessageHandler({});
    // Two lines are the begin and the end, both sent to the scope's own handler.
    EXPECT_EQ(own.lines.size(), 2u);
    EXPECT_TRUE(other.lines.empty());
}

TEST(Instrumentation, FailingHandlerLeavesTheDepthIntact) {
    bool fail = false;
    // Works for the begin line and fails from then on, so the scope is fully open when the first
    // exception comes.
    auto handler = [&](const std::string&) {
        if (fail)
            throw std::runtime_error("sink broken");
    };
    {
        Instrumentation scope("F", handler);
        fail = true;
        // A failure in lap or note reaches the caller, unlike one during destruction, where a
        // thrown exception could end the program.
        EXPECT_THROW(scope.lap("x"), std::runtime_error);
        EXPECT_THROW(scope.note("y"), std::runtime_error);
    }  // the destructor swallows the failures of its closing lines
    // A depth left raised by the failing scope would show here as two spaces before the name.
    Lines sink;
    { Instrumentation next("N", sink.handler()); }
    ASSERT_FALSE(sink.lines.empty());
    EXPECT_EQ(sink.lines[0], "N: Begin");  // depth 0 again
}
