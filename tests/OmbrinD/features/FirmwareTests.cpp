/*
 * Runs firmware updates against fakes: the installer's requests go to the JSON-RPC projector, and
 * the file is posted by HTTP to the projector's web side or to a separate upload server. ConnectTo
 * directs the post to the wanted port, FirmwareFile supplies the file, and StateLog keeps the
 * states reported to the user. An update clears the installer's status, posts the file and then
 * polls the status until an end state. The tests break this chain at each step and check which
 * state comes last, whether hadError is set and which requests were never made.
 */
#include "FeatureTestSupport.h"

#include "../TestSettings.h"
#include "DeviceManager/Ombrin/features/OmbrinFirmware.h"
#include "DeviceManager/Ombrin/transfer/CurlFunctions.h"
#include "LogCapture.h"
#include "Testing/FakeHttpUploadServer.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

using namespace OmbrinFeatureTest;
using Answer = PlyraTest::FakeJsonRpcProjector::Answer;

namespace {

// Posts to "firmware.test", which the transfers' connect-to seam sends to the fake's HTTP side.
class OpenFirmware : public OmbrinFirmware {
public:
    using OmbrinFirmware::OmbrinFirmware;

protected:
    std::string postHost() const override { return "firmware.test"; }
};

// Keeps each reported state in order, repeats included, so that a test can see single polls; of
// the task names only the last is kept. The mutex allows an update on another thread to report
// while a test reads.
class StateLog : public EventStatus {
public:
    void setState(int state) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_states.push_back(state);
    }
    void setTaskName(const std::wstring& name) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_task = name;
    }
    std::vector<int> states() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_states;
    }
    std::wstring task() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_task;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<int> m_states;
    std::wstring m_task;
};

// Maps firmware.test:80 to a loopback port while it lives.
class ConnectTo {
public:
    // The entry has libcurl's connect-to form, host:port:target host:target port. The setting
    // belongs to the process and the destructor empties it, so two of these must not overlap in
    // time.
    explicit ConnectTo(int port) {
        CurlFunctions::setConnectTo({"firmware.test:80:127.0.0.1:" + std::to_string(port)});
    }
    ~ConnectTo() { CurlFunctions::setConnectTo({}); }
};

// A firmware file of its own in the temporary folder.
class FirmwareFile {
public:
    // The process id keeps test processes that run side by side from sharing a file; within one
    // process the name has to differ.
    explicit FirmwareFile(const std::string& name, const std::string& bytes) {
        m_path = ::testing::TempDir() + "fw-" + std::to_string(::getpid()) + "-" + name;
        // The stream is a temporary that closes at the end of this statement, so the bytes are
        // written out before an update opens the file.
        std::ofstream(m_path, std::ios::binary) << bytes;
    }
    ~FirmwareFile() { std::remove(m_path.c_str()); }
    const std::string& path() const { return m_path; }
    std::wstring widePath() const {
        std::wstring wide;
        // The names used here are ASCII but for one "ü" (UTF-8 C3 BC).
        for (std::size_t i = 0; i < m_path.size(); ++i) {
            // Without the cast a char may be negative, and the comparison with 0xC3 would then
            // never hold.
            const unsigned char c = static_cast<unsigned char>(m_path[i]);
            if (c == 0xC3 && i + 1 < m_path.size()) {
                // Joins a two-byte sequence and steps over its second byte. For C3 BC: 0x03
                // shifted by 6 is 0xC0, and with 0x3C it makes 0xFC, the "ü". Other lead bytes are
                // not decoded, so a name with further non-ASCII letters needs more than this.
                wide.push_back(static_cast<wchar_t>(((c & 0x1F) << 6) | (m_path[++i] & 0x3F)));
            } else {
                wide.push_back(static_cast<wchar_t>(c));
            }
        }
        return wide;
    }

private:
    std::string m_path;
};

// The explicit length keeps the zero byte and what follows it: 2 letters, 3 control bytes and 6
// letters make 11. Built from the literal alone, the string would end after "FW".
const std::string kImage = std::string("FW\0\1\2binary", 11);

