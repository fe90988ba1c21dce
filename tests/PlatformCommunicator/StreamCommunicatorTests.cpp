/*
 * Covers the communicators that do not speak TCP to a device: named pipes, the JSON text capture
 * and the Tessaly output description. The pipe tests run in a temporary folder published through
 * HALVANE_PIPE_DIR, where a FakeNamedPipeServer answers each link through a responder function.
 * They check name handling, separate replies per link, and connecting while the server is busy.
 * The JSON communicator needs no server: what is written to it is kept as text, and requests with
 * an id produce replies that can be read back. The Tessaly one describes a target and refuses
 * reads and writes.
 */
#include "Communicator/ClientFactory.h"
#include "Communicator/Connector.h"
#include "Communicator/DeviceException.h"
#include "Communicator/JsonStringStreamCommunicator.h"
#include "Communicator/NamedPipeCommunicator.h"
#include "Communicator/TessalyCommunicator.h"
#include "Common/Utf.h"
#include "Common/XmlParse.h"
#include "Testing/FakeNamedPipeServer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using PlatformTesting::FakeNamedPipeServer;

namespace {

// Makes a single read, so a reply that arrives in pieces would be returned in part. Tests that
// must have the whole reply loop over readBytes instead.
std::string readSome(Communicator& communicator, int timeoutMs = 5000) {
    char buffer[256];
    const int count = communicator.readBytes(buffer, sizeof buffer, 1, timeoutMs);
    return count > 0 ? std::string(buffer, static_cast<size_t>(count)) : std::string();
}

// The size is passed explicitly because the JSON messages end in a zero byte that has to be sent
// too.
void write(Communicator& communicator, const std::string& text) {
    communicator.writeBytes(text.data(), static_cast<int>(text.size()), true, 1);
}

// Saves and loads in one step, through the same factory call that reads stored connections. Null
// means the saved element was refused, so callers check before they use the result.
std::unique_ptr<Communicator> rebuilt(const Communicator& communicator) {
    const auto document = Common::Xml::parseText(std::wstring_view(communicator.toXmlText()));
    return std::unique_ptr<Communicator>(ClientFactory::buildCommunicator(document->getDocumentElement()));
}

// A fresh pipe folder named by HALVANE_PIPE_DIR for one test, with a "pipes" subfolder so that a
// name escaping it can be caught in the parent.
class PipeFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/plyra-pipes-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_folder = m_root + "/pipes";
        ASSERT_EQ(::mkdir(m_folder.c_str(), 0700), 0);
        ::setenv("HALVANE_PIPE_DIR", m_folder.c_str(), 1);
    }
    // The variable is removed before the folder, so that later tests in the same process are not
    // pointed at a directory that has gone.
    void TearDown() override {
        ::unsetenv("HALVANE_PIPE_DIR");
        std::filesystem::remove_all(m_root);
    }
    // Parent of the pipe folder, and the place where a name starting with "../" would end up.
    std::string m_root;
    // The folder the environment variable names; pipe names are resolved inside it.
    std::string m_folder;
};

}  // namespace

TEST_F(PipeFolder, PipeNameReachesTheServerAndRoundTripsBytes) {
    FakeNamedPipeServer server(m_folder, "Prelumen", [](const std::string& in) { return "re:" + in; });
    NamedPipeCommunicator communicator(L"\\\\.\\pipe\\Prelumen");
    // The Windows-style prefix is stripped to find the file, while the location shown to users
    // keeps the name as it was given.
    EXPECT_EQ(communicator.socketPath(), m_folder + "/Prelumen");
    EXPECT_EQ(communicator.getLocationDes(), L"\\\\.\\pipe\\Prelumen");
    {
        Connector connector(&communicator);
        connector.writeBytes("ping\0", 5, true, 1);
        char buffer[64];
        std::string reply;
        // A stream may deliver the reply in pieces, so reading goes on until 8 bytes are there: 3
        // for "re:" and 5 for the ping with its zero byte.
        while (reply.size() < 8) {
            const int count = connector.readBytes(buffer, sizeof buffer, 1, 5000);
            ASSERT_GT(count, 0);
            reply.append(buffer, static_cast<size_t>(count));
        }
        EXPECT_EQ(reply, std::string("re:ping\0", 8));
    }
    EXPECT_EQ(server.received(), std::string("ping\0", 5));
    EXPECT_EQ(server.connections(), 1);
    // Silence reads as -1, and the link stays up.
    EXPECT_EQ(readSome(communicator, 20), "");
    EXPECT_TRUE(communicator.isConnected());
}

