#include "DeviceManager/Kelvra/clientapi/LogManager.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using LibKelvra::CLogManager;

namespace {

/// A console stream the test reads back.
class CapturedStream {
public:
    CapturedStream() : m_file(std::tmpfile()) {}
    ~CapturedStream() { std::fclose(m_file); }
    std::FILE* file() const { return m_file; }
    std::string text() const {
        std::fflush(m_file);
        std::rewind(m_file);
        std::string out;
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0)
            out.append(buffer, n);
        std::fseek(m_file, 0, SEEK_END);
        return out;
    }

private:
    std::FILE* m_file;
};

struct RecordingWriter : LibKelvra::ILogWriter {
    std::vector<std::string> messages;
    std::vector<int> levels;
    void log(const char*, const char*, int, unsigned int, unsigned int, int level, const char* message) override {
        messages.emplace_back(message);
        levels.push_back(level);
    }
};

struct FakeStore : LibKelvra::ILogStore {
    bool open = false;
    int reopens = 0;
    int endQueries = 0;
    std::vector<std::string> written;
    std::vector<LibKelvra::SLogEntryData> entries;
    std::size_t next = 0;
    void write(const char*, const char*, int, unsigned int, unsigned int, int, const char* message) override {
        written.emplace_back(message);
    }
    void endQuery() override { ++endQueries; }
    int nextEntry(LibKelvra::SLogEntryData& entry) override {
        if (next >= entries.size())
            return 0;
        entry = entries[next++];
        return 1;
    }
    bool isOpen() override { return open; }
    void reopen() override { ++reopens; }
};

struct FakeReport : LibKelvra::ILogReport {
    int openResult = 1;
    int closes = 0;
    std::vector<std::string> processed;
    int open() override { return openResult; }
    void process(const LibKelvra::SLogEntryData& entry) override { processed.push_back(entry.message); }
    void close() override { ++closes; }
};

}  // namespace

TEST(LogManager, ConsoleLinesFollowTheThresholdAndTheLevelFormats) {
    CapturedStream console;
    CLogManager manager(console.file());
    EXPECT_EQ(manager.logLevel(), 2);
    manager.log("", "f", 12, 0, 0, CLogManager::Debug, "hidden");
    EXPECT_EQ(console.text(), "");
    manager.log("", "f", 12, 0, 0, CLogManager::Info, "msg");
    EXPECT_EQ(console.text(), "INFO  (f:12) msg\n");

    manager.setLogLevel(0);
    const struct {
        int level;
        const char* line;
    } rows[] = {{0, "TRACE (:7) %\n"}, {1, "DEBUG (:7) %\n"}, {2, "INFO  (:7) %\n"}, {3, "NOTIC (:7) %\n"},
                {4, "WARN  (:7) %\n"}, {5, "ERR   (:7) %\n"}, {9, "ERR   (:7) %\n"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.level);
        CapturedStream own;
        CLogManager fresh(own.file());
        fresh.setLogLevel(0);
        fresh.log("", nullptr, 7, 0, 0, row.level, "%s", "%");
        EXPECT_EQ(own.text(), row.line);
    }
}

TEST(LogManager, WritersSilenceTheConsoleAndRegisterOnce) {
    CapturedStream console;
    CLogManager manager(console.file());
    RecordingWriter first, second;
    manager.addLogWriter(&first);
    manager.addLogWriter(&second);
    manager.addLogWriter(&first);
    EXPECT_EQ(manager.logWriters(), (std::vector<LibKelvra::ILogWriter*>{&second, &first}));
    manager.log("", "f", 1, 0, 0, CLogManager::Warning, "value %d", 42);
    EXPECT_EQ(console.text(), "");
    EXPECT_EQ(first.messages, std::vector<std::string>{"value 42"});
    EXPECT_EQ(second.levels, std::vector<int>{4});

    manager.removeLogWriter(&first);
    manager.removeLogWriter(&second);
    manager.log("", "f", 2, 0, 0, CLogManager::Error, "back");
    EXPECT_EQ(console.text(), "ERR   (f:2) back\n");

    // A console writer unregisters itself when it goes.
    {
        LibKelvra::CLogWriter_Console extra(console.file(), &manager);
        manager.addLogWriter(&extra);
        EXPECT_EQ(manager.logWriters().size(), 1u);
    }
    EXPECT_TRUE(manager.logWriters().empty());
}

