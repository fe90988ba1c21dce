#include "GeometryTestSupport.h"

#include "DeviceManager/Ombrin/geometry/OmbrinBlackLevelBlending.h"
#include "DeviceManager/Ombrin/geometry/OmbrinBlending.h"
#include "DeviceManager/Ombrin/geometry/OmbrinWarp.h"
#include "DeviceManager/Ombrin/geometry/OmbrinWarpImpl.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "DeviceManager/Ombrin/patterns/OmbrinUploadTestPattern.h"
#include "DeviceManager/Ombrin/transfer/CurlFunctions.h"
#include "Device/Commands/DeviceCommands.h"
#include "Devices/DeviceDiagnostics.h"
#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include <sys/stat.h>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace OmbrinGeometryTest {

namespace fs = std::filesystem;
namespace D2 = Halvane::DeviceFramework2::Device;
namespace G = Halvane::DeviceFramework2::Device::Geometry;

// ---- SettingsFolder ---------------------------------------------------------------------------

SettingsFolder::SettingsFolder() {
    std::string pattern = (fs::temp_directory_path() / "plyra-meshsign-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_root = pattern;
    fs::create_directories(m_root / "Halvane");
    if (const char* previous = std::getenv("XDG_CONFIG_HOME"))
        m_previous = previous;
    ::setenv("XDG_CONFIG_HOME", m_root.c_str(), 1);
}

SettingsFolder::~SettingsFolder() {
    if (m_previous)
        ::setenv("XDG_CONFIG_HOME", m_previous->c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
}

void SettingsFolder::write(const std::string& content, mode_t mode) const {
    std::ofstream(iniFile(), std::ios::binary | std::ios::trunc) << content;
    ::chmod(iniFile().c_str(), mode);
}

void SettingsFolder::writeTestKey() const {
    write(std::string("[MeshSigning]\nkey=") + kTestKey + "\n");
}

// ---- proxies and files ------------------------------------------------------------------------

G::WarpEncodeParameters TestMesh::encode() const {
    G::WarpEncodeParameters encode;
    encode.name = Common::wideToUtf8(m_name);
    encode.forwardMap = m_field;
    encode.reverseMap = m_field;
    encode.xml = Common::wideToUtf8(m_xml);
    return encode;
}

std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const HalvaneExceptionBase& e) {
        return Common::wideToUtf8(e.getMessage());
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nothing raised)";
}