TEST_F(PipeFolder, ServerAnswersSeveralLinksAtOnceEachOnItsOwn) {
    FakeNamedPipeServer server(m_folder, "Shared", [](const std::string& in) { return "re:" + in; });
    NamedPipeCommunicator first(L"\\\\.\\pipe\\Shared");
    NamedPipeCommunicator second(L"\\\\.\\pipe\\Shared");
    write(first, "one");
    write(second, "two");  // while the first link stays open
    // Reading the second link first shows that its answer does not wait behind the unread one on
    // the first link.
    EXPECT_EQ(readSome(second), "re:two");
    EXPECT_EQ(readSome(first), "re:one");
    EXPECT_EQ(server.connections(), 2);
    // From here on the server still answers but keeps no input, so the received text stays at
    // "one" plus "two", 6 bytes, although "three" is sent.
    server.setRecording(false);
    write(first, "three");
    EXPECT_EQ(readSome(first), "re:three");
    EXPECT_EQ(server.received().size(), 6u) << "nothing kept while not recording";
}

TEST_F(PipeFolder, EscapingAndOverlongNamesAreRefusedWithoutTouchingFiles) {
    // A server where "../x" would lead: it must never see a connection.
    FakeNamedPipeServer escaped(m_root, "x");
    // The names cover climbing out of the folder, a separator inside the name, the same climb
    // behind the pipe prefix, a prefix with nothing after it, an empty name, and 120 letters,
    // which together with the folder is more than a Unix socket address can hold (108 bytes on
    // Linux).
    const std::wstring names[] = {L"../x",          L"a/b", L"\\\\.\\pipe\\../x",
                                  L"\\\\.\\pipe\\", L"",    std::wstring(120, L'p')};
    for (const auto& name : names) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        // Construction accepts whatever it is given; the refusal comes with the first exchange,
        // for reading as well as writing.
        NamedPipeCommunicator communicator(name);
        EXPECT_THROW(write(communicator, "x"), DeviceNotConnectedException);
        EXPECT_THROW(readSome(communicator, 10), DeviceNotConnectedException);
        EXPECT_FALSE(communicator.isConnected());
    }
    EXPECT_EQ(escaped.connections(), 0);
    // The pipe folder must still be empty: the server above has its socket in the parent, and a
    // refused name may not leave a file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder), std::filesystem::directory_iterator()), 0);
}

TEST_F(PipeFolder, ClosedServerAndMissingPipeRaiseNotConnected) {
    NamedPipeCommunicator missing(L"\\\\.\\pipe\\Nobody");
    EXPECT_THROW(write(missing, "x"), DeviceNotConnectedException);

    // Built without a responder, the server sends back what it receives, so "a" is answered by
    // "a".
    auto server = std::make_unique<FakeNamedPipeServer>(m_folder, "Gone");
    NamedPipeCommunicator communicator(L"Gone");
    write(communicator, "a");
    // Reading the answer first makes sure the server has really taken this link before it is
    // destroyed.
    EXPECT_EQ(readSome(communicator), "a");
    server.reset();
    // Expects the base class, since the way the server ends may surface as a close or as a reset.
    EXPECT_THROW(readSome(communicator), DeviceException);
    EXPECT_FALSE(communicator.isConnected());
}

