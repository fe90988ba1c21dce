// Sending a warp: the mesh signature, the HTTP upload and the activation, against the family's
// test projector and a fake of its HTTP side on the same host.

#include "DeviceFixtures.h"

#include "DeviceManager/Kelvra/commands/KelvraCommands.h"
#include "DeviceManager/Kelvra/device/KelvraExceptions.h"
#include "DeviceManager/Kelvra/geometry/MeshSignature.h"
#include "Common/HalvaneException.h"
#include "Device/Commands/Geometry.h"
#include "LogCapture.h"
#include "Testing/FakeHttpUploadServer.h"
#include "Transforms/ControlPoint.h"
#include "Transforms/VectorField.h"
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <cstring>
#include <fstream>

using namespace KelvraDeviceTest;
using Halvane::KelvraDevice::HalvaneKelvraDeviceException;
using LibKelvra::CPqzMessage;
using PlatformTesting::FakeHttpUploadServer;
using PlyraTest::FakePqzProjector;
namespace D2 = Halvane::DeviceFramework2::Device;
namespace G = Halvane::DeviceFramework2::Device::Geometry;
namespace K = Halvane::KelvraDevice;

namespace {

constexpr const char* kPassphrase = "test-phrase13";

// A derivation block of the test's own.
std::string testBlock() {
    std::string block(K::kDerivationBlockSize, '\0');
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 37 + 11);
    return block;
}

// An RSA key of the test's own, made once: its enciphered PEM (pass phrase protected) as the
// settings hold it, and its public half for checking signatures.
struct TestKey {
    std::string enciphered;
    EVP_PKEY* key = nullptr;
};
const TestKey& testKey() {
    static const TestKey made = [] {
        TestKey k;
        k.key = EVP_RSA_gen(2048);
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PrivateKey(bio, k.key, EVP_aes_128_cbc(),
                                 reinterpret_cast<unsigned char*>(const_cast<char*>(kPassphrase)),
                                 static_cast<int>(std::strlen(kPassphrase)), nullptr, nullptr);
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        k.enciphered = K::encryptText(std::string(data, static_cast<std::size_t>(size)), testBlock());
        BIO_free(bio);
        return k;
    }();
    return made;
}

K::MeshSigningKey signingKey() {
    K::MeshSigningKey key;
    key.encipheredKey = testKey().enciphered;
    key.passphrase = kPassphrase;
    key.derivationBlock = testBlock();
    return key;
}

// Whether `signature` (a signature text) signs `data` with the test key.
bool verifies(const std::string& signature, const std::string& data) {
    const std::string base64 = K::decryptText(signature, testBlock());
    std::vector<unsigned char> raw(base64.size());
    const int length = EVP_DecodeBlock(raw.data(), reinterpret_cast<const unsigned char*>(base64.data()),
                                       static_cast<int>(base64.size()));
    if (length < 0)
        return false;
    // EVP_DecodeBlock counts the padding as bytes.
    const std::size_t padding = base64.size() - base64.find_last_not_of('=') - 1;
    const std::size_t size = static_cast<std::size_t>(length) - padding;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    const bool ok = EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, testKey().key) == 1 &&
                    EVP_DigestVerify(context, raw.data(), size, reinterpret_cast<const unsigned char*>(data.data()),
                                     data.size()) == 1;
    EVP_MD_CTX_free(context);
    return ok;
}

// Writes the signing material beside the settings file and names it there.
void writeSigningSettings(const SettingsFolder& settings, bool withPassphrase = true) {
    const auto folder = settings.iniFile().parent_path();
    std::ofstream(folder / "mesh-key.b64", std::ios::binary) << testKey().enciphered;
    std::ofstream(folder / "mesh-block.bin", std::ios::binary) << testBlock();
    std::string ini = std::string("[ServiceAccount]\nuser=") + SettingsFolder::kUser +
                      "\npassword=" + SettingsFolder::kPassword +
                      "\n[MeshSigning]\nkeyFile=" + (folder / "mesh-key.b64").string() +
                      "\nderivationBlockFile=" + (folder / "mesh-block.bin").string() + "\n";
    if (withPassphrase)
        ini += std::string("passphrase=") + kPassphrase + "\n";
    settings.write(ini);
}

std::shared_ptr<G::WarpEncodeResult> encoded(const std::string& name, const std::string& data) {
    auto record = std::make_shared<G::WarpEncodeResult>();
    record->params.name = name;
    record->data.assign(data.begin(), data.end());
    record->status = 2;
    return record;
}

std::vector<int> oidsOf(const std::vector<CPqzMessage>& requests) {
    std::vector<int> oids;
    for (const CPqzMessage& request : requests)
        oids.push_back(request.oid());
    return oids;
}

void answerVariant(ConnectedDevice& connected, std::uint8_t setting) {
    FakePqzProjector::Reply variant;
    variant.fill = [setting](CPqzMessage& m) { m.setUInt8(0, setting); };
    connected.projector->script(4029, variant);
    ASSERT_TRUE(connected.reconnect());
}