std::vector<fs::path> filesEndingIn(const fs::path& folder, const std::string& suffix) {
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

DiagnosticsScope::DiagnosticsScope() : m_diagnostics(std::make_shared<PlatformTesting::FakeDiagnostics>()) {
    Halvane::DeviceDiagnostics::setGlobalDiagnosticsInstance(m_diagnostics);
}

DiagnosticsScope::~DiagnosticsScope() {
    Halvane::DeviceDiagnostics::setGlobalDiagnosticsInstance(nullptr);
}

// ---- GeometryDevice ---------------------------------------------------------------------------

namespace {

// A handler that lets `body` complete the typed command and hands it back.
template <class C, class Body>
D2::BaseDevice::Handler handlerOf(Body body) {
    return [body](std::shared_ptr<D2::Cmd> cmd, D2::CmdResultCallbacks) -> std::shared_ptr<D2::Cmd> {
        body(dynamic_cast<C&>(*cmd));
        return cmd;
    };
}

template <class C>
void replaceHandler(Halvane::DeviceFramework2::OmbrinDevice& device, D2::BaseDevice::Handler handler) {
    const std::string key = D2::cmdTypeKey(C());
    device.unregisterCmdHandler(key);
    device.registerCmdHandler(key, std::move(handler));
}

template <class Interface>
Interface* interfaceOf(const Halvane::DeviceFramework2::OmbrinDevice& device, Ombrin::InterfaceRow row) {
    return dynamic_cast<Interface*>(device.getInternalInterface(Ombrin::interfaceRowTypeName(row)));
}

}  // namespace

GeometryDevice::GeometryDevice(OmbrinTest::Host host, Options options)
    : projector(host), m_host(OmbrinTest::hostAddress(host)) {
    projector->setResult("geometry:showSave", Json::Value(true));
    projector->setResult("testPattern:display", Json::Value(true));
    CurlFunctions::setConnectTo({m_host + ":80:127.0.0.1:" + std::to_string(http.port())});
    if (options.blending) {
        device = OmbrinTest::makeDevice(projector);
    } else {
        auto table = std::make_shared<Ombrin::CreationTable>(Ombrin::CreationTables::defaults());
        (*table)[Ombrin::InterfaceRow::Blending] = nullptr;
        const auto previous = Ombrin::CreationTables::install(table);
        device = OmbrinTest::makeDevice(projector);
        Ombrin::CreationTables::install(previous);
    }
    registerHandlers(options.jsonMesh);
}

GeometryDevice::~GeometryDevice() {
    device.reset();
    CurlFunctions::setConnectTo({});
}

void GeometryDevice::registerHandlers(bool jsonMesh) {
    Halvane::DeviceFramework2::OmbrinDevice& own = *device;
    replaceHandler<G::GetWithParameterWarpEncodeBinary>(
        own, handlerOf<G::GetWithParameterWarpEncodeBinary>([this](G::GetWithParameterWarpEncodeBinary& cmd) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_binaryEncodes;
            }
            OmbrinWarpImpl::WarpParams params;
            device->getWarpImpl()->encodeBinaryWarp(params, cmd.getParameter(), 0, nullptr);
            cmd.setResult(std::make_shared<G::WarpEncodeResult>(params));
        }));
    if (jsonMesh) {
        replaceHandler<G::GetWithParameterWarpEncodeJsonMesh>(
            own, handlerOf<G::GetWithParameterWarpEncodeJsonMesh>([this](G::GetWithParameterWarpEncodeJsonMesh& cmd) {
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    ++m_jsonMeshEncodes;
                }
                OmbrinWarpImpl::WarpParams params;
                OmbrinWarpImpl::encodeJsonMeshWarp(params, cmd.getParameter());
                cmd.setResult(std::make_shared<G::WarpEncodeResult>(params));
            }));
    } else {
        own.unregisterCmdHandler(D2::cmdTypeKey(G::GetWithParameterWarpEncodeJsonMesh()));
    }
    replaceHandler<G::EncodeBlend>(own, handlerOf<G::EncodeBlend>([this](G::EncodeBlend& cmd) {
                                       auto result = std::make_shared<G::BlendEncodeResult>();
                                       result->bytes = encodedBlendBytes(cmd.getParameter());
                                       result->name = cmd.getParameter().name;
                                       result->xml = cmd.getParameter().xml;
                                       std::lock_guard<std::mutex> lock(m_mutex);
                                       result->statistics = m_statistics;
                                       m_encodedBlends.push_back(cmd.getParameter());
                                       cmd.setResult(result);
                                   }));
    replaceHandler<G::SetBlend>(own, handlerOf<G::SetBlend>([this](G::SetBlend& cmd) {
                                    {
                                        std::lock_guard<std::mutex> lock(m_mutex);
                                        m_setBlends.push_back(cmd.getValue());
                                    }
                                    if (cmd.getValue().result.xml.find("blackblend") != std::string::npos)
                                        blackLevel()->setBlend(cmd.getValue());
                                    else
                                        blending()->setBlend(cmd.getValue());
                                }));
}

std::vector<std::uint8_t> GeometryDevice::encodedBlendBytes(const G::BlendParams& params) {
    std::ostringstream text;
    text << "K7VB " << params.name << ' ' << params.xml;
    if (params.image)
        text << ' ' << params.image->width() << 'x' << params.image->height();
    const std::string bytes = text.str();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

void GeometryDevice::setUid(const std::string& uid) {
    replaceHandler<D2::GetUid>(*device, handlerOf<D2::GetUid>([uid](D2::GetUid& cmd) { cmd.setResult(uid); }));
}

void GeometryDevice::setBlendStatistics(const std::string& statistics) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_statistics = statistics;
}

OmbrinWarp* GeometryDevice::warp() const {
    return interfaceOf<OmbrinWarp>(*device, Ombrin::InterfaceRow::Warp);
}

OmbrinBlending* GeometryDevice::blending() const {
    return interfaceOf<OmbrinBlending>(*device, Ombrin::InterfaceRow::Blending);
}

OmbrinBlackLevelBlending* GeometryDevice::blackLevel() const {
    return interfaceOf<OmbrinBlackLevelBlending>(*device, Ombrin::InterfaceRow::BlackLevelBlending);
}

OmbrinUploadTestPattern* GeometryDevice::uploadTestPattern() const {
    return interfaceOf<OmbrinUploadTestPattern>(*device, Ombrin::InterfaceRow::UploadTestPattern);
}

std::vector<Json::Value> GeometryDevice::paramsOf(const std::string& method) const {
    std::vector<Json::Value> found;
    for (const std::string& text : projector.requestsOf(method))
        found.push_back(OmbrinTest::json(text).get("params", Json::Value()));
    return found;
}

std::vector<PlatformTesting::FakeHttpUploadServer::Request> GeometryDevice::uploads() const {
    return http.requests();
}

std::vector<G::BlendParams> GeometryDevice::encodedBlends() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_encodedBlends;
}

std::vector<G::SetBlendParams> GeometryDevice::setBlends() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_setBlends;
}

int GeometryDevice::binaryEncodes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_binaryEncodes;
}

int GeometryDevice::jsonMeshEncodes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_jsonMeshEncodes;
}

}  // namespace OmbrinGeometryTest