// A status reply for the given state. In these tests state 1 keeps an update polling, while 2, 3
// and 4 end it.
Json::Value installer(int state) {
    Json::Value status(Json::objectValue);
    status["overall"] = state * 10;
    status["taskName"] = "flash";
    status["task"] = 5;
    status["timeRemaining"] = 9;
    status["state"] = state;
    return status;
}

}  // namespace

// An answer of 1 to the clearing request stops the update before the post. No status request is
// sent either, so the two reported states do not come from the installer.
TEST(OmbrinFirmware, ARefusedStartPostsNothing) {
    Wire wire;
    OpenFirmware firmware(nullptr, wire.interpreter());
    ConnectTo mapping(wire->httpPort());
    FirmwareFile file("refused.bin", kImage);
    wire->setResult("installer:clearStatus", Json::Value(1));
    StateLog status;
    firmware.updateFirmware(file.widePath(), &status);
    EXPECT_EQ(status.states(), (std::vector<int>{5, 1}));
    EXPECT_TRUE(wire->uploads().empty());
    const std::vector<Sent> sent = wire.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "installer:clearStatus");
}

// The name holds a non-ASCII letter so that the path's encoding in the form is covered too.
TEST(OmbrinFirmware, PostsTheFormAndFollowsTheInstallerToItsEnd) {
    Wire wire;
    OpenFirmware firmware(nullptr, wire.interpreter());
    ConnectTo mapping(wire->httpPort());
    FirmwareFile file("gr\xC3\xBCn.bin", kImage);
    wire->setResult("installer:clearStatus", Json::Value(0));
    // Three answers serve four requests: the last one is repeated for the final poll, which is why
    // 3 appears twice in the states below.
    wire->setAnswers(
        "installer:getStatus", "",
        {Answer::withResult(installer(1)), Answer::withResult(installer(1)), Answer::withResult(installer(3))});
    StateLog status;
    firmware.updateFirmware(file.widePath(), &status);
    EXPECT_FALSE(firmware.hadError());
    const auto uploads = wire->uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].path, "/cgi-bin/post");
    // libcurl may announce a larger post with an Expect header and wait for the server's consent;
    // the update must not send one.
    EXPECT_EQ(uploads[0].headers.count("expect"), 0u);
    ASSERT_EQ(uploads[0].parts.size(), 3u);
    EXPECT_EQ(uploads[0].parts[0].name, "filename");
    EXPECT_EQ(uploads[0].parts[0].content, kImage);
    // Two parts bear the same name: the first holds the file's bytes, the second the path as text.
    EXPECT_EQ(uploads[0].parts[1].name, "filename");
    // The path is sent with the low byte of each wide character, so "ü" (U+00FC) goes out as the
    // single byte FC and not as the UTF-8 pair C3 BC.
    std::string lowBytePath;
    for (wchar_t c : file.widePath())
        lowBytePath.push_back(static_cast<char>(c & 0xFF));
    EXPECT_EQ(uploads[0].parts[1].content, lowBytePath);
    EXPECT_EQ(uploads[0].parts[2].name, "submit");
    EXPECT_EQ(uploads[0].parts[2].content, "send");
    // Three polls to the end state, then the final one.
    EXPECT_EQ(status.states(), (std::vector<int>{1, 1, 3, 3}));
    EXPECT_EQ(status.task(), L"flash");
    EXPECT_EQ(wire->count("installer:getStatus"), 4u);
}

// The reply is compared as text and not parsed: without the space after the colon the same JSON is
// refused.
TEST(OmbrinFirmware, OnlyTheExactAnswerPasses) {
    const std::pair<const char*, bool> answers[] = {
        {R"({"result": 0})", true}, {R"({"result":0})", false}, {R"({"result": 1})", false}};
    for (const auto& a : answers) {
        SCOPED_TRACE(a.first);
        Wire wire;
        OpenFirmware firmware(nullptr, wire.interpreter());
        ConnectTo mapping(wire->httpPort());
        FirmwareFile file("answer.bin", kImage);
        wire->setResult("installer:clearStatus", Json::Value(0));
        // The installer would report the end state 3 in all three cases, so a last state of 5 can
        // only come from the refused post.
        wire->setResult("installer:getStatus", installer(3));
        wire->setHttpReply("/cgi-bin/post", a.first);
        StateLog status;
        firmware.updateFirmware(file.widePath(), &status);
        EXPECT_EQ(firmware.hadError(), !a.second);
        ASSERT_FALSE(status.states().empty());
        EXPECT_EQ(status.states().back(), a.second ? 3 : 5);
    }
}