// Fifteen links, one per thread, connect at the same moment to a server that is busy answering
// another link (its responder holds until all fifteen connects have returned): every connect
// finds a place in the queue, then every link gets its own replies, and no thread ends with an
// exception.
TEST_F(PipeFolder, FifteenLinksConnectingToABusyServerEachGetTheirOwnReplies) {
    constexpr int kLinks = 15;
    constexpr int kRoundTrips = 40;
    std::mutex mutex;  // guards the two below
    std::condition_variable changed;
    bool holding = false;
    int connected = 0;  // connects that returned, whether they succeeded or not
    // Declared after the mutex, the condition variable and the flags that its responder captures,
    // so it is destroyed before them and cannot call into objects that are gone.
    FakeNamedPipeServer server(m_folder, "Crowd", [&](const std::string& in) -> std::string {
        if (in != "hold")
            return "re:" + in;
        std::unique_lock<std::mutex> lock(mutex);
        holding = true;
        changed.notify_all();
        // Waiting releases the mutex, which the connecting threads need in order to count
        // themselves. The limit of 20 seconds turns a connect that never returns into a failed
        // check instead of a test that hangs.
        changed.wait_for(lock, std::chrono::seconds(20), [&] { return connected == kLinks; });
        return "held";
    });
    server.setRecording(false);

    NamedPipeCommunicator holder(L"Crowd");
    std::string held;
    std::thread holderThread([&] {
        // An exception that leaves a thread function ends the whole process, so it is turned into
        // a text that the check after the join will reject.
        try {
            write(holder, "hold");
            // The 30 seconds are longer than the 20 the responder may hold, so a full hold does
            // not look like a missing reply.
            held = readSome(holder, 30000);
        } catch (...) {
            held = "threw";
        }
    });
    bool serverHolds = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The links may not start before the server is inside its responder, otherwise they would
        // connect to an idle server and the queue would go untested.
        serverHolds = changed.wait_for(lock, std::chrono::seconds(20), [&] { return holding; });
    }
    if (!serverHolds) {
        // FAIL returns from the test, and destroying a thread that has not been joined would end
        // the process, so the join comes first.
        holderThread.join();
        FAIL() << "the server never took the holding request";
    }

    std::vector<std::unique_ptr<NamedPipeCommunicator>> links;
    for (int t = 0; t < kLinks; ++t)
        links.push_back(std::make_unique<NamedPipeCommunicator>(L"\\\\.\\pipe\\Crowd"));
    std::atomic<int> ready{0};
    std::atomic<int> replied{0};
    std::vector<std::string> failures(kLinks);  // each thread writes its own entry
    std::vector<std::thread> threads;
    for (int t = 0; t < kLinks; ++t)
        threads.emplace_back([&, t] {
            const std::string name = "link " + std::to_string(t);
            // Each thread announces itself and then spins until all 15 are there, which brings the
            // connects as close together as possible.
            ++ready;
            while (ready.load() < kLinks)
                std::this_thread::yield();
            try {
                // The inner try counts a failed connect as well. Without that, connected would
                // never reach 15 and the responder would hold for its full 20 seconds. The
                // exception is then passed on to the outer handlers, which record it.
                try {
                    links[t]->connect();
                } catch (...) {
                    std::lock_guard<std::mutex> lock(mutex);
                    ++connected;
                    changed.notify_all();
                    throw;
                }
                {
                    // The count changes under the mutex because the responder's wait reads it
                    // there; otherwise the last wake-up could be missed.
                    std::lock_guard<std::mutex> lock(mutex);
                    ++connected;
                    changed.notify_all();
                }
                for (int k = 0; k < kRoundTrips; ++k) {
                    // Link and call number make each request unique, so a reply meant for another
                    // link or an earlier call is recognised. "link 3 call 7;" has 14 characters,
                    // and its reply is complete at 17 with the "re:" in front.
                    const std::string request = name + " call " + std::to_string(k) + ";";
                    Connector connector(links[t].get());
                    connector.writeBytes(request.data(), static_cast<int>(request.size()), true, 1);
                    std::string reply;
                    char buffer[256];
                    while (reply.size() < request.size() + 3) {
                        const int count = connector.readBytes(buffer, sizeof buffer, 1, 30000);
                        // A timeout gives up on this link and records the request. The return also
                        // destroys the Connector, which frees the link's lock.
                        if (count <= 0) {
                            failures[t] = "no reply to " + request;
                            return;
                        }
                        reply.append(buffer, static_cast<size_t>(count));
                    }
                    if (reply != "re:" + request) {
                        failures[t] = "\"" + reply + "\" answered " + request;
                        return;
                    }
                    ++replied;
                }
            } catch (const DeviceException& e) {
                failures[t] = name + " threw: " + Common::wideToUtf8(e.getMessage());
            } catch (...) {
                failures[t] = name + " threw";
            }
        });
    // Nothing below may be read before the joins: the failures entries are plain strings that the
    // threads write without a lock.
    for (auto& thread : threads)
        thread.join();
    holderThread.join();
    EXPECT_EQ(held, "held");
    for (const std::string& failure : failures)
        EXPECT_EQ(failure, "");
    // 15 links with 40 round trips each make 600 replies, so a thread that stopped early shows up
    // here even if it left no message.
    EXPECT_EQ(replied.load(), kLinks * kRoundTrips);
    // The extra one is the holder. An exact count means that no link was dropped and quietly
    // opened again along the way.
    EXPECT_EQ(server.connections(), kLinks + 1);
    for (const auto& link : links)
        EXPECT_TRUE(link->isConnected());
}

