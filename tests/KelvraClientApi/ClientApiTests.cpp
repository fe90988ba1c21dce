#include "ClientApiTestSupport.h"
#include "KelvraTestSupport.h"

#include "DeviceManager/Kelvra/clientapi/ClientApi.h"
#include "DeviceManager/Kelvra/clientapi/data/FileList.h"

#include <gtest/gtest.h>
#include <QMetaMethod>
#include <functional>
#include <set>
#include <string>

using KelvraTest::ConnectedClient;
using LibClientApi::CClientApi;
using LibKelvra::CPqzMessage;
using LibKelvra::CResultCode;

namespace {

std::string latin1(CPqzMessage& message, std::uint32_t index) {
    std::string text;
    EXPECT_TRUE(message.getStdString(index, text)) << "parameter " << index;
    return text;
}

std::string bytesOf(CPqzMessage& message, std::uint32_t index) {
    QByteArray bytes;
    EXPECT_TRUE(message.getBytes(index, bytes)) << "parameter " << index;
    return bytes.toStdString();
}

bool boolOf(CPqzMessage& message, std::uint32_t index) {
    bool value = false;
    EXPECT_TRUE(message.getBool(index, value)) << "parameter " << index;
    return value;
}

std::int32_t int32Of(CPqzMessage& message, std::uint32_t index) {
    std::int32_t value = -1;
    EXPECT_TRUE(message.getInt32(index, value)) << "parameter " << index;
    return value;
}

std::vector<std::uint32_t> indexes(std::initializer_list<std::uint32_t> list) {
    return list;
}

}  // namespace

TEST(ClientApiObject, StartsWithItsUpdateOidsInterfacesAndSignalOrder) {
    CClientApi client;
    EXPECT_EQ(client.protocolVersion(), 2);
    EXPECT_TRUE(client.statusCache().items().isEmpty());
    EXPECT_EQ(client.updateOids(),
              (QList<int>{54, 2011, 3004, 3505, 9000, 9004, 9005, 9006, 9007, 9008, 9009, 9010, 9011, 9012, 9013}));

    EXPECT_EQ(client.qt_metacast("IStatusApi"), static_cast<void*>(static_cast<LibClientApi::IStatusApi*>(&client)));
    EXPECT_EQ(client.qt_metacast("IFileManagementApi"),
              static_cast<void*>(static_cast<LibClientApi::IFileManagementApi*>(&client)));
    EXPECT_NE(client.qt_metacast("IStatusApi"), client.qt_metacast("IFileManagementApi"));
    EXPECT_EQ(client.qt_metacast("LibKelvra::CPqzClientBase"),
              static_cast<void*>(static_cast<LibKelvra::CPqzClientBase*>(&client)));
    EXPECT_EQ(client.qt_metacast("LibClientApi::CClientApi"), static_cast<void*>(&client));
    EXPECT_EQ(client.qt_metacast("IUnknownApi"), nullptr);

    const char* const signalNames[] = {"updateIngestStatus",
                                       "updateUpgradeStatus",
                                       "updateStatus",
                                       "updateLampChange",
                                       "updateSource",
                                       "updateMcgd",
                                       "updateTcgd",
                                       "update3DSetup",
                                       "updateScreenFileSetupData",
                                       "updateMultiProjStatus",
                                       "updateSerialApiMsg",
                                       "updateLog",
                                       "updateFile",
                                       "updateAutomationStatus",
                                       "updateLuminance",
                                       "update",
                                       "newWarpFileAdded"};
    const QMetaObject* meta = client.metaObject();
    const int offset = meta->methodOffset();
    ASSERT_EQ(meta->methodCount() - offset, 19);
    for (int i = 0; i < 17; ++i) {
        SCOPED_TRACE(signalNames[i]);
        EXPECT_EQ(meta->method(offset + i).name().toStdString(), signalNames[i]);
        EXPECT_EQ(meta->method(offset + i).methodType(), QMetaMethod::Signal);
    }
    EXPECT_EQ(meta->method(offset + 2).parameterNames(), QList<QByteArray>{"statusItems"});
    EXPECT_EQ(meta->method(offset + 12).parameterNames(), (QList<QByteArray>{"type", "file", "name"}));
    EXPECT_EQ(meta->method(offset + 17).methodSignature().toStdString(), "disconnected()");
    EXPECT_EQ(meta->method(offset + 18).methodSignature().toStdString(), "delayedUpdate(LibKelvra::CPqzMessage)");
    EXPECT_EQ(meta->method(offset + 18).access(), QMetaMethod::Private);
}

