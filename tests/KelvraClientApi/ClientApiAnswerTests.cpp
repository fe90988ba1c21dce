/*
 * Calls the client against a scripted fake projector and checks which outputs a call writes when
 * the answer fits, has the wrong shape, carries a refusal or does not come, and how unanswered
 * calls are counted. A test scripts a reply for a request number, makes the matching call and
 * compares the result code with the output variables. Those are often preset to telling values, so
 * an output left alone can be told from one that was written.
 */
#include "ClientApiTestSupport.h"
#include "KelvraTestSupport.h"

#include "DeviceManager/Kelvra/clientapi/ClientApi.h"
#include "DeviceManager/Kelvra/clientapi/data/FileList.h"
#include "DeviceManager/Kelvra/clientapi/data/MultiProjStatus.h"

#include <gtest/gtest.h>
#include <algorithm>

using KelvraTest::ConnectedClient;
using KelvraTest::QtMessageRecorder;
using LibClientApi::CClientApi;
using LibKelvra::CPqzMessage;
using PlyraTest::FakePqzProjector;

namespace {

// A reply marked silent leaves the request without an answer, which the calls below report as
// result 1.
FakePqzProjector::Reply silentReply() {
    FakePqzProjector::Reply reply;
    reply.silent = true;
    return reply;
}

// The callback runs later, when the projector builds its answer, so it must own what it uses. That
// is why the lambdas below capture their strings by value.
FakePqzProjector::Reply reply(std::function<void(CPqzMessage&)> fill, std::uint16_t code = 0) {
    FakePqzProjector::Reply r;
    r.resultCode = code;
    r.fill = std::move(fill);
    return r;
}

const char* kFileListXml = "<?xml version=\"1.0\"?><FileList><File><Name>a.bin</Name><Size>3</Size></File></FileList>";

}  // namespace

TEST(ClientApiAnswers, OutputsFollowTheResultAndTheAnswersShape) {
    ConnectedClient c;  // the requests scripted silent end soon; the others wait their own limits

    // Without an answer the output is still written: 77 becomes 0.
    c.script(1006, silentReply());
    qint32 access = 77;
    EXPECT_EQ(c.client.accessCall1006("a", "b", &access).toInt(), 1);
    EXPECT_EQ(access, 0);

    // The first parameter is an octet where a boolean is expected, which gives result 100. The
    // parameters after it are left unread: second stays false although the answer holds true, and
    // both texts keep their value.
    c.script(2201, reply([](CPqzMessage& m) {
                 m.setUInt8(0, 1);
                 m.setBool(1, true);
                 m.setLatin1(2, "x");
                 m.setLatin1(3, "y");
             }));
    bool first = false, second = false;
    QString firstText = "keep", secondText = "keep";
    EXPECT_EQ(c.client.backupRequest2201(true, "t", &first, &second, &firstText, &secondText).toInt(), 100);
    EXPECT_FALSE(second);
    EXPECT_EQ(firstText, "keep");
    c.script(2201, reply([](CPqzMessage& m) {
                 m.setBool(0, true);
                 m.setBool(1, true);
                 m.setLatin1(2, "x");
                 m.setLatin1(3, "y");
             }));
    EXPECT_EQ(c.client.backupRequest2201(true, "t", &first, &second, &firstText, &secondText).toInt(), 0);
    EXPECT_TRUE(first && second);
    EXPECT_EQ(firstText + secondText, "xy");

    // No reply is scripted for this request, so the projector's own default answer applies. The
    // call succeeds and leaves the setup as it was.
    LibClientApi::CScreenFileSetup setup;
    const QString before = setup.toXml(false, true);
    EXPECT_EQ(c.client.getScreenFileSetup("s", &setup).toInt(), 0);
    EXPECT_EQ(setup.toXml(false, true), before);

    c.script(3504, reply([](CPqzMessage& m) {
                 m.setXml(0,
                          "<UpgradeDetails><UpgradeComponent><Id>9</Id><Name>new</Name></UpgradeComponent>"
                          "</UpgradeDetails>");
             }));
    LibClientApi::CUpgradeDetails details;
    // The old component is there to show that an answer replaces the list. Appending would leave
    // two entries.
    details.components.append({1, "old", "1", "2"});
    EXPECT_EQ(c.client.getUpgradeDetails("pkg", &details).toInt(), 0);
    ASSERT_EQ(details.components.size(), 1);
    EXPECT_EQ(details.components[0].name, "new");

    // Silence clears the flag but leaves the list alone, so the file read beforehand is still
    // there.
    c.script(3514, silentReply());
    LibClientApi::CFileList list;
    list.fromXml(kFileListXml);
    bool listed = true;
    EXPECT_EQ(c.client.fileRequest3514(47, "t", &listed, &list).toInt(), 1);
    EXPECT_FALSE(listed);
    ASSERT_EQ(list.files().size(), 1);
    c.script(3514, reply([](CPqzMessage& m) { m.setXml(0, kFileListXml); }));
    list.files().clear();
    EXPECT_EQ(c.client.fileRequest3514(47, "t", &listed, &list).toInt(), 0);
    EXPECT_TRUE(listed);

    c.script(4029, reply([](CPqzMessage& m) { m.setUInt8(0, 42); }));
    quint8 octet = 0;
    EXPECT_EQ(c.client.request4029(&octet).toInt(), 0);
    EXPECT_EQ(octet, 42);

    // The answer starts with the number of pairs, here 2, followed by name and value in turn: A is
    // 5 and B is 7. They are merged into the map, so A changes from 1 to 5, B is added and C keeps
    // 3.
    c.script(1035, reply([](CPqzMessage& m) {
                 m.setInt32(0, 2);
                 m.setLatin1(1, "A");
                 m.setInt32(2, 5);
                 m.setLatin1(3, "B");
                 m.setInt32(4, 7);
             }));
    QMap<QString, int> values{{"A", 1}, {"C", 3}};
    EXPECT_EQ(c.client.testPatternRequest1035Kind2(&values).toInt(), 0);
    EXPECT_EQ(values, (QMap<QString, int>{{"A", 5}, {"B", 7}, {"C", 3}}));

    // The multi-projector reads take the answer's document whatever the result.
    const QString group =
        "<multiprojectorstatus><slavestatus><ip>10.0.0.2</ip><online>1</online></slavestatus>"
        "</multiprojectorstatus>";
    c.script(4003, reply([group](CPqzMessage& m) { m.setXml(0, group); }, 130));
    LibClientApi::CMultiProjStatus status;
    EXPECT_EQ(c.client.multiProjectorRequest4003(&status).toInt(), 130);
    ASSERT_EQ(status.secondaries().size(), 1);
    EXPECT_EQ(status.secondaries()[0].ip, "10.0.0.2");
    c.script(4003, silentReply());
    status.secondaries().clear();
    EXPECT_EQ(c.client.multiProjectorRequest4003(&status).toInt(), 1);
    EXPECT_TRUE(status.secondaries().isEmpty());

    // Unlike the multi-projector reads, a refused login does not take over the answer's value: 12
    // is sent, but loginAnswer keeps 5.
    c.script(1002, reply([](CPqzMessage& m) { m.setInt32(0, 12); }, 120));
    qint32 loginAnswer = 5;
    const auto refused = c.client.login("u", "bad", &loginAnswer);
    EXPECT_EQ(refused.toInt(), 120);
    EXPECT_EQ(std::string(refused.message()), "Login details provided are invalid.");
    EXPECT_EQ(loginAnswer, 5);
}

