// The projector's documents: exact texts as the projector writes and reads them, readers fed
// with hand-written documents, and round trips.
#include "DeviceManager/Kelvra/clientapi/data/3DSetup.h"
#include "DeviceManager/Kelvra/clientapi/data/AutomationStatus.h"
#include "DeviceManager/Kelvra/clientapi/data/ColourGamut.h"
#include "DeviceManager/Kelvra/clientapi/data/Fans.h"
#include "DeviceManager/Kelvra/clientapi/data/FileList.h"
#include "DeviceManager/Kelvra/clientapi/data/IMBList.h"
#include "DeviceManager/Kelvra/clientapi/data/IngestStatus.h"
#include "DeviceManager/Kelvra/clientapi/data/Lamp.h"
#include "DeviceManager/Kelvra/clientapi/data/LmDevInfo.h"
#include "DeviceManager/Kelvra/clientapi/data/Luminance.h"
#include "DeviceManager/Kelvra/clientapi/data/MultiProjStatus.h"
#include "DeviceManager/Kelvra/clientapi/data/ScreenFileSetup.h"
#include "DeviceManager/Kelvra/clientapi/data/Source.h"
#include "DeviceManager/Kelvra/clientapi/data/SupportedSettingsList.h"
#include "DeviceManager/Kelvra/clientapi/data/UpgradeDocuments.h"
#include "KelvraTestSupport.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <limits>

using namespace LibClientApi;

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// --- exact texts -------------------------------------------------------------------------

struct TextCase {
    const char* label;
    std::function<QString()> write;
    const char* expected;
};