// Saves the name with its prefix and escapes the angle brackets; loading has to undo both the
// markup and nothing else. No exchange takes place, so the pipe folder fixture is not needed.
TEST(NamedPipeCommunicatorXml, WritesTheNameAndReadsBack) {
    NamedPipeCommunicator communicator(L"\\\\.\\pipe\\Pre<lu>men");
    EXPECT_EQ(
        communicator.toXmlText(),
        L"<connection type=\"NAMEDPIPE\">\n\t<namedpipe>\\\\.\\pipe\\Pre&lt;lu&gt;men</namedpipe>\n</connection>\n");
    const auto back = rebuilt(communicator);
    ASSERT_NE(dynamic_cast<NamedPipeCommunicator*>(back.get()), nullptr);
    EXPECT_EQ(back->getLocationDes(), L"\\\\.\\pipe\\Pre<lu>men");
    const std::unique_ptr<Communicator> copy(ClientFactory::copyCommunicator(&communicator));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getType(), L"NAMEDPIPE");
    EXPECT_EQ(copy->getLocationDes(), communicator.getLocationDes());
}

TEST(JsonStringStreamCommunicator, AnswersRequestsWithIdsAndDrainsTheText) {
    JsonStringStreamCommunicator communicator(L"capture");
    // The zero byte that ends a message is appended as a character, since a literal converted to a
    // string would stop before it. The second id, inside params, must not be mistaken for the
    // request's own.
    const std::string request =
        std::string("{\"id\":7,\"jsonrpc\":\"2.0\",\"method\":\"a\",\"params\":{\"id\":9}}\n") + '\0';
    const std::string notification = std::string("{\"jsonrpc\":\"2.0\",\"method\":\"n\",\"params\":[\"id\"]}\n") + '\0';
    write(communicator, request);
    write(communicator, notification);

    char buffer[256];
    const int count = communicator.readBytes(buffer, sizeof buffer, 1, 10000);
    ASSERT_GT(count, 0);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(count)),
              std::string("{\"id\":7,\"jsonrpc\":\"2.0\",\"result\":{}}") + '\0');
    // One reply for two messages: the notification has no id of its own, only the word inside its
    // params array, so nothing is left to read.
    EXPECT_EQ(communicator.readBytes(buffer, sizeof buffer, 1, 10000), -1);

    const std::string both =
        "{\"id\":7,\"jsonrpc\":\"2.0\",\"method\":\"a\",\"params\":{\"id\":9}}\n"
        "{\"jsonrpc\":\"2.0\",\"method\":\"n\",\"params\":[\"id\"]}\n";
    // The kept text has the line breaks but not the zero bytes. takeText returns what has come in
    // since the last take, so the second call is empty, while getText still gives the whole text.
    EXPECT_EQ(communicator.takeText(), both);
    EXPECT_EQ(communicator.takeText(), "");
    EXPECT_EQ(communicator.getText(), both);
    // There is no connection element for a capture, so it cannot be saved and restored like the
    // others.
    EXPECT_EQ(communicator.toXmlText(), L"");
}

TEST(JsonStringStreamCommunicator, WritersOnSeveralThreadsLoseNoTextAndNoReply) {
    JsonStringStreamCommunicator communicator(L"capture");
    constexpr int kThreads = 4;
    constexpr int kEach = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&, t] {
            // The ids run from 0 to 799 without repeats, for example 2 * 200 + 5 = 405 for the
            // sixth message of the third writer.
            for (int i = 0; i < kEach; ++i)
                write(communicator, "{\"id\":" + std::to_string(t * kEach + i) + "}\n" + '\0');
        });
    std::string taken;
    // Takes text while the writers are still adding to it. The string belongs to this thread until
    // the join, after which the test collects the rest.
    std::thread taker([&] {
        for (int i = 0; i < 100; ++i)
            taken += communicator.takeText();
    });
    for (auto& writer : writers)
        writer.join();
    taker.join();
    taken += communicator.takeText();
    EXPECT_EQ(std::count(taken.begin(), taken.end(), '\n'), kThreads * kEach);
    // The pieces taken along the way must add up to the complete text, so nothing was lost or
    // handed out twice between two takes.
    EXPECT_EQ(communicator.getText().size(), taken.size());
    int replies = 0;
    char buffer[64];
    std::string all;
    // With 64 bytes per read, a reply can be split across two reads, so the pieces are joined
    // first and the zero bytes that end the replies are counted afterwards. The loop stops at the
    // first read that yields nothing.
    for (int count; (count = communicator.readBytes(buffer, sizeof buffer, 1, 0)) > 0;)
        all.append(buffer, static_cast<size_t>(count));
    replies = static_cast<int>(std::count(all.begin(), all.end(), '\0'));
    EXPECT_EQ(replies, kThreads * kEach);
}

