// Warps encoded with the projector codec for projectors that take no JSON meshes: the limits by
// model, the encoded bytes and segments, and the codec's refusal. The codec is a recording one.

#include "DeviceFixtures.h"

#include "DeviceManager/Kelvra/device/KelvraExceptions.h"
#include "DeviceManager/Kelvra/geometry/CodecConstraints.h"
#include "Device/Commands/Geometry.h"
#include "Testing/FakeHttpUploadServer.h"
#include "Transforms/VectorField.h"
#include "devflags/DeveloperSettings.h"
#include <gtest/gtest.h>

using namespace KelvraDeviceTest;
using Halvane::KelvraDevice::HalvaneKelvraDeviceException;
using LibKelvra::CPqzMessage;
namespace D2 = Halvane::DeviceFramework2::Device;
namespace G = Halvane::DeviceFramework2::Device::Geometry;
namespace K = Halvane::KelvraDevice;

namespace {

struct Limits {
    std::int32_t minimumVerticalStep, maximumVerticalStep, latencyLimit;
    float maximumTiltDegrees;
    bool operator==(const Limits& o) const {
        return minimumVerticalStep == o.minimumVerticalStep && maximumVerticalStep == o.maximumVerticalStep &&
               latencyLimit == o.latencyLimit && maximumTiltDegrees == o.maximumTiltDegrees;
    }
};
std::ostream& operator<<(std::ostream& out, const Limits& l) {
    return out << l.minimumVerticalStep << ", " << l.maximumVerticalStep << ", " << l.latencyLimit << ", "
               << l.maximumTiltDegrees;
}
Limits limitsOf(const Vento4CodecLib::Constraints& c) {
    return {c.minimumVerticalStep, c.maximumVerticalStep, c.latencyLimit, c.maximumTiltDegrees};
}
const Limits kModelLimits{128, 4095, 0, 0.0f};
const Limits kFallbackLimits{244, 4095, 0, 3.1f};

// What the codecs of one test were handed, and what they answer.
struct CodecScript {
    std::size_t bytes = 0;  // written in two appends: all but the last byte, then the last
    HRESULT status = 0;
    std::vector<G::WarpEncodeSegment> segments;
    // Recorded.
    int created = 0, released = 0;
    std::vector<bool> horizontal;
    std::vector<bool> area;
    std::vector<std::u16string> names;
    std::vector<Limits> limits;
};

class RecordingCodec final : public Vento4CodecLib::IVento4Codec {
public:
    explicit RecordingCodec(CodecScript& script) : m_script(script) { ++m_script.created; }
    HRESULT QueryInterface(const IID&, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ULONG(++m_references); }
    ULONG Release() override {
        if (--m_references > 0)
            return ULONG(m_references);
        ++m_script.released;
        delete this;
        return 0;
    }
    HRESULT encodeWhiteBlendToFile(std::vector<Vento4CodecLib::BlendChannel>&, const std::string&,
                                   const std::u16string&) override {
        return E_NOTIMPL;
    }
    HRESULT decodeBlendFile(const std::string&, Vento4CodecLib::DecodedBlend&) override { return E_NOTIMPL; }
    HRESULT freeBuffer(std::uint8_t**) override { return E_NOTIMPL; }
    HRESULT encodeBlend(Vento4CodecLib::BinaryBuilder&, std::vector<Vento4CodecLib::BlendChannel>&,
                        const std::u16string&, Vento4CodecLib::BlendType, Vento4CodecLib::BlendStatistics&,
                        bool) override {
        return E_NOTIMPL;
    }
    HRESULT encodeWarp(Vento4CodecLib::BinaryBuilder& builder, const Halvane::Transforms::VectorField&, bool area,
                       bool horizontal, const std::u16string& name,
                       const Vento4CodecLib::Constraints& constraints) override {
        m_script.horizontal.push_back(horizontal);
        m_script.area.push_back(area);
        m_script.names.push_back(name);
        m_script.limits.push_back(limitsOf(constraints));
        if (m_script.bytes > 0) {
            const std::vector<std::uint8_t> bytes = pattern(m_script.bytes);
            builder.append(bytes.data(), bytes.size() - 1);
            builder.append(bytes.data() + bytes.size() - 1, 1);
        }
        return m_script.status;
    }
    HRESULT readFileName(const std::uint8_t*, std::size_t, std::u16string&) override { return E_NOTIMPL; }
    HRESULT measureWarp(const Halvane::Transforms::VectorField&, std::uint32_t&, std::uint32_t&) override {
        return E_NOTIMPL;
    }
    HRESULT setCancellation(int, const std::atomic<int>*) override { return E_NOTIMPL; }
    HRESULT getWarpSegments(std::vector<G::WarpEncodeSegment>* out) override {
        *out = m_script.segments;
        return S_OK;
    }

    static std::vector<std::uint8_t> pattern(std::size_t size) {
        std::vector<std::uint8_t> bytes(size);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
        return bytes;
    }

private:
    CodecScript& m_script;
    int m_references = 1;
};

// Answers one switch while it lives.
class OneSwitch : public DeveloperSettings::Provider {
public:
    explicit OneSwitch(const char* key) : m_key(key) { setInstance(this); }
    ~OneSwitch() override { setInstance(nullptr); }
    bool getValue(const char* key, bool fallback) const override {
        return std::string(key) == m_key ? m_value.load() : fallback;
    }
    using Provider::getValue;
    bool exists(const char* key) const override { return std::string(key) == m_key; }
    void set(bool value) { m_value = value; }

private:
    std::string m_key;
    std::atomic<bool> m_value{false};
};

void listModels(const SettingsFolder& settings, const std::string& names) {
    settings.write(std::string("[ServiceAccount]\nuser=") + SettingsFolder::kUser +
                   "\npassword=" + SettingsFolder::kPassword + "\n[CodecModels]\nnames=" + names + "\n");
}

const Halvane::Transforms::VectorField kField;

G::WarpEncodeParameters parameters(const std::string& name) {
    G::WarpEncodeParameters p;
    p.name = name;
    p.forwardMap = &kField;
    p.area = true;
    p.xml = "<w\xc3\xa9/>";
    return p;
}

}  // namespace