TEST(Documents, WriteTheProjectorsExactTexts) {
    const TextCase cases[] = {
        {"new 3D set-up", [] { return C3DSetup().toXml(false, false); },
         "<C3DSetup><SyncPolarity>0</SyncPolarity><FrameRateNM24Fps>0</FrameRateNM24Fps>"
         "<FrameRateNM48Fps>0</FrameRateNM48Fps><FrameRateNM60Fps>0</FrameRateNM60Fps><DelaySec>0</DelaySec>"
         "<DarkTimeUs24Fps>0</DarkTimeUs24Fps><DarkTimeUs48Fps>0</DarkTimeUs48Fps><DarkTimeUs60Fps>0</DarkTimeUs60Fps>"
         "<OutputDelayUs24Fps>0</OutputDelayUs24Fps><OutputDelayUs48Fps>0</OutputDelayUs48Fps>"
         "<OutputDelayUs60Fps>0</OutputDelayUs60Fps><PhaseDelayDeg24Fps>0</PhaseDelayDeg24Fps>"
         "<PhaseDelayDeg48Fps>0</PhaseDelayDeg48Fps><PhaseDelayDeg60Fps>0</PhaseDelayDeg60Fps></C3DSetup>"},
        {"source",
         [] {
             CSource s;
             s.setResX(1920);
             s.setResY(1080);
             s.setOffsetX(-4);
             s.setAspectRatio(1.85f);
             return s.toXml(false, true);
         },
         "<?xml version=\"1.0\"?><Source><ResX>1920</ResX><ResY>1080</ResY><OffsetX>-4</OffsetX><OffsetY>0</OffsetY>"
         "<AspectRatio>1.85</AspectRatio></Source>"},
        {"measured gamut",
         [] {
             CMcgd m;
             m.setValue(CMcgd::RedX, 0.64f);
             m.setValue(CMcgd::WhiteX, 0.3127f);
             m.setValue(CMcgd::PeakLuminance, 1);
             return m.toXml(false, false);
         },
         "<Mcgd><GreenX>0.0000</GreenX><GreenY>0.0000</GreenY><RedX>0.6400</RedX><RedY>0.0000</RedY>"
         "<BlueX>0.0000</BlueX><BlueY>0.0000</BlueY><WhiteX>0.3127</WhiteX><WhiteY>0.0000</WhiteY>"
         "<BlackX>0.0000</BlackX><BlackY>0.0000</BlackY><Contrast>0.0000</Contrast>"
         "<PeakLuminance>1.0000</PeakLuminance></Mcgd>"},
        {"target gamut",
         [] {
             CTcgd t;
             t.setValue(CTcgd::GreenX, 0.3127f);
             t.setValue(CTcgd::MagentaGain, 0.000012f);
             t.setMode(CTcgd::CyanMode, 7);
             t.setCopyright(q("(c) A&B"));
             return t.toXml(false, false);
         },
         "<Tcgd><GreenX>0.3127</GreenX><GreenY>0</GreenY><GreenGain>0</GreenGain><GreenMode>1</GreenMode>"
         "<RedX>0</RedX><RedY>0</RedY><RedGain>0</RedGain><RedMode>1</RedMode>"
         "<BlueX>0</BlueX><BlueY>0</BlueY><BlueGain>0</BlueGain><BlueMode>1</BlueMode>"
         "<WhiteX>0</WhiteX><WhiteY>0</WhiteY><WhiteGain>0</WhiteGain><WhiteMode>1</WhiteMode>"
         "<WhiteClipX>0</WhiteClipX><WhiteClipY>0</WhiteClipY><WhiteClipGain>0</WhiteClipGain>"
         "<WhiteClipMode>1</WhiteClipMode><CyanX>0</CyanX><CyanY>0</CyanY><CyanGain>0</CyanGain><CyanMode>7</CyanMode>"
         "<YellowX>0</YellowX><YellowY>0</YellowY><YellowGain>0</YellowGain><YellowMode>1</YellowMode>"
         "<MagentaX>0</MagentaX><MagentaY>0</MagentaY><MagentaGain>1.2e-05</MagentaGain><MagentaMode>1</MagentaMode>"
         "<WPTolBoxX0>0</WPTolBoxX0><WPTolBoxY0>0</WPTolBoxY0><WPTolBoxX1>0</WPTolBoxX1><WPTolBoxY1>0</WPTolBoxY1>"
         "<WPTolBoxX2>0</WPTolBoxX2><WPTolBoxY2>0</WPTolBoxY2><WPTolBoxX3>0</WPTolBoxX3><WPTolBoxY3>0</WPTolBoxY3>"
         "<Copyright>(c) A&amp;B</Copyright></Tcgd>"},
        {"fresh screen file set-up", [] { return CScreenFileSetup().toXml(false, false); },
         "<ScreenFileSetup><CroppingBottomLeft><x>0</x><y>2159</y></CroppingBottomLeft>"
         "<CroppingBottomRight><x>4095</x><y>2159</y></CroppingBottomRight><CroppingTopLeft><x>0</x><y>0</y>"
         "</CroppingTopLeft><CroppingTopRight><x>4095</x><y>0</y></CroppingTopRight>"
         "<PresentationBottomRight><x>4095</x><y>2159</y></PresentationBottomRight>"
         "<PresentationTopLeft><x>0</x><y>0</y></PresentationTopLeft><CroppingBottomMiddle>0</CroppingBottomMiddle>"
         "<CroppingLeftMiddle>0</CroppingLeftMiddle><CroppingRightMiddle>0</CroppingRightMiddle>"
         "<CroppingTopMiddle>0</CroppingTopMiddle><LetterBox>0</LetterBox><LensFactor>0</LensFactor>"
         "</ScreenFileSetup>"},
        {"laser module with an empty MAC", [] { return CLmDevInfo(QString()).toXml(false, false); },
         "<?xml version=\"1.0\"?><LmDevice><RedDrvStr>-1</RedDrvStr><GreenDrvStr>-1</GreenDrvStr>"
         "<BlueDrvStr>-1</BlueDrvStr><LbmDevDetAndEnaSts>0</LbmDevDetAndEnaSts></LmDevice>"},
        {"laser module, every field",
         [] {
             CLmDevInfo m(q("00:11"));
             m.setText(CLmDevInfo::IP, q("10.0.0.2"));
             m.setText(CLmDevInfo::Name, q("L1"));
             m.setText(CLmDevInfo::SerialNumber, q("S9"));
             m.setRackPosition(3);
             m.setText(CLmDevInfo::Type, q("T"));
             m.setEnabled(0);
             m.setManualDetected(1);
             m.setText(CLmDevInfo::MainVersion, q("2.1"));
             m.setText(CLmDevInfo::BootVersion, q("1.0"));
             m.setDrive(CLmDevInfo::GreenDrvStr, 0.123456789f);
             m.setLbmDevDetAndEnaSts(4);
             return m.toXml(false, false);
         },
         "<?xml version=\"1.0\"?><LmDevice><MAC>00:11</MAC><IP>10.0.0.2</IP><Name>L1</Name>"
         "<SerialNumber>S9</SerialNumber><RackPosition>3</RackPosition><Type>T</Type><Enabled>0</Enabled>"
         "<ManualDetected>1</ManualDetected><MainVersion>2.1</MainVersion><BootVersion>1.0</BootVersion>"
         "<RedDrvStr>-1</RedDrvStr><GreenDrvStr>0.123457</GreenDrvStr><BlueDrvStr>-1</BlueDrvStr>"
         "<LbmDevDetAndEnaSts>4</LbmDevDetAndEnaSts></LmDevice>"},
        {"luminance",
         [] {
             CLuminance l;
             l.setPeakLuminance2D(48);
             l.setPeakLuminance3D(1.5f);
             return l.toXml(false, false);
         },
         "<Luminance><PeakLuminance2D>48.0000</PeakLuminance2D><PeakLuminance3D>1.5000</PeakLuminance3D></Luminance>"},
        {"fan detail, default", [] { return CFanDeviceDetail().toXml(false, false); },
         "<CFanDeviceDetails><EvbId>-1</EvbId><StatusId>0</StatusId><CriticalLow>-1</CriticalLow>"
         "<WarningLow>-1</WarningLow><WarningHigh>0</WarningHigh><CriticalHigh>0</CriticalHigh>"
         "<LowDutyPercent>0</LowDutyPercent><MidDutyPercent>0</MidDutyPercent><HighDutyPercent>0</HighDutyPercent>"
         "<FanType>0</FanType></CFanDeviceDetails>"},
        {"fan control",
         [] {
             CClosedFanControl c;
             c.setIndex(-1);
             c.addTarget(3);
             c.addTarget(5);
             c.setNumber(CClosedFanControl::CoefficientP, 0.25);
             c.addFanId(2);
             return c.toXml(false, false);
         },
         "<CClosedFanControl><Index>4294967295</Index><TargetList><Target>3</Target><Target>5</Target></TargetList>"
         "<TargetRelation>0</TargetRelation><TargetValue>0</TargetValue><CoefficientP>0.25</CoefficientP>"
         "<CoefficientI>0</CoefficientI><CoefficientD>0</CoefficientD><MinimumCorrection>0</MinimumCorrection>"
         "<CorrectionFactor>1</CorrectionFactor><CurrentValue>0</CurrentValue><FanList><FanId>2</FanId></FanList>"
         "</CClosedFanControl>"},
        {"empty IMB list", [] { return CIMBList().toXml(false, false); },
         "<?xml version=\"1.0\"?><IMBList><Version>1.0</Version></IMBList>"},
        {"file list",
         [] {
             CFileList l;
             l.setUrl(q("http://10.0.0.1/files"));
             l.files().append(CFileList::SFile{q("a.xml"), 3000000000LL, q("2026-12-19"), true});
             l.files().append(CFileList::SFile{q("b<c"), 0, QString(), false});
             return l.toXml(false, false);
         },
         "<?xml version=\"1.0\"?><FileList><Version>1.0</Version><Url>http://10.0.0.1/files</Url>"
         "<File><Name>a.xml</Name><Size>3000000000</Size><Date>2026-12-19</Date><Deletable>1</Deletable></File>"
         "<File><Name>b&lt;c</Name><Size>0</Size><Date></Date><Deletable>0</Deletable></File></FileList>"},
        {"supported settings",
         [] {
             CSupportedSettingsList l;
             l.setSettings({{q("Zeta"), {q("1")}}, {q("FrameRate"), {q("24"), q("48")}}});
             return l.toXml(false, false);
         },
         "<?xml version=\"1.0\"?><SupportedSettings><Version>1.0</Version><Url></Url><Setting><Name>FrameRate</Name>"
         "<Value>24</Value><Value>48</Value></Setting><Setting><Name>Zeta</Name><Value>1</Value></Setting>"
         "</SupportedSettings>"},
        {"automation status",
         [] {
             CAutomationStatus a;
             a.devices().insert(q("B"), q("Busy"));
             a.devices().insert(q("A"), q("Idle"));
             a.macros().append(CAutomationStatus::SMacro{q("m1"), q("s1"), q("Running"), QString()});
             return a.toXml(false, false);
         },
         "<AutomationStatus><LoggingState>false</LoggingState><DeviceList><Device><DeviceId>A</DeviceId>"
         "<State>Idle</State></Device><Device><DeviceId>B</DeviceId><State>Busy</State></Device></DeviceList>"
         "<MacroList><Macro><MacroId>m1</MacroId><ScriptId>s1</ScriptId><State>Running</State><Error></Error></Macro>"
         "</MacroList></AutomationStatus>"},
        {"multi-projector status",
         [] {
             CMultiProjStatus m;
             m.secondaries().append(CMultiProjStatus::SSecondary{q("10.0.0.7"), true});
             m.secondaries().append(CMultiProjStatus::SSecondary{q("10.0.0.8"), false});
             return m.toXml(false, false);
         },
         "<multiprojectorstatus><slavestatus><ip>10.0.0.7</ip><online>1</online></slavestatus><slavestatus>"
         "<ip>10.0.0.8</ip><online>0</online></slavestatus></multiprojectorstatus>"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.write().toStdString(), std::string(c.expected) + "\n");  // Qt's writer ends with a line feed
    }
}