TEST(OmbrinFirmware, AGoneWebServerOrProjectorEndsTheUpdateWithState5) {
    FirmwareFile file("gone.bin", kImage);
    {
        Wire wire;
        OpenFirmware firmware(nullptr, wire.interpreter());
        PlatformTesting::FakeHttpUploadServer web;
        // The port is read while the server still lives. After the kill the mapping leads to a
        // port that no longer answers.
        ConnectTo mapping(web.port());
        web.kill();
        wire->setResult("installer:clearStatus", Json::Value(0));
        // State 1 would keep the update polling without end, so it is the failed post that has to
        // finish it.
        wire->setResult("installer:getStatus", installer(1));
        StateLog status;
        firmware.updateFirmware(file.widePath(), &status);
        EXPECT_TRUE(firmware.hadError());
        EXPECT_EQ(status.states().back(), 5);
    }
    {
        Wire wire;
        SkippingClock clock;
        OpenFirmware firmware(nullptr, wire.interpreter());
        // Short limits keep the wait for a silent installer from lasting as long as it would for a
        // real device.
        firmware.setWaitLimits(std::chrono::milliseconds(200), std::chrono::milliseconds(20));
        ConnectTo mapping(wire->httpPort());
        wire->setResult("installer:clearStatus", Json::Value(0));
        wire->setSilent("installer:getStatus");
        StateLog status;
        // Only the update runs with the jumping clock. Each unanswered status request then times
        // out at once.
        clock.skipping([&] { firmware.updateFirmware(file.widePath(), &status); });
        // The post itself was accepted. hadError stays false when only the following of the
        // installer fails, and the state 5 is what tells the user.
        EXPECT_FALSE(firmware.hadError());
        EXPECT_EQ(status.states(), (std::vector<int>{5}));
    }
}

// Both interfaces use one interpreter, but cancelling through the second must not stop the first
// from polling.
TEST(OmbrinFirmware, ACancelOnAnotherInterfaceLeavesThisUpdateFollowed) {
    Wire wire;
    OpenFirmware first(nullptr, wire.interpreter());
    OpenFirmware second(nullptr, wire.interpreter());
    ConnectTo mapping(wire->httpPort());
    FirmwareFile file("cancel.bin", kImage);
    wire->setResult("installer:clearStatus", Json::Value(0));
    wire->setResult("installer:cancel", Json::Value(true));
    wire->setResult("installer:getStatus", installer(1));
    StateLog status;
    // updateFirmware returns only when the update has ended, so it needs a thread of its own while
    // the test cancels and changes the answers.
    std::thread update([&] { first.updateFirmware(file.widePath(), &status); });
    const auto pollsAtLeast = [&](std::size_t n) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (wire->count("installer:getStatus") < n && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
        return wire->count("installer:getStatus") >= n;
    };
    // Expectations are used here instead of assertions: an early return would destroy a thread
    // that was not joined and end the whole process.
    EXPECT_TRUE(pollsAtLeast(2));
    second.cancelUpdate();
    const std::size_t atCancel = wire->count("installer:getStatus");
    // Counted from the moment after the cancel, so polls made before it cannot satisfy this. Three
    // more show that the first update goes on.
    EXPECT_TRUE(pollsAtLeast(atCancel + 3));  // still followed
    // The update thread would poll state 1 forever; this end state lets the join below return.
    wire->setResult("installer:getStatus", installer(4));
    update.join();
    EXPECT_EQ(status.states().back(), 4);

    // Without an event status the waiting still ends on the end state.
    wire->setResult("installer:getStatus", installer(2));
    first.updateFirmware(file.widePath());
    // A cancel after the update has ended must return as well.
    first.cancelUpdate();
}