TEST(ClientApiFrames, FirstShutterRequestAndBothLoginForms) {
    {
        ConnectedClient c;
        EXPECT_EQ(c.client.setShutter(true).toInt(), 0);
        const std::string expected = {'\x7B', '\x02', '\x34', '\x2B', '\x02', '\x00', '\x01', '\x06', '\x04',
                                      '\x00', '\x00', '\x00', '\x00', '\x00', '\x00', '\x00', '\x01', '\x00',
                                      '\x07', '\x00', '\x00', '\x00', '\x00', '\x02', '\x09', '\x01'};
        EXPECT_EQ(c.projector.tcp().received(0), expected);
    }
    struct LoginCase {
        int version;
        std::string oidPart;
        std::string tail;
    };
    const LoginCase cases[] = {
        {2, std::string("\x01\xEA\x03", 3),
         std::string("\x0E\x00\x00\x00\x00\x02\x0C\x75\x01\x00\x00\x00\x02\x0C\x70", 15)},
        {1, std::string("\x01\x01\x00", 3),
         std::string("\x0E\x01\x00\x00\x00\x02\x75\x00\x02\x00\x00\x00\x02\x70\x00", 15)},
    };
    for (const LoginCase& test : cases) {
        SCOPED_TRACE(test.version);
        ConnectedClient c;
        c.client.setProtocolVersion(test.version);
        EXPECT_EQ(c.client.login(QStringLiteral("u"), QStringLiteral("p")).toInt(), 0);
        const std::string frame = c.projector.tcp().received(0);
        ASSERT_GE(frame.size(), test.tail.size());
        EXPECT_NE(frame.find(test.oidPart), std::string::npos);
        EXPECT_EQ(frame.substr(frame.size() - test.tail.size()), test.tail);
    }
}