class PointsField : public Halvane::Transforms::VectorField {
public:
    int getWidth() const override { return 1920; }
    int getHeight() const override { return 1080; }
    Halvane::Transforms::ControlPointList getControlPoints() const override {
        return {Halvane::Transforms::ControlPoint(1, 2, 3, 4, L"a")};
    }
};

}  // namespace

TEST(KelvraMeshSignature, EncipheringRoundTripsInLinesOf64) {
    for (const std::string& plain : {std::string(), std::string("x"), std::string(47, 'a'), std::string(500, 'b')}) {
        SCOPED_TRACE(plain.size());
        const std::string text = K::encryptText(plain, testBlock());
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n');
        std::size_t start = 0;
        for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
            EXPECT_LE(end - start, 64u);
            if (end + 1 < text.size()) {
                EXPECT_EQ(end - start, 64u) << "only the last line is short";
            }
            start = end + 1;
        }
        EXPECT_EQ(K::decryptText(text, testBlock()), plain);
    }
    std::string otherBlock = testBlock();
    otherBlock[0] ^= 1;
    EXPECT_THROW(K::decryptText(K::encryptText(std::string(40, 'c'), testBlock()), otherBlock), HalvaneException);
    EXPECT_THROW(K::decryptText("not*base64", testBlock()), HalvaneException);
    EXPECT_THROW(K::encryptText("x", "short block"), HalvaneException);
}

TEST(KelvraMeshSignature, TheKeySignsTheMeshWithoutItsBlanks) {
    const std::string mesh = "{\"whiteWarp\":{\"algorithm\":\"tps\",\"width\":1920}}";
    const std::string spaced = " {\"whiteWarp\" :\n{\t\"algorithm\":\r\"tps\",\v\"width\":1920}}\n";
    const std::string signature = K::signWarpMesh({mesh.begin(), mesh.end()}, signingKey());
    EXPECT_TRUE(verifies(signature, mesh));
    EXPECT_FALSE(verifies(signature, mesh + " "));
    EXPECT_EQ(K::signWarpMesh({spaced.begin(), spaced.end()}, signingKey()), signature);

    K::MeshSigningKey wrong = signingKey();
    wrong.passphrase = "not the phrase";
    try {
        K::signWarpMesh({mesh.begin(), mesh.end()}, wrong);
        ADD_FAILURE() << "signed with a wrong pass phrase";
    } catch (const HalvaneException& e) {
        EXPECT_EQ(e.getMessage(), L"Failed to sign.");
    }
}

TEST(KelvraWarpSend, ACodecProjectorTakesTheUploadAndTheActivationWithoutSignature) {
    FakeHttpUploadServer http(hostAddress(kWarpSendCodec));
    http.setReply("/cgi-bin/post.py", "{}");
    ConnectedDevice connected(kWarpSendCodec, http.port());
    D2::execSync(connected.device, G::SetWarpData(encoded("Stage.4K", std::string("wa\0rp", 5))));
    const auto requests = connected.commandRequests();
    ASSERT_EQ(oidsOf(requests), (std::vector<int>{1022}));
    EXPECT_EQ(intAt(requests[0], 0), 47);
    EXPECT_EQ(textAt(requests[0], 1), QStringLiteral("Stage.4K"));
    const auto posts = http.requests();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].path, "/cgi-bin/post.py");
    ASSERT_EQ(posts[0].parts.size(), 2u);
    EXPECT_EQ(posts[0].parts[0].content, "warp");
    EXPECT_EQ(posts[0].parts[1].fileName, "Stage.4K");
    EXPECT_EQ(posts[0].parts[1].content, std::string("wa\0rp", 5));

    // A failed upload: three attempts, no activation.
    http.setReply("/cgi-bin/post.py", "{}", 500);
    EXPECT_THROW(D2::execSync(connected.device, G::SetWarpData(encoded("Stage.4K", "w"))),
                 HalvaneKelvraDeviceException);
    EXPECT_EQ(http.requests().size(), 4u);
    EXPECT_EQ(oidsOf(connected.commandRequests()), (std::vector<int>{1022}));
}

TEST(KelvraWarpSend, A2KWarpOnA4096By2160ProjectorIsStoredOnly) {
    FakeHttpUploadServer http(hostAddress(kWarpSendResolutions));
    http.setReply("/cgi-bin/post.py", "{}");
    ConnectedDevice connected(kWarpSendResolutions, http.port());
    struct Case {
        int width, height;
        const char* name;
        bool activated;
    };
    const Case cases[] = {{4096, 2160, "Stage.2K", false},
                          {3840, 2160, "Stage.2K", true},
                          {4096, 2160, "Stage.4K", true},
                          {4096, 2160, "2K", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " " + c.name);
        connected.projector.setStatus({701, 0, QString::number(c.width)});
        connected.projector.setStatus({702, 0, QString::number(c.height)});
        ASSERT_TRUE(connected.reconnect());
        const std::size_t posts = http.requests().size();
        D2::execSync(connected.device, G::SetWarpData(encoded(c.name, "w")));
        EXPECT_EQ(http.requests().size(), posts + 1);
        EXPECT_EQ(oidsOf(connected.commandRequests()), c.activated ? std::vector<int>{1022} : std::vector<int>{});
    }
}