TEST(OmbrinFirmware, VerifyTouchesNothingAndRestartWritesTheAnswer) {
    Wire wire;
    OpenFirmware firmware(nullptr, wire.interpreter());
    // Starts as true and the message as "kept", so that a write to either argument would show.
    bool valid = true;
    std::wstring message = L"kept";
    firmware.verifyFirmware(valid, message);
    EXPECT_TRUE(valid);
    EXPECT_EQ(message, L"kept");
    EXPECT_EQ(firmware.getPercentComplete(), 0);
    EXPECT_TRUE(wire.sent().empty());
    wire->setResult("installer:reboot", Json::Value("rebooting"));
    ::testing::internal::CaptureStdout();
    firmware.restart();
    const std::string out = ::testing::internal::GetCapturedStdout();
    // The answer is printed as JSON, so the text keeps its quotation marks, and a line end follows
    // it.
    EXPECT_NE(out.find("\"rebooting\""), std::string::npos) << out;
    EXPECT_EQ(out.back(), '\n');
    ASSERT_EQ(wire.sent().size(), 1u);
    EXPECT_EQ(wire.sent()[0].method, "installer:reboot");
}

// The two pieces must be joined before they are compared with the accepted text, as neither
// matches alone.
TEST(OmbrinFirmware, AnAnswerInTwoPiecesPasses) {
    Wire wire;
    OpenFirmware firmware(nullptr, wire.interpreter());
    PlatformTesting::FakeHttpUploadServer web;
    web.setSplitReplies(true);  // {"result" then : 0}
    ConnectTo mapping(web.port());
    FirmwareFile file("split.bin", kImage);
    wire->setResult("installer:clearStatus", Json::Value(0));
    wire->setResult("installer:getStatus", installer(3));
    StateLog status;
    firmware.updateFirmware(file.widePath(), &status);
    EXPECT_FALSE(firmware.hadError());
    ASSERT_EQ(web.requests().size(), 1u);
    // The first poll finds the end state and the final poll reports it again.
    EXPECT_EQ(status.states(), (std::vector<int>{3, 3}));
}