TEST(ClientApiFrames, EachOperationSendsItsOidTypeAndParameters) {
    struct Case {
        const char* name;
        std::function<CResultCode(CClientApi&)> call;
        int oid;
        int type;
        std::vector<std::uint32_t> params;
        std::function<void(CPqzMessage&)> check;
    };
    const QByteArray mebibyte(1048576, 'z');
    const Case cases[] = {
        {"drawTestPatternBoxes",
         [](CClientApi& c) {
             return c.drawTestPatternBoxes({QPoint(10, 20), QPoint(30, 40)}, 8, 8, 0x112233, true);
         },
         1039, 1, indexes({0, 1, 2, 3, 4, 5, 6}),
         [](CPqzMessage& m) {
             EXPECT_EQ(latin1(m, 0), "10,20|30,40|");
             EXPECT_EQ(bytesOf(m, 1), std::string("\x08\x00", 2));
             EXPECT_EQ(bytesOf(m, 2), std::string("\x08\x00", 2));
             EXPECT_EQ(bytesOf(m, 3) + bytesOf(m, 4) + bytesOf(m, 5), "\x11\x22\x33");
             EXPECT_TRUE(boolOf(m, 6));
         }},
        {"drawTestPatternBoxes without points",
         [](CClientApi& c) { return c.drawTestPatternBoxes({}, 1, 2, 0, false); }, 1039, 1,
         indexes({0, 1, 2, 3, 4, 5, 6}), [](CPqzMessage& m) { EXPECT_EQ(latin1(m, 0), ""); }},
        {"request4029 without output", [](CClientApi& c) { return c.request4029(nullptr); }, 4029, 2, {}, nullptr},
        {"request1063", [](CClientApi& c) { return c.request1063(-7, true); }, 1063, 1, indexes({0, 1, 2}),
         [](CPqzMessage& m) {
             EXPECT_EQ(int32Of(m, 0), -7);
             EXPECT_FALSE(boolOf(m, 1));
             EXPECT_TRUE(boolOf(m, 2));
         }},
        {"request4030", [](CClientApi& c) { return c.request4030("a", "b"); }, 4030, 1, indexes({0, 1}),
         [](CPqzMessage& m) { EXPECT_EQ(latin1(m, 0) + latin1(m, 1), "ab"); }},
        {"uploadFile of the limit",
         [mebibyte](CClientApi& c) { return c.uploadFile(47, QStringLiteral("w.bin"), mebibyte); }, 1024, 1,
         indexes({0, 1, 2}),
         [mebibyte](CPqzMessage& m) {
             EXPECT_EQ(int32Of(m, 0), 47);
             EXPECT_EQ(latin1(m, 1), "w.bin");
             EXPECT_EQ(latin1(m, 2), mebibyte.toBase64().toStdString());
         }},
        {"uploadFile of nothing", [](CClientApi& c) { return c.uploadFile(8, QStringLiteral("e"), QByteArray()); },
         1024, 1, indexes({0, 1, 2}), [](CPqzMessage& m) { EXPECT_EQ(latin1(m, 2), ""); }},
        {"uploadFile Base64 padding", [](CClientApi& c) { return c.uploadFile(8, QStringLiteral("e"), "ab?"); }, 1024,
         1, indexes({0, 1, 2}), [](CPqzMessage& m) { EXPECT_EQ(latin1(m, 2), "YWI/"); }},
        {"lampRequest3007 off", [](CClientApi& c) { return c.lampRequest3007(); }, 3007, 1, indexes({0, 1, 2}),
         [](CPqzMessage& m) {
             EXPECT_FALSE(boolOf(m, 0));
             EXPECT_EQ(int32Of(m, 1), 0);
             EXPECT_EQ(int32Of(m, 2), 0);
         }},
        {"lampRequest3007 on", [](CClientApi& c) { return c.lampRequest3007(5, 6); }, 3007, 1, indexes({0, 1, 2}),
         [](CPqzMessage& m) {
             EXPECT_TRUE(boolOf(m, 0));
             EXPECT_EQ(int32Of(m, 1) * 10 + int32Of(m, 2), 56);
         }},
        {"lampRequest3003", [](CClientApi& c) { return c.lampRequest3003("a", "b", "c", 4, 5); }, 3003, 1,
         indexes({0, 1, 2, 3, 4}),
         [](CPqzMessage& m) { EXPECT_EQ(latin1(m, 0) + latin1(m, 2) + std::to_string(int32Of(m, 4)), "ac5"); }},
        {"lampRequest3013", [](CClientApi& c) { return c.lampRequest3013("a", "b"); }, 3013, 1, indexes({0, 1}),
         nullptr},
        {"testPatternRequest1028",
         [](CClientApi& c) { return c.testPatternRequest1028(true, false, true, 9u, false, true); }, 1028, 1,
         indexes({0, 1, 2, 3, 4, 5, 6}),
         [](CPqzMessage& m) {
             EXPECT_EQ(bytesOf(m, 3), std::string(4, '\0'));
             EXPECT_EQ(bytesOf(m, 4), std::string("\x09\x00\x00\x00", 4));
             EXPECT_TRUE(boolOf(m, 0) && !boolOf(m, 1) && boolOf(m, 2) && !boolOf(m, 5) && boolOf(m, 6));
         }},
        {"testPatternRequest1035Kind3", [](CClientApi& c) { return c.testPatternRequest1035Kind3(nullptr); }, 1035, 1,
         indexes({0}), [](CPqzMessage& m) { EXPECT_EQ(bytesOf(m, 0), "\x03"); }},
        {"playbackRequest63", [](CClientApi& c) { return c.playbackRequest63(); }, 63, 1, indexes({1}),
         [](CPqzMessage& m) { EXPECT_EQ(bytesOf(m, 1), std::string(8, '\0')); }},
        {"setLampPower", [](CClientApi& c) { return c.setLampPower(true); }, 3000, 1, indexes({0}),
         [](CPqzMessage& m) {
             EXPECT_TRUE(boolOf(m, 0));
             EXPECT_TRUE(m.hasParam(0, 9));
         }},
        {"getFileList", [](CClientApi& c) { return c.getFileList(47, nullptr); }, 1020, 1, indexes({0}),
         [](CPqzMessage& m) { EXPECT_EQ(int32Of(m, 0), 47); }},
        {"saveFile", [](CClientApi& c) { return c.saveFile(3, "lens"); }, 1021, 1, indexes({0, 1}), nullptr},
        {"selectFile", [](CClientApi& c) { return c.selectFile(47, "w"); }, 1022, 1, indexes({0, 1}), nullptr},
        {"deleteFile", [](CClientApi& c) { return c.deleteFile(47, "w"); }, 1023, 1, indexes({0, 1}),
         [](CPqzMessage& m) { EXPECT_EQ(latin1(m, 1), "w"); }},
        {"revertFile", [](CClientApi& c) { return c.revertFile("w"); }, 1048, 1, indexes({0}),
         [](CPqzMessage& m) { EXPECT_EQ(latin1(m, 0), "w"); }},
        {"getScreenFileSetup", [](CClientApi& c) { return c.getScreenFileSetup("s", nullptr); }, 4015, 2, indexes({0}),
         nullptr},
        {"backupRequest1012", [](CClientApi& c) { return c.backupRequest1012(0x0102030405060708ULL, true); }, 1012, 1,
         indexes({0, 1}), [](CPqzMessage& m) { EXPECT_EQ(bytesOf(m, 0), "\x08\x07\x06\x05\x04\x03\x02\x01"); }},
        {"marriageRequest1211", [](CClientApi& c) { return c.marriageRequest1211(); }, 1211, 1, {}, nullptr},
        {"usersCall1005", [](CClientApi& c) { return c.usersCall1005("a", "b", "c", 3); }, 1005, 1,
         indexes({0, 1, 2, 3}), [](CPqzMessage& m) { EXPECT_EQ(int32Of(m, 3), 3); }},
    };
    ConnectedClient c;
    std::size_t count = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(test.call(c.client).toInt(), 0);
        const std::vector<CPqzMessage> requests = c.requests(++count);
        ASSERT_EQ(requests.size(), count);
        CPqzMessage request = requests.back();
        EXPECT_EQ(request.oid(), test.oid);
        EXPECT_EQ(request.messageType(), test.type);
        EXPECT_EQ(request.paramIndexes(), test.params);
        if (test.check)
            test.check(request);
    }
}