// A file list the projector answers with an entity that would expand it into 500 million
// characters is refused, and the refusal is the request's result.
TEST(ClientApiAnswers, AFileListDeclaringAnEntityFailsTheRequest) {
    ConnectedClient c;
    const QString hostile = KelvraTest::entityExpansionDocument(QStringLiteral("FileList"), QStringLiteral("Url"));
    c.projector.script(1020, reply([hostile](CPqzMessage& m) { m.setXml(0, hostile); }));
    LibClientApi::CFileList list;
    KelvraTest::ScopedLogRecorder log;
    const auto result = c.client.getFileList(47, &list);
    const auto messages = log.messages();
    // The exact text matters, as it shows that the document was turned down for declaring an
    // entity and not for some other XML error.
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& m) {
        return m ==
               "CFileList: An error occurred while processing XML [Documents declaring entities are not read.] "
               "Line 1, Column 1.";
    }));
    EXPECT_NE(result.toInt(), 0);
    EXPECT_STREQ(result.message(), "A general failure has occured.");
    EXPECT_TRUE(list.url().isEmpty());
    EXPECT_TRUE(list.files().isEmpty());

    // The same client and list then take an ordinary answer, so the refusal leaves nothing behind
    // that would block later requests.
    c.projector.script(1020, reply([](CPqzMessage& m) { m.setXml(0, kFileListXml); }));
    EXPECT_EQ(c.client.getFileList(47, &list).toInt(), 0);
    ASSERT_EQ(list.files().size(), 1);
    EXPECT_EQ(list.files()[0].name, "a.bin");
}

TEST(ClientApiCounting, UnansweredRequestsReportTheClientOnceOverTheLimit) {
    const QString line = QStringLiteral("Mesg got no response 5 times: 1030");
    {
        SCOPED_TRACE("with a device");
        ConnectedClient c;
        int reports = 0;
        QObject::connect(&c.client, &CClientApi::clientNonResponsive, [&] { ++reports; });
        c.script(1030, silentReply());
        QtMessageRecorder debug;
        // With a device two unanswered calls stay within the limit and the third goes over it,
        // which emits the signal and writes the line once.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(c.client.setShutter(true).toInt(), 1);
        EXPECT_EQ(reports, 0);
        EXPECT_EQ(debug.count(line), 0);
        EXPECT_EQ(c.client.setShutter(true).toInt(), 1);
        EXPECT_EQ(reports, 1);
        EXPECT_EQ(debug.count(line), 1);
        // An answered request sets the count of misses back to zero.
        EXPECT_EQ(c.client.accessCall1003().toInt(), 0);
        EXPECT_EQ(c.client.misses(), 0);
    }
    {
        SCOPED_TRACE("without a device");
        KelvraTest::WaitRecordingClient client;
        int reports = 0;
        QObject::connect(&client, &CClientApi::clientNonResponsive, [&] { ++reports; });
        QtMessageRecorder debug;
        // Without a device five calls stay within the limit and the sixth goes over it. The line
        // reads the same as in the case above.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(client.setShutter(true).toInt(), 1);
        EXPECT_EQ(reports, 0);
        EXPECT_EQ(debug.count(line), 0);
        EXPECT_EQ(client.setShutter(true).toInt(), 1);
        EXPECT_EQ(reports, 1);
        EXPECT_EQ(debug.count(line), 1);
    }
}
