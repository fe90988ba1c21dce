#include "System/Debugger.h"
#include "System/DynamicLibrary.h"
#include "System/ModulePath.h"

#include <gtest/gtest.h>

#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

TEST(Debugger, TracerPidOfStatusTexts) {
    struct Case {
        const char* text;
        long expected;
    };
    const Case cases[] = {
        {"Name:\tx\nTracerPid:\t0\nUid:\t0\n", 0},
        {"Name:\tx\nTracerPid:\t4711\nUid:\t0\n", 4711},
        {"TracerPid:  12", 12},
        {"Name:\tx\n", 0},
        {"TracerPid:\tabc\n", 0},
        {"XTracerPid:\t5\nTracerPid:\t7\n", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Halvane::tracerPidFromStatus(c.text), c.expected);
    }
}

// Whether a forked child sees a debugger, after asking its parent to trace it or not.
static bool childSeesDebugger(bool traced) {
    const pid_t child = fork();
    if (child == 0) {
        if (traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(3);
        _exit(Halvane::isDebuggerAttached() ? 1 : 0);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 3) << "PTRACE_TRACEME failed";
    return WEXITSTATUS(status) == 1;
}

TEST(Debugger, ATracedChildSeesItsTracer) {
    EXPECT_FALSE(childSeesDebugger(false));
    EXPECT_TRUE(childSeesDebugger(true));
}

TEST(ModulePath, ProgramAndModules) {
    const std::string program = Halvane::programPath();
    EXPECT_EQ(std::filesystem::path(program).filename(), "PlatformSystemTests");
    EXPECT_TRUE(std::filesystem::path(program).is_absolute());
    EXPECT_EQ(Halvane::programDirectory(), std::filesystem::path(program).parent_path().string());

    const std::string library = Halvane::modulePath(reinterpret_cast<const void*>(&Halvane::programPath));
    EXPECT_EQ(std::filesystem::path(library).filename(), "libPlatformSystem.so");
    EXPECT_EQ(Halvane::modulePath(nullptr), "");
}

TEST(DynamicLibrary, OpensFindsAndReportsFailures) {
    Halvane::DynamicLibrary missing;
    EXPECT_FALSE(missing.open("/nonexistent/libnothing.so"));
    EXPECT_FALSE(missing.isOpen());
    EXPECT_NE(missing.errorText().find("libnothing.so"), std::string::npos) << missing.errorText();
    EXPECT_EQ(missing.symbol("strlen"), nullptr);

    Halvane::DynamicLibrary c;
    ASSERT_TRUE(c.open("libc.so.6")) << c.errorText();
    using Strlen = size_t (*)(const char*);
    auto length = c.function<Strlen>("strlen");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("four"), 4u);
    EXPECT_EQ(c.symbol("no_such_function_here"), nullptr);
    EXPECT_NE(c.errorText().find("no_such_function_here"), std::string::npos) << c.errorText();

    Halvane::DynamicLibrary moved = std::move(c);
    EXPECT_FALSE(c.isOpen());
    EXPECT_TRUE(moved.isOpen());
    moved.close();
    EXPECT_FALSE(moved.isOpen());
}