TEST(JsonStringStreamCommunicator, FindsOnlyTheTopLevelId) {
    struct Case {
        const char* json;
        const char* id;
    };
    // The id is returned as raw JSON, quotes and escapes included, so it can go into a reply
    // unchanged. Ids in nested objects, in text that merely looks like a key, or below a top-level
    // array do not count, and cut-off or empty input gives an empty string.
    const Case cases[] = {
        {"{\"id\":7}", "7"},
        {" { \"method\" : \"x\" , \"id\" : \"a\\\"b\" }", "\"a\\\"b\""},
        {"{\"params\":{\"id\":3},\"x\":\"\\\"id\\\":4\"}", ""},
        {"{\"params\":[{\"id\":3}],\"id\":12}", "12"},
        {"[{\"id\":1}]", ""},
        {"", ""},
        {"{\"id\"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(JsonStringStreamCommunicator::requestId(c.json), c.id);
    }
}

TEST(TessalyCommunicator, DescribesTheOutputAndCarriesNoBytes) {
    const TessalyConnectionInfo info{L"10.0.0.5", 3, {1, 2}};
    EXPECT_EQ(info.locationDesc(), L"10.0.0.5/3/1.2");
    EXPECT_EQ(info.tag.toString(), "1.2");
    EXPECT_EQ(info.toXmlString(),
              L"<connection type=\"TESSALY\" address=\"10.0.0.5\" domain=\"3\" site=\"1\" device=\"2\"/>");

    TessalyCommunicator communicator(info);
    EXPECT_EQ(communicator.getType(), L"TESSALY");
    EXPECT_EQ(communicator.getTypeDes(), L"Tessaly Output");
    EXPECT_EQ(communicator.getLocationDes(), L"10.0.0.5/3/1.2");
    try {
        readSome(communicator, 10);
        FAIL() << "read succeeded";
    } catch (const DeviceException& e) {
        // The message is checked as well as the type, so that a failed connection attempt could
        // not pass for the refusal meant here.
        EXPECT_EQ(e.getMessage(), L"TessalyCommunicator has no byte stream");
    }
    EXPECT_THROW(write(communicator, "x"), DeviceException);

    // Comparing the fields one by one shows that site and device were not swapped on the way
    // through XML, which is why the sample uses different numbers for them.
    const auto back = rebuilt(communicator);
    const auto* tessaly = dynamic_cast<TessalyCommunicator*>(back.get());
    ASSERT_NE(tessaly, nullptr);
    EXPECT_EQ(tessaly->getInfo().address, L"10.0.0.5");
    EXPECT_EQ(tessaly->getInfo().domain, 3);
    EXPECT_EQ(tessaly->getInfo().tag.site, 1);
    EXPECT_EQ(tessaly->getInfo().tag.device, 2);
}

TEST(TessalyCommunicator, IncompleteElementsBuildNothing) {
    // The Tessaly rows lack an address, have a domain that is no number, lack a device, or give a
    // domain too large for a 32-bit integer. The pipe rows use another child name and a name that
    // is blank once trimmed. Each must be refused as a whole, with no default filled in.
    const wchar_t* texts[] = {
        L"<connection type=\"TESSALY\" domain=\"3\" site=\"1\" device=\"2\"/>",
        L"<connection type=\"TESSALY\" address=\"h\" domain=\"x\" site=\"1\" device=\"2\"/>",
        L"<connection type=\"TESSALY\" address=\"h\" domain=\"3\" site=\"1\"/>",
        L"<connection type=\"TESSALY\" address=\"h\" domain=\"99999999999\" site=\"1\" device=\"2\"/>",
        L"<connection type=\"NAMEDPIPE\"><pipe>old</pipe></connection>",
        L"<connection type=\"NAMEDPIPE\"><namedpipe> </namedpipe></connection>",
    };
    for (const wchar_t* text : texts) {
        // Copying the wide characters one by one into a narrow string is enough here because the
        // texts are plain ASCII.
        SCOPED_TRACE(std::string(text, text + std::wcslen(text)));
        const auto document = Common::Xml::parseText(std::wstring_view(text));
        EXPECT_EQ(ClientFactory::buildCommunicator(document->getDocumentElement()), nullptr);
    }
}