TEST(LogManager, CutsLongMessages) {
    CapturedStream console;
    CLogManager manager(console.file());
    RecordingWriter writer;
    manager.addLogWriter(&writer);
    const std::string text(20000, 'x');
    manager.log("", "f", 1, 0, 0, CLogManager::Info, "%s", text.c_str());
    ASSERT_EQ(writer.messages.size(), 1u);
    EXPECT_EQ(writer.messages[0], std::string(10239, 'x'));
}

TEST(LogManager, BacklogKeepsTheOldestAndTheLatestUntilTheStoreOpens) {
    CapturedStream console;
    CLogManager manager(console.file());
    RecordingWriter writer;
    manager.addLogWriter(&writer);
    FakeStore store;
    manager.setLogStore(&store);
    for (int i = 1; i <= 150; ++i)
        manager.log("", "f", i, 0, 0, CLogManager::Info, "%d", i);
    EXPECT_EQ(store.reopens, 150);
    const auto backlog = manager.backlog();
    ASSERT_EQ(backlog.size(), 101u);
    EXPECT_EQ(backlog.front().message, "1");
    EXPECT_EQ(backlog[99].message, "100");
    EXPECT_EQ(backlog.back().message, "150");
    EXPECT_EQ(backlog.back().line, 150);
    EXPECT_GT(backlog.back().time, 1500000000000LL);

    store.open = true;
    manager.log("", "f", 151, 0, 0, CLogManager::Info, "own");
    ASSERT_EQ(store.written.size(), 102u);
    EXPECT_EQ(store.written[0], "1");
    EXPECT_EQ(store.written[99], "100");
    EXPECT_EQ(store.written[100], "150");
    EXPECT_EQ(store.written[101], "own");
    EXPECT_TRUE(manager.backlog().empty());
}

TEST(LogManager, ReportRunsOverTheStoreAndReportsItsFailures) {
    CapturedStream console;
    CLogManager manager(console.file());
    RecordingWriter writer;
    manager.addLogWriter(&writer);
    FakeStore store;
    store.open = true;

    // Neither store nor report: the failure is logged and nothing else is called.
    manager.run();
    EXPECT_EQ(writer.messages, std::vector<std::string>{"Failed to open log report: m_pCurrentLogReport is NULL."});
    EXPECT_EQ(writer.levels, std::vector<int>{5});

    manager.setLogStore(&store);
    manager.run();
    EXPECT_EQ(writer.messages.back(), "Failed to open log report: m_pCurrentLogReport is NULL.");
    EXPECT_EQ(store.endQueries, 1);

    FakeReport report;
    report.openResult = 0;
    manager.setLogReport(&report);
    manager.run();
    EXPECT_EQ(writer.messages.back(), "Failed to open log report for processing.");
    EXPECT_EQ(store.endQueries, 2);

    report.openResult = 1;
    store.entries.resize(3);
    store.entries[0].message = "a";
    store.entries[1].message = "b";
    store.entries[2].message = "c";
    writer.messages.clear();
    // On a thread of its own, as start() runs it (joined here so the thread checker sees the end).
    std::thread reportThread([&manager] { manager.run(); });
    reportThread.join();
    EXPECT_EQ(report.processed, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(report.closes, 1);
    EXPECT_EQ(store.endQueries, 3);
    EXPECT_EQ(writer.messages,
              (std::vector<std::string>{"Log report started.", "Log report finished. Query count: 3."}));
}

TEST(LogManagerStress, LogsFromManyThreadsWhileWritersComeAndGo) {
    CapturedStream console;
    CLogManager manager(console.file());
    RecordingWriter kept;
    manager.addLogWriter(&kept);
    std::atomic<bool> done{false};
    std::thread churn([&] {
        RecordingWriter passing;
        while (!done.load()) {
            manager.addLogWriter(&passing);
            manager.removeLogWriter(&passing);
        }
    });
    std::vector<std::thread> loggers;
    for (int t = 0; t < 4; ++t)
        loggers.emplace_back([&manager, t] {
            for (int i = 0; i < 2000; ++i)
                manager.log("", "f", i, 0, 0, CLogManager::Info, "%d-%d", t, i);
        });
    for (auto& thread : loggers)
        thread.join();
    done = true;
    churn.join();
    EXPECT_EQ(kept.messages.size(), 8000u);
    EXPECT_EQ(manager.backlog().size(), 101u);
}
