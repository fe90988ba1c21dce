#pragma once

#include "../DeviceFixtures.h"

#include "Device/Commands/Geometry.h"
#include "Devices/Images.h"
#include "Devices/Proxies.h"
#include "Testing/FakeDiagnostics.h"
#include "Testing/FakeHttpUploadServer.h"
#include "Transforms/VectorField.h"
#include <sys/types.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class OmbrinBlackLevelBlending;
class OmbrinBlending;
class OmbrinUploadTestPattern;
class OmbrinWarp;

// What the tests of the geometry interfaces share: a settings folder for the mesh-signing key,
// warp fields and proxies, and a device of the family whose geometry commands are answered as
// the device core answers them, with its HTTP side on a server of the test's own.
namespace OmbrinGeometryTest {

/// The base64 of "plyra-test-mesh-key-0123456789ab".
constexpr char kTestKey[] = "cGx5cmEtdGVzdC1tZXNoLWtleS0wMTIzNDU2Nzg5YWI=";

/// A settings folder of its own for the test: $XDG_CONFIG_HOME points into a fresh temporary
/// folder while it lives, and is given back afterwards.
class SettingsFolder {
public:
    SettingsFolder();
    ~SettingsFolder();
    SettingsFolder(const SettingsFolder&) = delete;
    SettingsFolder& operator=(const SettingsFolder&) = delete;
    std::filesystem::path iniFile() const { return m_root / "Halvane" / "OmbrinD.ini"; }
    void write(const std::string& content, mode_t mode = 0600) const;
    /// "[MeshSigning]" with the test key.
    void writeTestKey() const;

private:
    std::filesystem::path m_root;
    std::optional<std::string> m_previous;
};

/// A field of a given size: the identity, or an input plane of another size; with given points.
class TestField : public Halvane::Transforms::VectorField {
public:
    TestField(int width, int height, int inputWidth, int inputHeight, Halvane::Transforms::ControlPointList points = {})
        : m_w(width), m_h(height), m_iw(inputWidth), m_ih(inputHeight), m_points(std::move(points)) {}
    int getWidth() const override { return m_w; }
    int getHeight() const override { return m_h; }
    int getInputWidth() const override { return m_iw; }
    int getInputHeight() const override { return m_ih; }
    Halvane::Transforms::ControlPointList getControlPoints() const override { return m_points; }

private:
    int m_w, m_h, m_iw, m_ih;
    Halvane::Transforms::ControlPointList m_points;
};

/// A warp handed to a device: its field (borrowed, forward and reverse), name and XML text.
class TestMesh : public MeshProxy {
public:
    explicit TestMesh(const Halvane::Transforms::VectorField& field, std::wstring name = L"Left",
                      std::wstring xml = L"<warp/>")
        : m_field(&field), m_name(std::move(name)), m_xml(std::move(xml)) {}
    bool preferForwardMap() const override { return true; }
    Halvane::Transforms::VectorField* getForwardMap() const override {
        return const_cast<Halvane::Transforms::VectorField*>(m_field);
    }
    Halvane::Transforms::VectorField* getReverseMap() const override { return getForwardMap(); }
    std::wstring getProxyName() const override { return m_name; }
    bool isGainCorrected() const override { return false; }
    std::wstring toXml() const override { return m_xml; }
    bool isApplyWarpShift() const override { return false; }
    bool isTilingEnabled() const override { return false; }
    Point<int, 2> getInputWindowSize() const override { return {m_field->getInputWidth(), m_field->getInputHeight()}; }
    Point<int, 2> getInputWindowPosition() const override { return {0, 0}; }
    int getWarpLatencyOverride() const override { return 0; }

