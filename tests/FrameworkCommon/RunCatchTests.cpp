/*
 * Checks how caught exceptions become text, reach handlers and cross library borders. Most tests
 * throw inside this executable; the last two call two probe libraries built from one source, which
 * throw and report on their own side. Handlers are registered per library, while the exception
 * types are shared, so a catch by type works across the border.
 */
#include "Common/HalvaneException.h"
#include "Common/RunCatch.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

// The probe source forms these names by pasting PROBE_NAME in front of each suffix. C linkage
// carries no parameter types, so a signature changed there must be changed here by hand: the
// linker will not notice a mismatch.
extern "C" void probeA_addHandler(void (*)(const char*));
extern "C" void probeA_report(const char*);
extern "C" void probeB_addHandler(void (*)(const char*));
extern "C" void probeB_report(const char*);
extern "C" void probeA_throwParse();

namespace {

std::string textOf(std::exception_ptr e) {
    return RunCatch::exceptionText(e);
}

// Throws a copy of e and catches it at once, since current_exception() yields a pointer only while
// an exception is being handled. The returned pointer keeps the exception object alive after the
// catch block ends.
template <typename E>
std::exception_ptr captured(E e) {
    try {
        throw e;
    } catch (...) {
        return std::current_exception();
    }
}

// At namespace scope because the probes take plain function pointers: only a lambda without
// captures converts to one, and it can still reach these.
std::vector<std::string> seenByA, seenByB;

}  // namespace

TEST(RunCatch, ExceptionTextCoversTheWholeFamilyAndEverythingElse) {
    EXPECT_EQ(textOf(nullptr), "");
    EXPECT_EQ(textOf(captured(HalvaneException("a", 7, L"Bad"))), "Bad @ a:7");
    EXPECT_EQ(textOf(captured(HalvaneException(L"Bad"))), "Bad");
    EXPECT_EQ(textOf(captured(HalvaneExceptionRuntime("r.cpp", 3, L"Runtime"))), "Runtime @ r.cpp:3");
    EXPECT_EQ(textOf(captured(std::runtime_error("x"))), "x");
    // An int carries no message, so a fixed text stands in for it.
    EXPECT_EQ(textOf(captured(42)), "(...) No details");
    EXPECT_EQ(RunCatch::exceptionToString(captured(std::logic_error("y"))), "y");
}

TEST(RunCatch, DefaultHandlerLogsAndRethrowIsOptional) {
    PlyraTest::LogCapture log("Common.RunCatch");
    try {
        throw HalvaneException("a", 7, L"Bad");
    } catch (...) {
        RunCatch::handleCurrentException(false);
    }
    // run() returns false when the callable threw and true when it finished, and the exception
    // does not leave it.
    EXPECT_TRUE(RunCatch::run([] { throw 5; }) == false);
    EXPECT_TRUE(RunCatch::run([] {}));
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Caught exception: Bad @ a:7");
    EXPECT_EQ(messages[1], "Caught exception: (...) No details");
    EXPECT_EQ(log.entries()[0].level, "ERROR");

    EXPECT_THROW(
        {
            try {
                throw std::runtime_error("again");
            } catch (...) {
                RunCatch::handleCurrentException(true);
            }
        },
        std::runtime_error);
}

TEST(RunCatch, AddedHandlersRunInOrder) {
    std::vector<std::string> calls;
    RunCatch::addExceptionHandler([&](const std::string& t) { calls.push_back("first:" + t); });
    // Placed between the two recording handlers: its own failure must neither stop the one after
    // it nor escape from run().
    RunCatch::addExceptionHandler([&](const std::string&) { throw std::runtime_error("handler fails"); });
    RunCatch::addExceptionHandler([&](const std::string& t) { calls.push_back("second:" + t); });
    RunCatch::run([] { throw std::runtime_error("boom"); });
    EXPECT_EQ(calls, (std::vector<std::string>{"first:boom", "second:boom"}));
}

TEST(RunCatch, EachLibraryKeepsItsOwnHandlers) {
    probeA_addHandler([](const char* t) { seenByA.push_back(t); });
    probeB_addHandler([](const char* t) { seenByB.push_back(t); });
    probeA_report("for A");
    probeB_report("for B");
    EXPECT_EQ(seenByA, std::vector<std::string>{"for A"});
    EXPECT_EQ(seenByB, std::vector<std::string>{"for B"});
}

TEST(RunCatch, FamilyThrownInOneLibraryIsCaughtByTypeInAnother) {
    try {
        probeA_throwParse();
        FAIL() << "no exception";
    } catch (const HalvaneParseException& e) {
        EXPECT_EQ(e.getMessage(), L"from the probe");
    }
}
