#pragma once

#include "automation/client/AU_Output.h"
#include "automation/exports/AutomationExports.h"
#include "automation/exports/CommandExports1.h"
#include "FakeMediaServer.h"
#include "TessalyTestSupport.h"
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

// The table of the command exports: one row per case, run against the process-wide output on
// the shared fake server. Every row starts from last error 99, so that a row that leaves the
// error unchanged shows it.
namespace CommandTableTest {

using PlyraTest::FakeMediaServer;

// The expected bodies, spelt out in hexadecimal pairs by this file's own small encoder.
inline std::string hexOf(uint64_t value, int bytes) {
    std::string text;
    char pair[4];
    for (int i = bytes - 1; i >= 0; --i) {
        std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned>((value >> (8 * i)) & 0xFF));
        text += text.empty() ? "" : " ";
        text += pair;
    }
    return text;
}
inline std::string i16(int32_t v) {
    return hexOf(static_cast<uint16_t>(v), 2);
}
inline std::string i32(int32_t v) {
    return hexOf(static_cast<uint32_t>(v), 4);
}
inline std::string b(bool v) {
    return v ? "01" : "00";
}
inline std::string s(const std::string& text) {
    std::string result = i16(static_cast<int32_t>(text.size()));
    for (unsigned char c : text)
        result += " " + hexOf(c, 1);
    return result;
}
// An ASCII text as UTF-16 units.
inline std::string u(const std::string& text) {
    std::string result = i16(static_cast<int32_t>(text.size()));
    for (unsigned char c : text)
        result += " " + hexOf(c, 2);
    return result;
}
inline std::string cat(std::initializer_list<std::string> parts) {
    std::string result;
    for (const std::string& part : parts)
        result += (result.empty() ? "" : " ") + part;
    return result;
}

inline const std::optional<std::string> kNothing;  // nothing goes on the wire
constexpr int32_t kPrevious = 99;                  // the error every row starts from

inline long long r(bool value) {
    return value ? 1 : 0;
}

struct Row {
    const char* name;                 // the export
    std::function<long long()> call;  // its call; bools as 1 and 0
    std::optional<std::string> body;  // on the wire, as hexadecimal pairs
    long long result;
    int32_t error;
    int16_t code = 0;  // the code the reply below answers
    std::optional<FakeMediaServer::Reply> reply{};
    long long failure = 0;     // the result when not connected
    int32_t failureError = 1;  // the error then
};

inline FakeMediaServer::Reply answer(int16_t code, const std::string& payloadHex = {}) {
    return FakeMediaServer::echo(code, TessalyTest::bytes(payloadHex));
}

inline const std::string kPath300(300, 'p');
inline const std::string kPath301(301, 'p');
inline const std::string kName100(100, 'n');
inline const std::string kName101(101, 'n');
inline const std::u16string kWide300(300, u'\u00e9');
inline const std::u16string kWide301(301, u'\u00e9');
inline const std::string kLongPath(2000, 'x');

inline std::string wide300Hex() {
    std::string result = i16(300);
    for (int i = 0; i < 300; ++i)
        result += " 00 E9";
    return result;
}

class CommandTable : public testing::Test {
protected:
    void SetUp() override {
        server = &PlyraTest::processMediaServer();
        waits = AU_Output::Instance().GetWaits();
        AU_Output::Instance().SetWaits(TessalyTest::shortWaits());
        ASSERT_TRUE(AutoSetPreferredAdapterName(""));
    }
    void TearDown() override {
        AutoUnInitialize();
        AU_Output::Instance().SetWaits(waits);
    }

    // Runs the rows connected: each one's body, result and error, and nothing but its packet.
    void runConnected(const std::vector<Row>& rows) {
        ASSERT_TRUE(AutoInitializeTCP("127.0.0.1", 0, false));
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            SCOPED_TRACE(row.body ? *row.body : std::string("(nothing)"));
            const size_t before = server->packets().size();
            if (row.reply)
                server->setNextReply(row.code, *row.reply);
            AU_Output::Instance().SetLastError(kPrevious);
            EXPECT_EQ(row.call(), row.result);
            EXPECT_EQ(AutoGetLastError(), row.error);
            if (row.body) {
                ASSERT_TRUE(server->waitForPackets(before + 1));
                const auto packets = server->packets();
                EXPECT_EQ(TessalyTest::hex(packets[before].body), *row.body);
                EXPECT_EQ(packets.size(), before + 1);
            } else {
                EXPECT_EQ(server->packets().size(), before);
            }
        }
        // A row that sent more than it should would show here.
        const size_t before = server->packets().size();
        ASSERT_TRUE(AutoClearSelection());
        ASSERT_TRUE(server->waitForPackets(before + 1));
        EXPECT_EQ(server->packets().size(), before + 1);
    }

    // Runs the rows unconnected: each fails with its failure value and error (1 for most) unless
    // it was refused before the connection is looked at; nothing goes out.
    void runUnconnected(const std::vector<Row>& rows) {
        const size_t before = server->packets().size();
        for (const Row& row : rows) {
            if (!row.body)
                continue;
            SCOPED_TRACE(row.name);
            AU_Output::Instance().SetLastError(kPrevious);
            EXPECT_EQ(row.call(), row.failure);
            EXPECT_EQ(AutoGetLastError(), row.failureError);
        }
        EXPECT_EQ(server->packets().size(), before);
    }

    FakeMediaServer* server = nullptr;
    AU_Output::Waits waits;
};

}  // namespace CommandTableTest