    /// The encode parameters the warp interface makes of this proxy.
    Halvane::DeviceFramework2::Device::Geometry::WarpEncodeParameters encode() const;

private:
    const Halvane::Transforms::VectorField* m_field;
    std::wstring m_name;
    std::wstring m_xml;
};

/// A blend, mask or uniformity: a 2 x 1 image of `value`, its name and XML text.
class TestBlend : public BlendProxy {
public:
    TestBlend(std::wstring name, std::wstring xml, float value = 0.5f)
        : m_image(2, 1, new float[2]{value, value}), m_name(std::move(name)), m_xml(std::move(xml)) {}
    GrayscaleImage* getImage() const override { return const_cast<RasterGrayscaleImage*>(&m_image); }
    const std::wstring& getName() const override { return m_name; }
    std::wstring getXml() const override { return m_xml; }

private:
    RasterGrayscaleImage m_image;
    std::wstring m_name;
    std::wstring m_xml;
};

/// The message of what `action` raises (a HalvaneException or a standard exception), or
/// "(nothing raised)".
std::string messageOf(const std::function<void()>& action);

/// The files of a folder whose names end in `suffix`, sorted.
std::vector<std::filesystem::path> filesEndingIn(const std::filesystem::path& folder, const std::string& suffix);
std::string contentOf(const std::filesystem::path& file);

/// A device of the family on its own loopback host, with the geometry module. Its HTTP side is a
/// server of the test's own on 127.0.0.1, reached as <host>:80 through the transfers' loopback
/// mapping while the object lives. The geometry commands are answered as the device core
/// answers them: the warp encodes with the device's warp implementation (the JSON mesh only
/// with `jsonMesh`), EncodeBlend with a made-up file of the blend's name and XML, and SetBlend
/// through the black-level interface for results whose XML holds "blackblend", else the
/// blending interface. Without `blending` the device has no blending interface.
class GeometryDevice {
public:
    struct Options {
        bool jsonMesh = false;
        bool blending = true;
    };
    explicit GeometryDevice(OmbrinTest::Host host) : GeometryDevice(host, Options()) {}
    GeometryDevice(OmbrinTest::Host host, Options options);
    ~GeometryDevice();
    GeometryDevice(const GeometryDevice&) = delete;
    GeometryDevice& operator=(const GeometryDevice&) = delete;

    /// "127.0.0.<host>".
    const std::string& host() const { return m_host; }
    OmbrinWarp* warp() const;
    OmbrinBlending* blending() const;
    OmbrinBlackLevelBlending* blackLevel() const;
    OmbrinUploadTestPattern* uploadTestPattern() const;

    /// The params of the requests of `method` so far, in order (null for none).
    std::vector<Json::Value> paramsOf(const std::string& method) const;
    /// The multipart uploads received so far, in order.
    std::vector<PlatformTesting::FakeHttpUploadServer::Request> uploads() const;

    /// What EncodeBlend and SetBlend were given, in order.
    std::vector<Halvane::DeviceFramework2::Device::Geometry::BlendParams> encodedBlends() const;
    std::vector<Halvane::DeviceFramework2::Device::Geometry::SetBlendParams> setBlends() const;
    /// How many warp encodes of each kind ran.
    int binaryEncodes() const;
    int jsonMeshEncodes() const;
    /// The statistics text EncodeBlend answers from now on.
    void setBlendStatistics(const std::string& statistics);
    /// The bytes the device's EncodeBlend answers for `params`.
    static std::vector<std::uint8_t> encodedBlendBytes(
        const Halvane::DeviceFramework2::Device::Geometry::BlendParams& params);
    /// GetUid answers `uid` from now on.
    void setUid(const std::string& uid);

    OmbrinTest::TestProjector projector;
    PlatformTesting::FakeHttpUploadServer http;
    std::unique_ptr<Halvane::DeviceFramework2::OmbrinDevice> device;

private:
    void registerHandlers(bool jsonMesh);

    std::string m_host;
    mutable std::mutex m_mutex;  // guards the records below; handlers run on the callers' threads
    std::vector<Halvane::DeviceFramework2::Device::Geometry::BlendParams> m_encodedBlends;
    std::vector<Halvane::DeviceFramework2::Device::Geometry::SetBlendParams> m_setBlends;
    int m_binaryEncodes = 0;
    int m_jsonMeshEncodes = 0;
    std::string m_statistics = "img:0, line:0, error:0, itr:1, compressedSize:2, thresholdIncr:0\n";
};

/// Diagnostics over a temporary folder while it lives, the writers' instance.
class DiagnosticsScope {
public:
    DiagnosticsScope();
    ~DiagnosticsScope();
    std::filesystem::path dataFolder() const { return m_diagnostics->dataFolder(); }

private:
    std::shared_ptr<PlatformTesting::FakeDiagnostics> m_diagnostics;
};

}  // namespace OmbrinGeometryTest