TEST(Documents, IngestItemsAreWrittenWholeAndShort) {
    CIngestStatus s;
    CIngestStatus::SItem item;
    item.id = q("{1234}");
    item.ingestTitle = q("Feature");
    item.totalbytes = 5000000000LL;
    item.ingestedbytes = 7;
    item.errorCode = LibKelvra::CResultCode(-2, "Undefined");
    s.items().append(item);
    item.id = q("5678}");
    s.items().append(item);
    const std::string whole = s.toXml(false, false).toStdString();
    EXPECT_EQ(whole.rfind("<IngestStatus><IngestStatusItem><id>{1234}</id><ingestTitle>Feature</ingestTitle>"
                          "<ingestSubTitle></ingestSubTitle><ingestState>3</ingestState>",
                          0),
              0u);
    EXPECT_NE(whole.find("<totalbytes>5000000000</totalbytes><ingestedbytes>7</ingestedbytes><ingestID></ingestID>"
                         "<Details></Details><errorCode>-2</errorCode></IngestStatusItem>"),
              std::string::npos);
    EXPECT_EQ(s.toShortXml(false, true).toStdString(),
              "<?xml version=\"1.0\"?><IngestStatus><IngestStatusItem><id>1234</id><totalbytes>5000000000</totalbytes>"
              "<ingestedbytes>7</ingestedbytes><ingestTitle>Feature</ingestTitle><ingestSubTitle></ingestSubTitle>"
              "<ingestState>3</ingestState><ingestType></ingestType></IngestStatusItem><IngestStatusItem><id>5678</id>"
              "<totalbytes>5000000000</totalbytes><ingestedbytes>7</ingestedbytes><ingestTitle>Feature</ingestTitle>"
              "<ingestSubTitle></ingestSubTitle><ingestState>3</ingestState><ingestType></ingestType>"
              "</IngestStatusItem></IngestStatus>\n");
    EXPECT_TRUE(s.toShortXml(false, false).startsWith(q("<?xml version=\"1.0\"")));
    CIngestStatus back;
    ASSERT_TRUE(back.fromXml(s.toXml(true, true)));
    ASSERT_EQ(back.items().size(), 2);
    EXPECT_EQ(back.items()[0].id, q("{1234}"));
    EXPECT_EQ(back.items()[0].errorCode.toInt(), -2);
    EXPECT_STREQ(back.items()[0].errorCode.message(), "Undefined");
    EXPECT_EQ(back.items()[1].totalbytes, 5000000000LL);
}

// --- readers -----------------------------------------------------------------------------

TEST(Documents, A3DSetupTakesOnlyTheElementsItFinds) {
    C3DSetup setup;
    for (int f = 0; f < C3DSetup::FieldCount; ++f)
        setup.setValue(C3DSetup::EField(f), 100 + f);
    EXPECT_TRUE(setup.fromXml(q("<AnyRoot><DelaySec>7</DelaySec><Unknown>5</Unknown></AnyRoot>")));
    for (int f = 0; f < C3DSetup::FieldCount; ++f)
        EXPECT_EQ(setup.value(C3DSetup::EField(f)), f == C3DSetup::DelaySec ? 7 : 100 + f) << C3DSetup::kNames[f];
    EXPECT_TRUE(setup.fromXml(q("<C3DSetup><SyncPolarity>high</SyncPolarity></C3DSetup>")));
    EXPECT_EQ(setup.value(C3DSetup::SyncPolarity), 0);  // not a number
    C3DSetup back;
    ASSERT_TRUE(back.fromXml(setup.toXml(true, true)));
    EXPECT_TRUE(back == setup);
}