TEST(ClientApiFrames, OperationsWaitTheirOwnTimeLimits) {
    struct Case {
        const char* name;
        std::function<CResultCode(CClientApi&)> call;
        int timeoutMs;
    };
    const Case cases[] = {
        {"basicControlRequest30", [](CClientApi& c) { return c.basicControlRequest30(true); }, 30000},
        {"getFileList", [](CClientApi& c) { return c.getFileList(47, nullptr); }, 15000},
        {"selectFile", [](CClientApi& c) { return c.selectFile(47, "w"); }, 15000},
        {"revertFile", [](CClientApi& c) { return c.revertFile("w"); }, 15000},
        {"uploadFile", [](CClientApi& c) { return c.uploadFile(47, "w", "x"); }, 10000},
        {"upgradeRequest3500", [](CClientApi& c) { return c.upgradeRequest3500("p", 1); }, 60000},
        {"setShutter", [](CClientApi& c) { return c.setShutter(false); }, 5000},
        {"login", [](CClientApi& c) { return c.login("u", "p"); }, 5000},
    };
    ConnectedClient c;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        c.client.waits.clear();
        test.call(c.client);
        ASSERT_EQ(c.client.waits.size(), 1u);
        EXPECT_EQ(c.client.waits[0].timeoutMs, test.timeoutMs);
    }
}

