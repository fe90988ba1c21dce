#pragma once

#include "../DaventaFixtures.h"
#include "../TestSettings.h"

#include "DeviceManager/Ombrin/camera/DaventaCameraProtocol.h"
#include "DeviceManager/Ombrin/device/DaventaDevice.h"
#include "Device/Cmd.h"
#include "FakeOculonCamera.h"
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the tests of the OEM projectors' built-in camera share: an OEM projector with its
// simulated camera on a host of its own, and small helpers to run commands.
namespace OmbrinTest {

/// Gives the camera protocol's process-wide default time-out back when it ends, so that a
/// device's camera set-up does not change it for the next test of the same process.
class ProtocolTimeoutScope {
public:
    ProtocolTimeoutScope() : m_saved(DaventaCamera::Protocol::defaultTimeout()) {}
    ~ProtocolTimeoutScope() { DaventaCamera::Protocol::setDefaultTimeout(m_saved); }
    ProtocolTimeoutScope(const ProtocolTimeoutScope&) = delete;
    ProtocolTimeoutScope& operator=(const ProtocolTimeoutScope&) = delete;

private:
    std::chrono::milliseconds m_saved;
};

/// Sets the level of the camera's logger ("DeviceManager.Daventa.DaventaDevice") while it lives.
class CameraLogLevel {
public:
    explicit CameraLogLevel(const std::string& level);
    ~CameraLogLevel();
    CameraLogLevel(const CameraLogLevel&) = delete;
    CameraLogLevel& operator=(const CameraLogLevel&) = delete;

private:
    struct Saved;
    std::shared_ptr<Saved> m_saved;
};

/// An OEM projector ("Velkor A", geometry 3) on its own host with its camera (shutter index 5,
/// 1000 us; resolution "1920x1080"), the product tables and settings of the test.
struct CameraRig {
    explicit CameraRig(Host host) : projector(host), camera(projector.projector.fake()) {}
    std::unique_ptr<Halvane::DeviceFramework2::DaventaDevice> makeDevice(TimeoutNotingInterpreter** noting = nullptr) {
        return projector.makeDevice(noting);
    }

    ProtocolTimeoutScope timeoutScope;
    TestSettings settings;
    VelkorTables tables;
    VelkorProjector projector;
    PlyraTest::FakeOculonCamera camera;  // after the projector: its responders go first
};

/// Runs `cmd` on the device and answers it as C.
template <class C>
std::shared_ptr<C> runCmd(Halvane::DeviceFramework2::DaventaDevice& device, std::shared_ptr<C> cmd,
                          const Halvane::DeviceFramework2::Device::CmdResultCallbacks& callbacks = {}) {
    return std::dynamic_pointer_cast<C>(device.execInternal(cmd, callbacks));
}

/// The what() of the standard exception that `call` raises, "" when it raises none.
std::string whatOf(const std::function<void()>& call);

/// The what() of the command framework's DeviceException that `call` raises; fails the test
/// when it raises none or another kind.
std::string commandFailureOf(const std::function<void()>& call);

/// The camera's requests as FakeOculonCamera::sequence gives them, after those set up so far.
std::vector<std::string> sequenceSince(const PlyraTest::FakeOculonCamera& camera, std::size_t from);

}  // namespace OmbrinTest