TEST(OmbrinFirmware, AProjectorKilledDuringTheWaitEndsTheUpdateWithState5) {
    Wire wire;
    SkippingClock clock;
    OpenFirmware firmware(nullptr, wire.interpreter());
    firmware.setWaitLimits(std::chrono::milliseconds(200), std::chrono::milliseconds(20));
    ConnectTo mapping(wire->httpPort());
    FirmwareFile file("killed.bin", kImage);
    wire->setResult("installer:clearStatus", Json::Value(0));
    wire->setResult("installer:getStatus", installer(1));
    StateLog status;
    // The clock jumps for the whole update, so requests to the killed projector fail without a
    // real wait.
    std::thread update([&] { clock.skipping([&] { firmware.updateFirmware(file.widePath(), &status); }); });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Two status polls mean that the post has been accepted and the wait has begun. A kill before
    // that would test a failed post instead, and hadError would not stay false.
    while (wire->count("installer:getStatus") < 2 && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
    wire->kill();
    update.join();
    EXPECT_FALSE(firmware.hadError());
    ASSERT_FALSE(status.states().empty());
    // How many states come before the kill depends on timing, so only the last one is compared.
    EXPECT_EQ(status.states().back(), 5);
}

// One way for a post to fail. The arrange step gets the case's own server and runs before the
// update starts.
struct RefusedPostCase {
    const char* name;
    std::function<void(PlatformTesting::FakeHttpUploadServer&)> arrange;
    const char* reason;  // what the warning names after "Post upgrade file failed: ", in part
};

// Every answer holds the accepting text, so that only an answer taken for what it is passes.
// Without an event status nothing but the transfer's own end or limit ends the post. The stall
// limit is short only where the stall is under test.
TEST(OmbrinFirmware, APostAnsweredOutside2xxOrPastALimitFailsTheUpdate) {
    OmbrinTest::TestSettings settings;
    const std::string accepted = R"({"result": 0})";
    using Shape = PlatformTesting::FakeHttpUploadServer::ReplyShape;
    // The arrange steps capture the settings and the accepted text by reference, so they may run
    // only while this test's locals live.
    const RefusedPostCase cases[] = {
        {"404", [&](auto& web) { web.setReply("/cgi-bin/post", accepted, 404); }, "HTTP status 404"},
        {"500", [&](auto& web) { web.setReply("/cgi-bin/post", accepted, 500); }, "HTTP status 500"},
        {"stalls",
         [&](auto& web) {
             web.setStall(true);
             // Shortens the limit for this case alone; the loop below puts the longer one back
             // before the next case.
             settings.set("ombrinHttpStallTimeoutMs", 200);
         },
         "no byte moved for 200 ms"},
        {"endless",
         [&](auto& web) {
             // The reply begins with the accepted text and does not end, so the size limit has to
             // stop the transfer.
             web.setReply("/cgi-bin/post", accepted);
             web.setReplyShape(Shape::Endless);
         },
         "the reply passed 65536 bytes"},
        {"short",
         [&](auto& web) {
             // The reply breaks off before its announced length. The accepted text has arrived,
             // yet an incomplete transfer counts as failed.
             web.setReply("/cgi-bin/post", accepted);
             web.setReplyShape(Shape::Short);
         },
         "1000 bytes remaining"},
    };
    FirmwareFile file("limits.bin", kImage);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comes before the arrange step, which may override it. In the other order the stall case
        // would lose its 200 ms.
        settings.set("ombrinHttpStallTimeoutMs", 10000);
        Wire wire;
        OpenFirmware firmware(nullptr, wire.interpreter());
        PlatformTesting::FakeHttpUploadServer web;
        c.arrange(web);
        ConnectTo mapping(web.port());
        wire->setResult("installer:clearStatus", Json::Value(0));
        // The installer reports a finished update, so an error can come only from the post.
        wire->setResult("installer:getStatus", installer(3));
        // Created before the update so that it catches the warning the update writes.
        PlyraTest::LogCapture log("DeviceManager.Ombrin.OmbrinFirmware");
        firmware.updateFirmware(file.widePath());
        EXPECT_TRUE(firmware.hadError());
        EXPECT_TRUE(log.contains("Post upgrade file failed: ")) << c.reason;
        EXPECT_TRUE(log.contains(c.reason)) << c.reason;
        EXPECT_TRUE(web.waitForRequests(1));
        EXPECT_EQ(wire->count("installer:getStatus"), 0u);  // a failed post leaves nothing to wait for
    }
}

// On a real deadline, as the deadline is under test: the stall limit (1 s) never ends a post
// whose answer comes a byte every 100 ms; the deadline (2 s) does.
TEST(OmbrinFirmware, ADrippedAnswerFailsThePostByItsDeadline) {
    OmbrinTest::TestSettings settings;
    settings.set("ombrinHttpStallTimeoutMs", 1000);
    settings.set("ombrinHttpDeadlineBaseMs", 2000);
    // With no allowance per size the deadline is the base alone, 2000 ms whatever the file's
    // length.
    settings.set("ombrinHttpDeadlineMsPerMiB", 0);
    Wire wire;
    OpenFirmware firmware(nullptr, wire.interpreter());
    PlatformTesting::FakeHttpUploadServer web;
    // The text has 13 bytes and the spaces add 100; at 100 ms a byte that makes about 11.3 s, far
    // beyond the deadline.
    web.setReply("/cgi-bin/post", R"({"result": 0})" + std::string(100, ' '));  // 11 s of drip
    web.setReplyShape(PlatformTesting::FakeHttpUploadServer::ReplyShape::Drip);
    ConnectTo mapping(web.port());
    FirmwareFile file("drip.bin", kImage);
    wire->setResult("installer:clearStatus", Json::Value(0));
    wire->setResult("installer:getStatus", installer(3));
    const auto start = std::chrono::steady_clock::now();
    firmware.updateFirmware(file.widePath());  // no status: the installer cannot end the post
    // Allows one second over the 2 s deadline for slow machines, and still lies well below the
    // time the whole answer would take.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
    EXPECT_TRUE(firmware.hadError());
    EXPECT_EQ(wire->count("installer:getStatus"), 0u);
}
