#include "devflags/Instrumentation.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Lines {
    std::vector<std::string> lines;
    Instrumentation::MessageHandler handler() {
        return [this](const std::string& line) { lines.push_back(line); };
    }
};

// "label - N ms" with the number replaced by N, so that lines compare exactly.
std::string withoutTime(const std::string& line) {
    const auto dash = line.rfind(" - ");
    const auto ms = line.rfind(" ms");
    if (dash == std::string::npos || ms == std::string::npos || ms < dash)
        return line;
    return line.substr(0, dash + 3) + "N" + line.substr(ms);
}

std::vector<std::string> normalised(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        out.push_back(withoutTime(l));
    return out;
}

}  // namespace

TEST(Instrumentation, ScopeSendsBeginLapsFinalLapAndEnd) {
    Lines sink;
    {
        Instrumentation scope("Upload", true, sink.handler());
        scope.lap("Encode");
        scope.lap("Send");
    }
    EXPECT_EQ(normalised(sink.lines), (std::vector<std::string>{
                                          "Upload: Begin",
                                          "  Upload: Encode - N ms",
                                          "  Upload: Send - N ms",
                                          "  Upload: Final Lap - N ms",
                                          "Upload: End - N ms",
                                      }));
}

TEST(Instrumentation, ScopeWithoutLapsSendsBeginAndEndAndShortLapsReportZero) {
    Lines bare;
    { Instrumentation scope("Bare", bare.handler()); }
    EXPECT_EQ(normalised(bare.lines), (std::vector<std::string>{"Bare: Begin", "Bare: End - N ms"}));
    Lines fast;
    {
        Instrumentation scope("Fast", fast.handler());
        EXPECT_EQ(scope.lap("now"), 0);
    }
    EXPECT_EQ(fast.lines[1], "  Fast: now - 0 ms");
}

TEST(Instrumentation, NestedScopesIndentTwoSpacesPerLevel) {
    Lines sink;
    {
        Instrumentation outer("Outer", sink.handler());
        {
            Instrumentation inner("Inner", sink.handler());
            inner.lap("step");
        }
    }
    EXPECT_EQ(normalised(sink.lines), (std::vector<std::string>{
                                          "Outer: Begin",
                                          "  Inner: Begin",
                                          "    Inner: step - N ms",
                                          "    Inner: Final Lap - N ms",
                                          "  Inner: End - N ms",
                                          "Outer: End - N ms",
                                      }));
}

TEST(Instrumentation, SwitchedOffScopeMeasuresButSendsNothing) {
    Lines sink;
    {
        Instrumentation scope("Off", false, sink.handler());
        EXPECT_GE(scope.lap("a"), 0);
        EXPECT_GE(scope.elapsed(), 0);
        scope.note("hidden");
    }
    EXPECT_TRUE(sink.lines.empty());
}

TEST(Instrumentation, NotesWithAndWithoutTitle) {
    Lines sink;
    {
        Instrumentation scope("S", sink.handler());
        scope.note("one");
        scope.notes({"a", "b"});
        scope.notes({"c"}, "");
        scope.notes({"x", "y"}, "Title");
    }
    EXPECT_EQ(normalised(sink.lines), (std::vector<std::string>{
                                          "S: Begin",
                                          "  S: one",
                                          "  S: a",
                                          "  S: b",
                                          "  S: c",
                                          "  S: Title",
                                          "    Title: x",
                                          "    Title: y",
                                          "S: End - N ms",
                                      }));
}

TEST(Instrumentation, ProcessWideHandlerIsLookedUpAtEveryLine) {
    Lines global;
    {
        Instrumentation scope("G", true);
        scope.lap("before");  // no handler anywhere: nothing
        Instrumentation::setGlobalLogMessageHandler(global.handler());
        scope.lap("after");
    }
    Instrumentation::setGlobalLogMessageHandler({});
    EXPECT_EQ(normalised(global.lines),
              (std::vector<std::string>{"  G: after - N ms", "  G: Final Lap - N ms", "G: End - N ms"}));
    // Its own handler takes precedence over the process-wide one.
    Lines own, other;
    Instrumentation::setGlobalLogMessageHandler(other.handler());
    { Instrumentation scope("O", own.handler()); }
    Instrumentation::setGlobalLogMessageHandler({});
    EXPECT_EQ(own.lines.size(), 2u);
    EXPECT_TRUE(other.lines.empty());
}

TEST(Instrumentation, FailingHandlerLeavesTheDepthIntact) {
    bool fail = false;
    auto handler = [&](const std::string&) {
        if (fail)
            throw std::runtime_error("sink broken");
    };
    {
        Instrumentation scope("F", handler);
        fail = true;
        EXPECT_THROW(scope.lap("x"), std::runtime_error);
        EXPECT_THROW(scope.note("y"), std::runtime_error);
    }  // the destructor swallows the failures of its closing lines
    Lines sink;
    { Instrumentation next("N", sink.handler()); }
    ASSERT_FALSE(sink.lines.empty());
    EXPECT_EQ(sink.lines[0], "N: Begin");  // depth 0 again
}