TEST(ClientApiFrames, RefusedCallsSendNothing) {
    struct Case {
        const char* name;
        std::function<CResultCode(CClientApi&)> call;
        int code;
    };
    bool flag = false;
    QString text;
    LibClientApi::CFileList list;
    const Case cases[] = {
        {"uploadFile over the limit", [](CClientApi& c) { return c.uploadFile(47, "w", QByteArray(1048577, 'z')); },
         178},
        {"getStatusItem without item", [](CClientApi& c) { return c.getStatusItem(701, nullptr, false); }, 801},
        {"backupRequest2201 without outputs",
         [&](CClientApi& c) { return c.backupRequest2201(true, "t", &flag, &flag, &text, nullptr); }, 130},
        {"fileRequest3514 without list", [&](CClientApi& c) { return c.fileRequest3514(1, "t", &flag, nullptr); }, 130},
        {"screenRequest4009 without document", [](CClientApi& c) { return c.screenRequest4009(nullptr); }, 130},
    };
    ConnectedClient c;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const CResultCode result = test.call(c.client);
        EXPECT_EQ(result.toInt(), test.code);
        EXPECT_STRNE(result.message(), "Undefined");
    }
    EXPECT_EQ(std::string(cases[0].call(c.client).message()), "File size exceeds limits.");
    c.client.accessCall1003();
    const auto requests = c.requests(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].oid(), 1003);
    EXPECT_TRUE(c.client.waits.size() == 1u);
}

TEST(ClientApiObject, AnswersEachOfItsFortyOneInterfacesByName) {
    CClientApi client;
    const char* const names[] = {"IBasicProjectorControlApi",
                                 "IStatusApi",
                                 "IUserAccessControlApi",
                                 "IUsersApi",
                                 "INetworkApi",
                                 "IBackupRestoreApi",
                                 "IFileManagementApi",
                                 "IILSApi",
                                 "ILampApi",
                                 "IAtmosApi",
                                 "IAudioApi",
                                 "ISNMPApi",
                                 "IMarriageApi",
                                 "ITestPatternApi",
                                 "IChannelApi",
                                 "I3DApi",
                                 "ITimeApi",
                                 "IUpgradeApi",
                                 "IMultiProjectorApi",
                                 "IScreenApi",
                                 "ISourceApi",
                                 "ICertificateApi",
                                 "IConvergenceApi",
                                 "IInterrogatorApi",
                                 "IStorageApi",
                                 "IAutomationApi",
                                 "IScheduleApi",
                                 "IPlaylistApi",
                                 "IPlaybackApi",
                                 "IColourApi",
                                 "IIngestApi",
                                 "IContentApi",
                                 "IPreferenceApi",
                                 "IRemoteDevicesApi",
                                 "IDiagnosticApi",
                                 "ILaserApi",
                                 "ILaserBankApi",
                                 "ILuminanceApi",
                                 "ILensApi",
                                 "IRentalModeApi",
                                 "IEccApi"};
    std::set<void*> parts;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        void* part = client.qt_metacast(name);
        EXPECT_NE(part, nullptr);
        parts.insert(part);
    }
    EXPECT_EQ(parts.size(), 41u);
    EXPECT_EQ(client.qt_metacast("ILampApi"), static_cast<void*>(static_cast<LibClientApi::ILampApi*>(&client)));
}

TEST(ClientApiFrames, DeviceFormsSendThroughTheirInterfaces) {
    ConnectedClient c;
    CClientApi& client = c.client;
    // The forms the projector device uses already send, also through their interfaces.
    EXPECT_EQ(static_cast<LibClientApi::ILampApi&>(client).lampRequest3007().toInt(), 0);
    EXPECT_EQ(static_cast<LibClientApi::IPlaybackApi&>(client).playbackRequest63().toInt(), 0);
    const auto requests = c.requests(2);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].oid(), 3007);
    EXPECT_EQ(requests[1].oid(), 63);
}