TEST(KelvraWarpSend, AJsonMeshProjectorGetsTheSignatureFirst) {
    FakeHttpUploadServer http(hostAddress(kWarpSendJsonMesh));
    http.setReply("/cgi-bin/post.py", "{}");
    ConnectedDevice connected(kWarpSendJsonMesh, http.port());
    writeSigningSettings(connected.settings);
    answerVariant(connected, 2);

    // Not encoded yet: encoded as a JSON mesh, then signed and sent.
    const PointsField field;
    auto record = std::make_shared<G::WarpEncodeResult>();
    record->params.name = "Quillon.1.Front.json";
    record->params.forwardMap = &field;
    D2::execSync(connected.device, G::SetWarpData(record));
    EXPECT_EQ(record->status, 0) << "the command's record stays as it was";
    const auto requests = connected.commandRequests();
    ASSERT_EQ(oidsOf(requests), (std::vector<int>{4030, 1022}));
    EXPECT_EQ(textAt(requests[0], 0), QStringLiteral("Quillon.1.Front.json"));
    const auto posts = http.requests();
    ASSERT_EQ(posts.size(), 1u);
    ASSERT_EQ(posts[0].parts.size(), 2u);
    const std::string mesh = posts[0].parts[1].content;
    EXPECT_EQ(mesh.rfind("{\"whiteWarp\":{\"algorithm\":\"tps\",\"width\":1920,\"height\":1080,\"numPoints\":1,", 0),
              0u);
    EXPECT_TRUE(verifies(textAt(requests[0], 1).toStdString(), mesh));

    // Encoded already: sent as it stands.
    D2::execSync(connected.device, G::SetWarpData(encoded("Quillon.2.Back.json", "{ \"m\" : 1 }")));
    const auto later = connected.commandRequests();
    ASSERT_EQ(oidsOf(later), (std::vector<int>{4030, 1022, 4030, 1022}));
    EXPECT_TRUE(verifies(textAt(later[2], 1).toStdString(), "{\"m\":1}"));
    EXPECT_EQ(http.requests().back().parts[1].content, "{ \"m\" : 1 }");
}

TEST(KelvraWarpSend, ARefusedSignatureIsLoggedAndNothingIsUploaded) {
    FakeHttpUploadServer http(hostAddress(kWarpSendSignatureRefused));
    http.setReply("/cgi-bin/post.py", "{}");
    ConnectedDevice connected(kWarpSendSignatureRefused, http.port());
    writeSigningSettings(connected.settings);
    answerVariant(connected, 2);
    FakePqzProjector::Reply refused;
    refused.resultCode = 3;
    connected.projector->script(4030, refused);
    PlyraTest::LogCapture log("DeviceManager.KelvraDevice.Communication");
    EXPECT_THROW(D2::execSync(connected.device, G::SetWarpData(encoded("Quillon.1.A.json", "{}"))),
                 HalvaneKelvraDeviceException);
    EXPECT_EQ(oidsOf(connected.commandRequests()), (std::vector<int>{4030, 4030, 4030}));
    EXPECT_TRUE(http.requests().empty());
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 3u);
    for (const std::string& message : messages)
        EXPECT_EQ(message.rfind("Failed to set Warp Signature to projector: Received error code ResultCode(3) - ", 0),
                  0u)
            << message;
}

TEST(KelvraWarpSend, WithoutSigningMaterialNothingIsSigned) {
    FakeHttpUploadServer http(hostAddress(kWarpSendNoSigningKey));
    http.setReply("/cgi-bin/post.py", "{}");
    ConnectedDevice connected(kWarpSendNoSigningKey, http.port());
    answerVariant(connected, 2);
    struct Case {
        const char* name;
        std::function<void()> configure;
        const char* logged;
    };
    const Case cases[] = {
        {"no section", [] {}, "no keyFile"},
        {"no pass phrase", [&] { writeSigningSettings(connected.settings, false); }, "no passphrase"},
        {"a key file that is not there",
         [&] {
             writeSigningSettings(connected.settings);
             std::filesystem::remove(connected.settings.iniFile().parent_path() / "mesh-key.b64");
         },
         "keyFile of [MeshSigning] cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.configure();
        PlyraTest::LogCapture log("DeviceManager.KelvraDevice");
        try {
            D2::execSync(connected.device, G::SetWarpData(encoded("Quillon.1.A.json", "{}")));
            ADD_FAILURE() << "sent without a signature";
        } catch (const HalvaneException& e) {
            EXPECT_EQ(e.getMessage(), L"Failed to sign.");
        }
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_FALSE(log.contains(kPassphrase)) << "no secret in the log";
    }
    EXPECT_TRUE(connected.commandRequests().empty());
    EXPECT_TRUE(http.requests().empty());
}