TEST(KelvraCodecWarp, ListedModelsTakeTheCodecsLimitsAndOthersTheFallback) {
    SettingsFolder settings;
    EXPECT_EQ(limitsOf(K::getConstraintsForModel("KP-4K")), kFallbackLimits) << "none listed";
    listModels(settings, " KP-4K , KP-2K");
    struct Case {
        const char* model;
        Limits limits;
    };
    const Case cases[] = {{"KP-4K", kModelLimits},   {"KP-2K", kModelLimits},     {"kp-4k", kFallbackLimits},
                          {"KP-4", kFallbackLimits}, {"KP-4K ", kFallbackLimits}, {"", kFallbackLimits}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        EXPECT_EQ(limitsOf(K::getConstraintsForModel(c.model)), c.limits);
    }
}

TEST(KelvraCodecWarp, TheCodecsBytesAndSegmentsMakeTheResult) {
    ConnectedDevice connected(kCodecEncode);
    listModels(connected.settings, "KP-4K");
    ASSERT_TRUE(connected.device.supports(G::GetWithParameterWarpEncodeBinary()));
    EXPECT_FALSE(connected.device.supports(G::GetWithParameterWarpEncodeJsonMesh()));
    CodecScript script;
    script.segments = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    connected.device.setCodecFactory([&script] { return new RecordingCodec(script); });
    OneSwitch horizontal("useUpdatedWarpHorizontalEncoding");

    for (std::size_t bytes : {std::size_t(32768), std::size_t(32769), std::size_t(0)}) {
        SCOPED_TRACE(bytes);
        script.bytes = bytes;
        horizontal.set(bytes == 32769);
        const auto result =
            D2::execSync(connected.device, G::GetWithParameterWarpEncodeBinary(parameters("Stage.4K")))->getResult();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->data, RecordingCodec::pattern(bytes));
        EXPECT_EQ(result->status, 2);
        EXPECT_EQ(result->params.name, "Stage.4K");
        ASSERT_EQ(result->segments.size(), 2u);
        EXPECT_EQ(std::vector<int>({result->segments[0].x0, result->segments[0].y0, result->segments[0].x1,
                                    result->segments[0].y1, result->segments[1].x0, result->segments[1].y1}),
                  (std::vector<int>{1, 2, 3, 4, 5, 8}));
    }
    EXPECT_EQ(script.horizontal, (std::vector<bool>{false, true, false})) << "read at each encode";
    EXPECT_EQ(script.area, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(script.names.front(), u"<w\u00e9/>");
    EXPECT_EQ(script.limits, std::vector<Limits>(3, kModelLimits)) << "model KP-4K is listed";
    EXPECT_EQ(script.created, 3);
    EXPECT_EQ(script.released, 3);
    EXPECT_TRUE(connected.commandRequests().empty()) << "the model comes from the status list";

    // An unlisted model.
    connected.projector.setStatus({11, 1, "KP-8K"});
    ASSERT_TRUE(connected.reconnect());
    D2::execSync(connected.device, G::GetWithParameterWarpEncodeBinary(parameters("Stage.4K")));
    EXPECT_EQ(script.limits.back(), kFallbackLimits);
}

TEST(KelvraCodecWarp, ARefusingCodecFailsAfterThreeAttempts) {
    ConnectedDevice connected(kCodecRefused);
    CodecScript script;
    script.status = 5;
    script.bytes = 10;
    connected.device.setCodecFactory([&script] { return new RecordingCodec(script); });
    const std::string message = messageOf<HalvaneKelvraDeviceException>(
        [&] { D2::execSync(connected.device, G::GetWithParameterWarpEncodeBinary(parameters("Stage.4K"))); });
    EXPECT_NE(message.find("Failed encoding warp"), std::string::npos) << message;
    EXPECT_NE(message.find("GetWithParameterWarpEncodeBinary"), std::string::npos) << message;
    EXPECT_EQ(script.limits.size(), 3u);
    EXPECT_EQ(script.released, 3) << "every codec given back";
}

TEST(KelvraCodecWarp, ANotYetEncodedWarpIsEncodedWithTheCodecBeforeItIsSent) {
    PlatformTesting::FakeHttpUploadServer http(hostAddress(kCodecSend));
    http.setReply("/cgi-bin/post.py", "{}");
    ConnectedDevice connected(kCodecSend, http.port());
    CodecScript script;
    script.bytes = 5;
    connected.device.setCodecFactory([&script] { return new RecordingCodec(script); });
    auto record = std::make_shared<G::WarpEncodeResult>();
    record->params = parameters("Stage.4K");
    D2::execSync(connected.device, G::SetWarpData(record));
    ASSERT_EQ(http.requests().size(), 1u);
    const auto bytes = RecordingCodec::pattern(5);
    EXPECT_EQ(http.requests()[0].parts.at(1).content, std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(script.created, 1);
    EXPECT_TRUE(record->data.empty()) << "the command's record stays as it was";
}
