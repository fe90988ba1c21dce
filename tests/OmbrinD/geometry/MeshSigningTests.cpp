#include "GeometryTestSupport.h"

#include "DeviceManager/Ombrin/geometry/MeshSigning.h"
#include "DeviceManager/Ombrin/geometry/WarpParams.h"

#include "Communicator/DeviceException.h"
#include "LogCapture.h"
#include "Common/Utf.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

using Halvane::DeviceFramework2::meshSigningSettingsFile;
using Halvane::DeviceFramework2::OmbrinDevice;
using Halvane::DeviceFramework2::signMeshText;
using OmbrinGeometryTest::kTestKey;
using OmbrinGeometryTest::SettingsFolder;

namespace {

// RFC 4231, test case 4: the key 0x01 ... 0x19 and fifty bytes 0xcd.
constexpr char kRfcKey[] = "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGQ==";
constexpr char kRfcDigest[] = "glWKOJpEPA6kzIGYmfIIOoXw+qPlePgHei4/9GcpZls=";  // 82558a38...29665b
constexpr char kNoKey[] = "No mesh-signing key configured";

std::string messageOf(const HalvaneException& e) {
    return Common::wideToUtf8(e.getMessage());
}

}  // namespace

TEST(MeshSigning, SignsTheMeshWithoutItsBlanksWithHmacSha256) {
    SettingsFolder settings;
    EXPECT_EQ(meshSigningSettingsFile(), settings.iniFile().string());

    settings.write(std::string("[MeshSigning]\nkey=") + kRfcKey + "\n");
    const std::string cd(50, '\xcd');
    std::string spread;
    const char blanks[] = {' ', '\t', '\n', '\r', '\v'};
    for (std::size_t i = 0; i < cd.size(); ++i)
        spread += std::string(1, blanks[i % 5]) + cd[i];
    EXPECT_EQ(signMeshText(cd), kRfcDigest);
    EXPECT_EQ(signMeshText(spread), kRfcDigest);

    settings.write(std::string("[MeshSigning]\nkey=") + kTestKey + "\n");
    EXPECT_EQ(signMeshText("{ \"a\" :\n1 }"), "gpTpDm/5iyp9GYqgG2cm0+FuvmsTY/qb+MXz/ieiKpU=");
    EXPECT_EQ(signMeshText("{\"a\":1}"), signMeshText("\r\n{\t\"a\"\v:1}\n"));
    // A form feed is not one of the blanks taken out.
    EXPECT_NE(signMeshText("{\"a\":1}"), signMeshText("{\"a\":\f1}"));
}

// Long texts, where the blanks are dropped a block at a time: blanks alone and in runs,
// at either end and among bytes close to them (controls, a form feed, bytes of multi-byte
// characters), give the signature of the text that is left when they are dropped one by one.
TEST(MeshSigning, LongTextsLoseEveryBlankWhereverItStands) {
    SettingsFolder settings;
    settings.write(std::string("[MeshSigning]\nkey=") + kTestKey + "\n");
    const char blanks[] = {' ', '\t', '\n', '\r', '\v'};
    const char others[] = {'\f', '\x1f', '!', '\x0e', '\x08', '\x7f', '\xa0', '\xc3', '\xa9', '\0', '[', '1', '.', ','};
    std::uint32_t state = 77;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    std::string text = "  \n";
    while (text.size() < 300000) {
        const std::uint32_t pick = next() % 100;
        if (pick < 60) {
            text += others[next() % sizeof others];
        } else if (pick < 95) {
            text += blanks[next() % sizeof blanks];
        } else {
            const std::uint32_t run = 1 + next() % 200;
            for (std::uint32_t i = 0; i < run; ++i)
                text += blanks[next() % sizeof blanks];
        }
    }
    text += "\t \r\n";
    std::string kept;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v')
            kept += c;
    const std::string signature = signMeshText(text);
    EXPECT_EQ(signature, signMeshText(kept));
    EXPECT_EQ(signature, "ZNI1qbDGL0v0RjiNNTCJIo/Yw1DdPVnigw0G/vMtkz8=");
    // A text of blanks only is signed as the empty text.
    EXPECT_EQ(signMeshText(std::string(70000, ' ') + "\n\t\v\r"), signMeshText(""));
}