TEST(Documents, ASourceReadsItsBinaryImage) {
    struct Case {
        QByteArray bytes;
        qint32 resX, resY, offsetX, offsetY;
        float aspect;
    };
    const Case cases[] = {
        {QByteArray::fromHex("8007380400000000 0038"), 1920, 1080, 0, 0, 1.75f},
        {QByteArray::fromHex("000f700802000300 cd3b"), 3840, 2160, 2, 3, 1.87f},  // 15309 / 8192 = 1.8688
        {QByteArray::fromHex("8007380400000000 00"), 11, 12, 13, 14, 0.5f},       // nine bytes: nothing changes
        {QByteArray::fromHex("8007380400000000 003800"), 11, 12, 13, 14, 0.5f},   // eleven bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        CSource s;
        s.setResX(11);
        s.setResY(12);
        s.setOffsetX(13);
        s.setOffsetY(14);
        s.setAspectRatio(0.5f);
        EXPECT_TRUE(s.fromBinary(c.bytes));
        EXPECT_EQ(s.resX(), c.resX);
        EXPECT_EQ(s.resY(), c.resY);
        EXPECT_EQ(s.offsetX(), c.offsetX);
        EXPECT_EQ(s.offsetY(), c.offsetY);
        EXPECT_FLOAT_EQ(s.aspectRatio(), c.aspect);
    }
}

TEST(Documents, SourcesCompareByValueAndANaNAspectRatioNeverEqualsItself) {
    CSource a;
    EXPECT_TRUE(a.isEmpty());
    a.setResX(1920);
    EXPECT_FALSE(a.isEmpty());
    CSource b = a;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    b.setOffsetY(1);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    a.setAspectRatio(std::numeric_limits<float>::quiet_NaN());
    const CSource copy = a;
    EXPECT_FALSE(a == copy);
    EXPECT_FALSE(a != copy);
    CSource other = copy;
    other.setAspectRatio(1.0f);
    EXPECT_TRUE(other != a);
    CSource read;
    ASSERT_TRUE(read.fromXml(q("<Source><ResX>800</ResX><AspectRatio>1.333</AspectRatio></Source>")));
    EXPECT_EQ(read.resX(), 800);
    EXPECT_FLOAT_EQ(read.aspectRatio(), 1.333f);
}