TEST(MeshSigning, ReadsTheKeyAsOtherEditorsWriteTheFile) {
    SettingsFolder settings;
    const std::string forms[] = {
        std::string("\xEF\xBB\xBF[MeshSigning]\r\nkey=") + kTestKey + "\r\n",
        std::string("; signing\n[Other]\nkey=AAAA\n\n[ MeshSigning ]\n# the key\n  key  =  ") + kTestKey + "  \n",
        std::string("[MeshSigning]\nname=x\nkey=") + kTestKey,
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form);
        settings.write(form);
        EXPECT_EQ(signMeshText("{\"a\":1}"), "gpTpDm/5iyp9GYqgG2cm0+FuvmsTY/qb+MXz/ieiKpU=");
    }
}

namespace {

struct RefusalCase {
    const char* name;
    std::optional<std::string> content;  // none: no file
    mode_t mode;
    const char* logged;  // part of the error log line
};

}  // namespace

TEST(MeshSigning, WithoutAUsableKeyRefusesAndNeverLogsTheKey) {
    const std::string key = kTestKey;
    const RefusalCase cases[] = {
        {"no file", std::nullopt, 0600, "cannot be read"},
        {"no section", "key=" + key + "\n", 0600, "No mesh-signing key in [MeshSigning]"},
        {"another section", "[Signing]\nkey=" + key + "\n", 0600, "No mesh-signing key in [MeshSigning]"},
        {"empty key", "[MeshSigning]\nkey=\n", 0600, "No mesh-signing key in [MeshSigning]"},
        {"not base64", "[MeshSigning]\nkey=" + key + "!\n", 0600, "is not base64"},
        {"unpadded", "[MeshSigning]\nkey=" + key.substr(0, key.size() - 1) + "\n", 0600, "is not base64"},
        {"group can read", "[MeshSigning]\nkey=" + key + "\n", 0640, "group or others can read"},
        {"others can read", "[MeshSigning]\nkey=" + key + "\n", 0604, "group or others can read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFolder settings;
        if (c.content)
            settings.write(*c.content, c.mode);
        PlyraTest::LogCapture log("DeviceManager.Ombrin");
        try {
            signMeshText("{\"a\":1}");
            ADD_FAILURE() << "signed without a usable key";
        } catch (const DeviceException& e) {
            EXPECT_EQ(messageOf(e), kNoKey);
        }
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_TRUE(log.contains(settings.iniFile().string()));
        for (const auto& line : log.messages())
            EXPECT_EQ(line.find(key.substr(0, 12)), std::string::npos) << line;
    }
}

TEST(WarpParams, StartsEmptyAndCopiesDeeply) {
    OmbrinDevice::WarpParams params;
    EXPECT_TRUE(params.data.empty());
    EXPECT_TRUE(params.text.empty());
    EXPECT_TRUE(params.params.name.empty());
    EXPECT_TRUE(params.segments.empty());
    EXPECT_EQ(params.status, 0);
    EXPECT_EQ(params.idx, 0);

    params.data = {1, 2, 3};
    params.params.name = "Left";
    params.segments.push_back({0, 0, 1920, 1080});
    params.status = OmbrinDevice::WarpParams::kEncoded;
    params.idx = 3;
    OmbrinDevice::WarpParams copy = params;
    params.data[0] = 9;
    params.segments[0].x1 = 5;
    EXPECT_EQ(copy.data, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(copy.segments[0].x1, 1920);
    EXPECT_EQ(copy.params.name, "Left");
    EXPECT_EQ(copy.status, 2);
    EXPECT_EQ(copy.idx, 3);
    // Handed out as the warp encode commands' result.
    const Halvane::DeviceFramework2::Device::Geometry::WarpEncodeResult& result = copy;
    EXPECT_EQ(result.data.size(), 3u);
}