TEST(Documents, TheFractionCodeKeepsFourDecimals) {
    struct Case {
        float value;
        quint16 word;
        float decoded;
    };
    const Case cases[] = {
        {0.3127f, 20493, 0.3127f}, {0.64f, 41943, 0.64f}, {0.0f, 0, 0.0f},     {0.99998f, 65535, 1.0f},
        {0.99999f, 0xFFFF, 1.0f},  {1.5f, 0xFFFF, 1.0f},  {0.5f, 32768, 0.5f}, {0.12345f, 8090, 0.12344f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(encodeFraction16(c.value), c.word);
        EXPECT_FLOAT_EQ(decodeFraction16(c.word), c.decoded);
    }
    EXPECT_EQ(encodeFraction16(std::numeric_limits<float>::quiet_NaN()), 0);
    for (int i = 0; i <= 9999; ++i) {  // no coordinate of four decimals moves by more than the fifth
        const float v = float(i) / 10000.0f;
        ASSERT_NEAR(decodeFraction16(encodeFraction16(v)), v, 0.0000101f) << i;
    }
}

TEST(Documents, ColourImagesOfTheRightSizeOnly) {
    CMcgd m;
    m.setValue(CMcgd::RedX, 0.64f);
    m.setValue(CMcgd::WhiteY, 0.329f);
    m.setValue(CMcgd::Contrast, 2000);
    QByteArray image = m.toBinary().bytes();
    ASSERT_EQ(image.size(), 22);
    EXPECT_EQ(quint8(image[4]) | quint8(image[5]) << 8, 41943);  // RedX, the third word
    CMcgd read;
    read.setValue(CMcgd::Contrast, 5);
    for (int size : {21, 23, 0})
        EXPECT_FALSE(read.fromBinary(image.left(size).leftJustified(size, '\x11'))) << size;
    EXPECT_FLOAT_EQ(read.value(CMcgd::RedX), 0.0f);
    image[20] = '\x7F';
    image[21] = '\x7F';
    ASSERT_TRUE(read.fromBinary(image));
    EXPECT_FLOAT_EQ(read.value(CMcgd::RedX), 0.64f);
    EXPECT_FLOAT_EQ(read.value(CMcgd::WhiteY), 0.329f);
    EXPECT_FLOAT_EQ(read.value(CMcgd::Contrast), 5.0f);  // not in the image

    CTcgd t;
    t.setValue(CTcgd::WPTolBoxY3, 0.3127f);
    t.setMode(CTcgd::WhiteClipMode, 9);
    const QByteArray timage = t.toBinary().bytes();
    ASSERT_EQ(timage.size(), 136);
    EXPECT_EQ(quint8(timage[62]) | quint8(timage[63]) << 8, 20493);
    EXPECT_EQ(timage[71], '\x09');
    CTcgd tread;
    tread.setCopyright(q("kept"));
    EXPECT_FALSE(tread.fromBinary(timage.left(135)));
    ASSERT_TRUE(tread.fromBinary(timage));
    EXPECT_FLOAT_EQ(tread.value(CTcgd::WPTolBoxY3), 0.3127f);
    EXPECT_EQ(tread.mode(CTcgd::WhiteClipMode), 9);
    EXPECT_EQ(tread.mode(CTcgd::GreenMode), 1);
    EXPECT_EQ(tread.copyright(), q("kept"));

    QTemporaryDir dir;
    const QString path = dir.filePath(q("gamut.bin"));
    EXPECT_FALSE(tread.readBinaryFile(path));  // no such file
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(image);
    file.close();
    CMcgd fromFile;
    ASSERT_TRUE(fromFile.readBinaryFile(path));
    EXPECT_FLOAT_EQ(fromFile.value(CMcgd::RedX), 0.64f);
    EXPECT_FALSE(tread.readBinaryFile(path));  // 22 bytes are no target image
}

TEST(Documents, ATargetGamutReadsModesAndChecksItsRanges) {
    CTcgd t;
    ASSERT_TRUE(
        t.fromXml(q("<X><GreenMode>257</GreenMode><RedMode>x</RedMode><RedX>0.7</RedX>"
                    "<Copyright>&lt;c&gt;</Copyright></X>")));
    EXPECT_EQ(t.mode(CTcgd::GreenMode), 1);
    EXPECT_EQ(t.mode(CTcgd::RedMode), 0);
    EXPECT_EQ(t.mode(CTcgd::BlueMode), 1);
    EXPECT_FLOAT_EQ(t.value(CTcgd::RedX), 0.7f);
    EXPECT_EQ(t.copyright(), q("<c>"));
    struct Case {
        CTcgd::EField field;
        float value;
        bool valid;
    };
    const Case cases[] = {{CTcgd::WhiteClipGain, 1.5f, true}, {CTcgd::WhiteClipGain, 2.5f, false},
                          {CTcgd::RedGain, 1.2f, false},      {CTcgd::WPTolBoxX2, 3.0f, true},
                          {CTcgd::GreenX, -0.1f, false},      {CTcgd::WhiteClipY, 1.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(CTcgd::kNames[c.field]);
        CTcgd v;
        v.setValue(c.field, c.value);
        EXPECT_EQ(v.isValid(), c.valid);
    }
    CTcgd back;
    t.setValue(CTcgd::MagentaY, 0.000012f);
    ASSERT_TRUE(back.fromXml(t.toXml(true, true)));
    EXPECT_TRUE(back == t);
}

TEST(Documents, AScreenFileSetupChangesOnlyTheValuesItReads) {
    struct Case {
        const char* text;
        bool result;
        quint16 topRightX, topRightY, bottomLeftY;
        qint16 leftOffset;
        bool letterBox;
    };
    const Case cases[] = {
        {"<S><CroppingTopRight><x>3839</x><y>12</y></CroppingTopRight></S>", true, 3839, 12, 2159, 0, false},
        {"<S><CroppingTopRight><x>-1</x><y>12</y></CroppingTopRight></S>", false, 4095, 0, 2159, 0, false},
        {"<S><x>5</x><y>6</y><CroppingLeftMiddle>-7</CroppingLeftMiddle></S>", true, 4095, 0, 2159, -7, false},
        {"<S><LetterBox>2</LetterBox></S>", true, 4095, 0, 2159, 0, false},
        {"<S><LetterBox>1</LetterBox><CroppingBottomLeft><y>99</y></CroppingBottomLeft></S>", true, 4095, 0, 99, 0,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CScreenFileSetup s;
        EXPECT_EQ(s.fromXml(q(c.text)), c.result);
        EXPECT_EQ(s.getTopRightX(), c.topRightX);
        EXPECT_EQ(s.getTopRightY(), c.topRightY);
        EXPECT_EQ(s.getBottomLeftY(), c.bottomLeftY);
        EXPECT_EQ(s.getLeftEdgeOffset(), c.leftOffset);
        EXPECT_EQ(s.isLetterBox(), c.letterBox);
        EXPECT_EQ(s.getPresentationBottomRightX(), 4095);
        EXPECT_EQ(s.getBottomRightY(), 2159);
    }
    CScreenFileSetup two;
    ASSERT_TRUE(two.fromXml(q("<S><LetterBox>2</LetterBox><LensFactor>1.25</LensFactor></S>")));
    EXPECT_EQ(two.letterBoxValue(), 2);
    EXPECT_FLOAT_EQ(two.getLensFactor(), 1.25f);
    CScreenFileSetup back;
    ASSERT_TRUE(back.fromXml(two.toXml(true, true)));
    EXPECT_EQ(back.differsFrom(two), 0);
}

TEST(Documents, ScreenFileSetupsCompareAsTheProjectorDoes) {
    const auto setup = [](const char* body) {
        CScreenFileSetup s;
        EXPECT_TRUE(s.fromXml(QStringLiteral("<S>%1</S>").arg(q(body))));
        return s;
    };
    struct Case {
        const char* a;
        const char* b;
        int differs;
    };
    const Case cases[] = {
        {"<PresentationBottomRight><x>1919</x></PresentationBottomRight>",
         "<PresentationBottomRight><x>1920</x></PresentationBottomRight>", 0},
        {"<PresentationBottomRight><x>1918</x></PresentationBottomRight>",
         "<PresentationBottomRight><x>1920</x></PresentationBottomRight>", 1},
        {"<PresentationBottomRight><y>1079</y></PresentationBottomRight>",
         "<PresentationBottomRight><y>1080</y></PresentationBottomRight>", 1},
        {"<PresentationTopLeft><x>1</x></PresentationTopLeft>", "<PresentationTopLeft><x>2</x></PresentationTopLeft>",
         0},
        {"<CroppingBottomRight><x>1919</x></CroppingBottomRight>",
         "<CroppingBottomRight><x>1920</x></CroppingBottomRight>", 1},
        {"<LensFactor>nan</LensFactor>", "<LensFactor>nan</LensFactor>", 1},
        {"<LetterBox>2</LetterBox>", "<LetterBox>3</LetterBox>", 0},
        {"<CroppingTopMiddle>1</CroppingTopMiddle>", "", 1},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        EXPECT_EQ(setup(c.a).differsFrom(setup(c.b)), c.differs);
    }
}

TEST(Documents, ALampAppendsItsLogAndCopiesWithoutItsFileRecord) {
    const CLamp a, b;
    EXPECT_NE(a.text(CLamp::ID), b.text(CLamp::ID));
    EXPECT_TRUE(QRegularExpression(q("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$"))
                    .match(a.text(CLamp::ID))
                    .hasMatch());
    EXPECT_EQ(a.toXml(false, false).toStdString(),
              "<Lamp><LampOnSeconds>0</LampOnSeconds><TotalStrikes>0</TotalStrikes>"
              "<TotalFailedStrikes>0</TotalFailedStrikes><TotalFailedRestrikes>0</TotalFailedRestrikes>"
              "<TotalUnexpectedOffs>0</TotalUnexpectedOffs><Serial></Serial><LampType>none</LampType>"
              "<DateInstalled></DateInstalled><ReasonForChange></ReasonForChange><DateRemoved></DateRemoved>"
              "<LampExpirySeconds>0</LampExpirySeconds><ID>" +
                  a.text(CLamp::ID).toStdString() + "</ID><LampLogs/></Lamp>\n");

    CLamp lamp;
    lamp.logEntries().append(CLampLog());
    lamp.logEntries()[0].entryMessage = q("old 1");
    lamp.logEntries().append(CLampLog());
    lamp.logEntries()[1].entryMessage = q("old 2");
    ASSERT_TRUE(
        lamp.fromXml(q("<Lamp><EntryMessage>stray</EntryMessage><LampOnSeconds>3600</LampOnSeconds><LampLogs>"
                       "<LampLog><EntryDate>d1</EntryDate><EntryMessage>m1</EntryMessage></LampLog>"
                       "<LampLog><EntryMessage>m2</EntryMessage></LampLog>"
                       "<LampLog><EntryDate>d3</EntryDate><EntryMessage>m3</EntryMessage></LampLog>"
                       "</LampLogs><Serial>SN&amp;1</Serial></Lamp>")));
    ASSERT_EQ(lamp.logEntries().size(), 5);
    const char* const messages[] = {"old 1", "old 2", "m1", "m2", "m3"};
    const char* const dates[] = {"", "", "d1", "", "d3"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(lamp.logEntries()[i].entryMessage, q(messages[i]));
        EXPECT_EQ(lamp.logEntries()[i].entryDate, q(dates[i]));
    }
    EXPECT_EQ(lamp.counter(CLamp::LampOnSeconds), 3600);
    EXPECT_EQ(lamp.text(CLamp::Serial), q("SN&1"));
    EXPECT_EQ(lamp.text(CLamp::LampType), q("none"));

    lamp.setXmlText(q("<Lamp/>"));
    const CLamp copy(lamp);
    EXPECT_TRUE(copy.xmlText().isEmpty());
    EXPECT_EQ(copy.logEntries(), lamp.logEntries());
    EXPECT_EQ(copy.toXml(false, false), lamp.toXml(false, false));
    CLamp back;
    back.logEntries().clear();
    ASSERT_TRUE(back.fromXml(lamp.toXml(true, true)));
    EXPECT_EQ(back.toXml(false, false), lamp.toXml(false, false));
}

TEST(Documents, ALaserModuleReadsWhatItFindsAndLogsAFailure) {
    CLmDevInfo m;
    EXPECT_EQ(m.text(CLmDevInfo::MAC), q("Unknown"));
    ASSERT_TRUE(
        m.fromXml(q("<LmDevice><RackPosition>4294967295</RackPosition><Enabled>1</Enabled>"
                    "<RedDrvStr>bad</RedDrvStr><BlueDrvStr>0.5</BlueDrvStr></LmDevice>")));
    EXPECT_EQ(m.rackPosition(), 4294967295u);
    EXPECT_EQ(m.enabled(), 1);
    EXPECT_EQ(m.manualDetected(), -1);
    EXPECT_FLOAT_EQ(m.drive(CLmDevInfo::RedDrvStr), 0.0f);
    EXPECT_FLOAT_EQ(m.drive(CLmDevInfo::GreenDrvStr), -1.0f);
    EXPECT_FLOAT_EQ(m.drive(CLmDevInfo::BlueDrvStr), 0.5f);
    EXPECT_EQ(CLmDevInfo::detectionStateNames().value(2), q("LostConnection"));
    CLmDevInfo back{QString()};
    ASSERT_TRUE(back.fromXml(m.toXml(true, false)));
    EXPECT_EQ(back.toXml(false, false), m.toXml(false, false));

    KelvraTest::ScopedLogRecorder log;
    EXPECT_FALSE(m.fromXml(q("<LmDevice><IP>1.2.3.4</IP><Name>")));
    EXPECT_EQ(m.text(CLmDevInfo::IP), q("1.2.3.4"));
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].function, "LibClientApi::CLmDevInfo::CXmlReaderKit::fatalError");
    EXPECT_EQ(entries[0].level, 5);
    EXPECT_EQ(entries[0].message.rfind("CLmDevInfo: An error occurred while processing XML [", 0), 0u);
    EXPECT_NE(entries[0].message.find("] Line 1, Column "), std::string::npos);
    EXPECT_EQ(entries[1].function, "LibClientApi::CLmDevInfo::fromXml");
    EXPECT_EQ(entries[1].message, "CLmDevInfo: An error occurred while processing the XML data");
}

TEST(Documents, LuminanceReadsNumbers) {
    CLuminance l;
    l.setPeakLuminance3D(4);
    ASSERT_TRUE(l.fromXml(q("<Luminance><PeakLuminance2D>12.25</PeakLuminance2D></Luminance>")));
    EXPECT_FLOAT_EQ(l.peakLuminance2D(), 12.25f);
    EXPECT_FLOAT_EQ(l.peakLuminance3D(), 4.0f);
}

TEST(Documents, FanDocumentsRoundTripWithoutDuplicates) {
    CClosedFanControl c;
    c.addFanId(2);
    ASSERT_TRUE(
        c.fromXml(q("<CClosedFanControl><Index>4294967295</Index><TargetList><Target>5</Target>"
                    "<Target>3</Target><Target>5</Target></TargetList><FanId>2</FanId><FanId>4</FanId>"
                    "<TargetRelation>x</TargetRelation><CurrentValue>1e3</CurrentValue>"
                    "</CClosedFanControl>")));
    EXPECT_EQ(c.index(), -1);
    EXPECT_EQ(c.targets(), (QList<qint32>{5, 3}));
    EXPECT_EQ(c.fanIds(), (QList<qint32>{2, 4}));
    EXPECT_EQ(c.targetRelation(), 0);
    EXPECT_DOUBLE_EQ(c.number(CClosedFanControl::CurrentValue), 1000.0);
    EXPECT_DOUBLE_EQ(c.number(CClosedFanControl::CorrectionFactor), 1.0);
    c.addTarget(-7);
    c.setTargetRelation(-2);
    CClosedFanControl back;
    ASSERT_TRUE(back.fromXml(c.toXml(true, true)));
    EXPECT_EQ(back.toXml(false, false), c.toXml(false, false));  // the same document on every trip
    EXPECT_EQ(back.targets(), (QList<qint32>{5, 3, -7}));

    CFanDeviceDetail d;
    d.setValue(CFanDeviceDetail::FanType, 3);
    ASSERT_TRUE(d.fromXml(q("<CFanDeviceDetails><EvbId>7</EvbId></CFanDeviceDetails>")));
    EXPECT_EQ(d.value(CFanDeviceDetail::EvbId), 7);
    EXPECT_EQ(d.value(CFanDeviceDetail::FanType), 3);
    EXPECT_EQ(d.value(CFanDeviceDetail::CriticalLow), -1);
}

TEST(Documents, ListsReadTheirEntries) {
    CFileList files;
    files.setUrl(q("kept"));
    files.files().append(CFileList::SFile{q("old"), 1, QString(), false});
    ASSERT_TRUE(
        files.fromXml(q("<?xml version=\"1.0\"?><FileList><Version>1.0</Version><Name>stray</Name>"
                        "<File><Name>a</Name><Size>3000000000</Size><Deletable>2</Deletable></File>"
                        "<File><Name>b</Name><Date>today</Date></File></FileList>")));
    EXPECT_EQ(files.url(), q("kept"));
    ASSERT_EQ(files.files().size(), 2);
    EXPECT_EQ(files.files()[0].size, 3000000000LL);
    EXPECT_TRUE(files.files()[0].deletable);
    EXPECT_EQ(files.files()[1].date, q("today"));
    EXPECT_FALSE(files.files()[1].deletable);
    EXPECT_NE(files.toXml(false, false).indexOf(q("<Size>3000000000</Size><Date></Date><Deletable>1</Deletable>")), -1);
    ASSERT_TRUE(files.fromXml(q("<FileList><Url>http://p/</Url></FileList>")));
    EXPECT_EQ(files.url(), q("http://p/"));
    EXPECT_TRUE(files.files().isEmpty());

    CIMBList imb;
    ASSERT_TRUE(
        imb.fromXml(q("<IMBList><IMB><IMBDeviceID>1</IMBDeviceID><IMBDeviceName>one</IMBDeviceName></IMB>"
                      "<IMB><IMBDeviceID>2</IMBDeviceID><IMBDeviceName>two</IMBDeviceName></IMB></IMBList>")));
    ASSERT_TRUE(
        imb.fromXml(q("<IMBList><IMB><IMBDeviceID>2</IMBDeviceID><IMBDeviceName>TWO</IMBDeviceName></IMB>"
                      "<IMB><IMBDeviceID>3</IMBDeviceID></IMB></IMBList>")));
    EXPECT_EQ(imb.getDevices(), (QMap<qint32, QString>{{1, q("one")}, {2, q("TWO")}, {3, q("TWO")}}));
    CIMBList imbBack;
    ASSERT_TRUE(imbBack.fromXml(imb.toXml(true, true)));
    EXPECT_EQ(imbBack.getDevices(), imb.getDevices());

    CSupportedSettingsList settings;
    settings.setSettings({{q("Old"), {q("x")}}});
    ASSERT_TRUE(
        settings.fromXml(q("<SupportedSettings><Url>u</Url><Value>stray</Value>"
                           "<Setting><Name>FrameRate</Name><Value>24</Value></Setting>"
                           "<Setting><Name>FrameRate</Name><Value>48</Value><Value>60</Value></Setting>"
                           "<Setting><Name>Mode</Name><Value>a</Value></Setting></SupportedSettings>")));
    EXPECT_EQ(settings.settings(),
              (QMap<QString, QStringList>{{q("FrameRate"), {q("48"), q("60")}}, {q("Mode"), {q("a")}}}));
    EXPECT_EQ(settings.url(), q("u"));
}

TEST(Documents, ListsThatFailLogTheirTag) {
    struct Case {
        const char* tag;
        const char* function;
        std::function<bool()> read;
    };
    const Case cases[] = {
        {"CFileList:", "LibClientApi::CFileList", [] { return CFileList().fromXml(q("<FileList>")); }},
        {"IMBList:", "LibClientApi::CIMBList", [] { return CIMBList().fromXml(q("<IMBList><a></b></IMBList>")); }},
        {"CSupportedSettingsList:", "LibClientApi::CSupportedSettingsList",
         [] { return CSupportedSettingsList().fromXml(q("no xml")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        KelvraTest::ScopedLogRecorder log;
        EXPECT_FALSE(c.read());
        const auto entries = log.entries();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].function, std::string(c.function) + "::CXmlReaderKit::fatalError");
        EXPECT_EQ(entries[0].message.rfind(std::string(c.tag) + " An error occurred while processing XML [", 0), 0u);
        EXPECT_EQ(entries[1].function, std::string(c.function) + "::fromXml");
        EXPECT_EQ(entries[1].message, std::string(c.tag) + " An error occurred while processing the XML data");
        EXPECT_EQ(entries[1].level, 5);
    }
}

TEST(Documents, AutomationStatusCarriesTheDeviceOver) {
    CAutomationStatus a;
    ASSERT_TRUE(
        a.fromXml(q("<AutomationStatus><DeviceList><Device><DeviceId>A</DeviceId><State>Idle</State></Device>"
                    "</DeviceList></AutomationStatus>")));
    EXPECT_EQ(a.devices(), (QMap<QString, QString>{{q("A"), q("Idle")}}));
    ASSERT_TRUE(
        a.fromXml(q("<AutomationStatus><Device><DeviceId>A</DeviceId><State>Idle</State></Device>"
                    "<Device><State>Busy</State></Device><MacroList><Macro>"
                    "<MacroId>m</MacroId><State>Run</State><Error>E1</Error></Macro></MacroList>"
                    "<Device><DeviceId>B</DeviceId><State>Done</State></Device><Error>stray</Error>"
                    "</AutomationStatus>")));
    EXPECT_EQ(a.devices(), (QMap<QString, QString>{{q("A"), q("Busy")}, {q("B"), q("Done")}}));
    ASSERT_EQ(a.macros().size(), 1);
    EXPECT_EQ(a.macros()[0].state, q("Run"));
    EXPECT_EQ(a.macros()[0].error, q("E1"));
    struct Case {
        const char* text;
        bool on;
    };
    for (const Case c :
         {Case{"FALSE", false}, Case{"0", false}, Case{"", false}, Case{"yes", true}, Case{"true", true}}) {
        SCOPED_TRACE(c.text);
        CAutomationStatus s;
        s.setLoggingState(!c.on);
        ASSERT_TRUE(s.fromXml(QStringLiteral("<A><LoggingState>%1</LoggingState></A>").arg(q(c.text))));
        EXPECT_EQ(s.loggingState(), c.on);
        EXPECT_NE(s.toXml(false, false).indexOf(c.on ? q("<LoggingState>true<") : q("<LoggingState>false<")), -1);
    }
    CAutomationStatus back;
    ASSERT_TRUE(back.fromXml(a.toXml(true, true)));
    EXPECT_EQ(back.devices(), a.devices());
    EXPECT_EQ(back.macros(), a.macros());
}

TEST(Documents, IngestItemsKeepTheirDefaults) {
    CIngestStatus s;
    s.items().append(CIngestStatus::SItem());
    ASSERT_TRUE(
        s.fromXml(q("<IngestStatus><id>stray</id><IngestStatusItem><id>{1}</id><totalbytes>12</totalbytes>"
                    "</IngestStatusItem><IngestStatusItem><ingestState>x</ingestState><errorCode>-2</errorCode>"
                    "</IngestStatusItem></IngestStatus>")));
    ASSERT_EQ(s.items().size(), 2);
    EXPECT_EQ(s.items()[0].ingestState, 3);
    EXPECT_EQ(s.items()[0].totalbytes, 12);
    EXPECT_EQ(s.items()[0].errorCode.toInt(), 0);
    EXPECT_EQ(s.items()[1].ingestState, 0);
    EXPECT_EQ(s.items()[1].errorCode.toInt(), -2);
}

TEST(Documents, MultiProjectorStatusKeepsWhatItReadBeforeAnError) {
    CMultiProjStatus m;
    m.secondaries().append(CMultiProjStatus::SSecondary{q("old"), true});
    const QString broken =
        q("<multiprojectorstatus><slavestatus><ip>10.0.0.7</ip><online>2</online></slavestatus>"
          "<slavestatus><ip>10.0.0.8</ip><online>1</online></slavestatus><slavestatus><ip>");
    EXPECT_FALSE(m.fromXml(broken));
    EXPECT_EQ(m.xmlText(), broken);
    ASSERT_EQ(m.secondaries().size(), 2);
    EXPECT_FALSE(m.secondaries()[0].online);
    EXPECT_TRUE(m.secondaries()[1].online);
    EXPECT_NE(m.toXml(false, false).indexOf(q("<ip>10.0.0.7</ip><online>0</online>")), -1);
}

TEST(Documents, UpgradeDocumentsReplaceTheirItems) {
    CUpgradeStatusItems s;
    s.items.resize(5);
    s.upgradeState = true;
    ASSERT_TRUE(
        s.fromXml(q("<UpgradeStatus><UpgradeStatusItem><Id>007</Id><Name>Main</Name><Percent>40</Percent>"
                    "</UpgradeStatusItem><Name>stray</Name><UpgradeStatusItem><Id>2</Id><State>3</State>"
                    "<ErrorDetail>e</ErrorDetail></UpgradeStatusItem></UpgradeStatus>")));
    ASSERT_EQ(s.items.size(), 2);
    EXPECT_EQ(s.items[0].id, q("007"));
    EXPECT_EQ(s.items[0].percent, 40);
    EXPECT_EQ(s.items[1].state, 3);
    EXPECT_EQ(s.items[1].errorDetail, q("e"));
    EXPECT_TRUE(s.upgradeState);  // no UpgradeState: as it was
    for (const char* state : {"2", "0", "on"}) {
        ASSERT_TRUE(s.fromXml(QStringLiteral("<U><UpgradeState>%1</UpgradeState></U>").arg(q(state))));
        EXPECT_FALSE(s.upgradeState) << state;
        s.upgradeState = true;
    }
    ASSERT_TRUE(s.fromXml(q("<U><UpgradeState>1</UpgradeState></U>")));
    EXPECT_TRUE(s.upgradeState);
    EXPECT_FALSE(s.fromXml(q("<U><UpgradeStatusItem><Id>1</Id></UpgradeStatusItem><UpgradeStatusItem>")));
    EXPECT_EQ(s.items.size(), 1);

    CUpgradeDetails d;
    d.components.resize(3);
    CUpgradeDetails::read(d, q("<UpgradeDetails><IsSupported>1</IsSupported><UpgradeComponent><Id>007</Id>"
                               "<Name>Main</Name><UpgradeVersion>2.0</UpgradeVersion></UpgradeComponent>"
                               "<UpgradeComponent><Name>Boot</Name></UpgradeComponent></UpgradeDetails>"));
    ASSERT_EQ(d.components.size(), 2);
    EXPECT_EQ(d.components[0].id, 7);
    EXPECT_EQ(d.components[0].upgradeVersion, q("2.0"));
    EXPECT_EQ(d.components[1].id, 0);
    EXPECT_TRUE(d.isSupported);
}

}  // namespace
