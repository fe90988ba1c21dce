/*
 * Presents one Tessaly output to the device framework as a projector. Construction first asks the
 * media server for the output's size and tag, then builds the camera, canvas, pattern images and
 * interfaces from that answer. Afterwards work arrives as commands: a handler typically casts the
 * command to its type, acts on the output, its camera or a pattern interface, and either stores a
 * result in the command or reports a failure through the callbacks. Handlers find the pattern
 * interfaces by type name at the time they run. Destruction finishes pending commands before it
 * detaches the pattern images.
 */
#include "DeviceManager/Tessaly/device/TessalyDevice.h"

#include "DeviceManager/Tessaly/binding/TsyBinding.h"
#include "DeviceManager/Tessaly/binding/TsyQueries.h"
#include "DeviceManager/Tessaly/camera/Viewport.h"
#include "DeviceManager/Tessaly/image/TessalyImage.h"
#include "DeviceManager/Tessaly/interfaces/TessalyBlendingInterface.h"
#include "DeviceManager/Tessaly/interfaces/TessalyStatusInterface.h"
#include "DeviceManager/Tessaly/interfaces/TessalyWarpInterface.h"
#include "DeviceManager/Tessaly/patterns/TessalyTestPatterns.h"
#include "DeviceManager/Tessaly/plugin/TessalyDeviceType.h"
#include "DeviceManager/Tessaly/plugin/TessalySettings.h"
#include "DeviceManager/Tessaly/text/TextConversion.h"
#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include "Device/Cmd.h"
#include "Device/Commands/Capture.h"
#include "Device/Commands/ContentLayout.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Drawing.h"
#include "Device/Exceptions.h"
#include "Devices/ContentLayoutCommands.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include <algorithm>
#include <mutex>
#include <ostream>

namespace Halvane {

namespace D2 = Halvane::DeviceFramework2::Device;

namespace {

TessalyConnectionInfo connectionOf(const Communicator* communicator) {
    // dynamic_cast of a null pointer yields null, so a missing communicator takes the same path as
    // one of another kind: the placeholder connection below.
    if (const auto* tessaly = dynamic_cast<const TessalyCommunicator*>(communicator))
        return tessaly->getInfo();
    TessalyConnectionInfo none;
    none.address = L"0.0.0.0";
    return none;
}

// Reports a direct handler's failure through the error callback; silent without one.
void fail(const D2::CmdResultCallbacks& callbacks, const std::shared_ptr<D2::Cmd>& cmd, const char* message) {
    if (callbacks.failure)
        callbacks.failure(cmd, D2::Exceptions::DeviceException(message));
}

}  // namespace

// The success callback runs inside the try block, so a HalvaneException raised by it takes the
// failure path too. Exceptions of unrelated types pass through to the caller, and neither callback
// hears of them.
std::shared_ptr<D2::Cmd> runWrappedHandler(const std::shared_ptr<D2::Cmd>& cmd, const D2::CmdResultCallbacks& callbacks,
                                           const std::function<void()>& work) {
    try {
        work();
        if (callbacks.success)
            callbacks.success(cmd);
    } catch (const HalvaneException& error) {
        D2::Exceptions::WrappedD1Exception wrappedError(error.getMessage());
        // Without a failure callback the error would be lost, so the wrapped exception leaves to
        // the caller instead.
        if (!callbacks.failure)
            throw wrappedError;
        callbacks.failure(cmd, wrappedError);
    }
    return cmd;
}

std::string externalNameWithoutTag(const std::string& text) {
    if (text.size() < 2)
        return text;
    // The first "] " decides, even if more follow: "[1] Left" matches at p = 2 and gives "Left",
    // and "[1] A] B" gives "A] B". For "[1] " the match at p = 2 is also size - 2, nothing would
    // remain, and the whole text is returned rather than an empty name.
    for (std::size_t p = 0; p + 2 <= text.size(); ++p) {
        if (text[p] == ']' && text[p + 1] == ' ')
            return p < text.size() - 2 ? text.substr(p + 2) : text;
    }
    return text;
}

// The steps build on one another: m_connection is needed to query m_output, m_output.tag to find
// the camera, and the output's size to make the canvas and the pattern images. An exception from
// the size query leaves before any interface has been added.
TessalyDevice::TessalyDevice(std::wstring name, Communicator* communicator)
    : Device2Bridge(communicator), m_connection(connectionOf(communicator)) {
    m_output = getOutputDimensions(m_connection.address, m_connection.domain, m_connection.tag);
    const std::int32_t site = m_output.tag.site;
    const std::int32_t device = m_output.tag.device;
    // The camera has its own device number, looked up from the output's. Both tags are kept,
    // because the viewport handlers need the output and the camera together.
    m_camera = std::make_unique<TessalyCamera>(TessalyDmxTag{site, TSY::cameraForOutput(site, device)});
    TSY::EnablePixelOrientedValues(true);
    m_canvas = std::make_unique<TessalyCanvas>(CanvasKind::Graphic, site, device, m_output.width, m_output.height);
    // The name falls back to the type text only when it is empty; the id, model and MAC text below
    // come from the connection and do not depend on the name.
    setName(name.empty() ? TessalyConnectionInfo::type() : name);
    updateId(m_connection.tag.toWString());
    m_model = makeOutputModelName(m_connection.tag);
    m_mac = makeOutputIdentifier(m_connection.address, m_connection.domain, m_connection.tag);

    addInterface(new TessalyStatusInterface(this, m_output));
    addInterface(new TessalyWarpInterface(this, m_output));
    addInterface(new TessalyBlendingInterface(this, m_output));

    const auto width = std::uint32_t(m_output.width);
    const auto height = std::uint32_t(m_output.height);
    auto testPattern = std::make_unique<TessalyTestPatternInterface>(this, width, height);
    testPattern->registerStandardPatterns();
    auto userTestPattern = std::make_unique<TessalyUserTestPatternInterface>(this, width, height);
    // The compositor stores plain pointers to the canvas and to images that live inside the two
    // pattern interfaces. It owns none of them, so they must stay alive until disconnectImages has
    // run in the destructor.
    m_compositor.setCanvas(m_canvas.get());
    m_compositor.setTestPattern(&testPattern->image());
    m_compositor.connectImage(&testPattern->image());
    m_compositor.setUserTestPattern(&userTestPattern->image());
    m_compositor.connectImage(&userTestPattern->image());
    // These pointers are taken before release() empties the unique_ptrs; the check and upload
    // interfaces below work on the same two pattern objects.
    TessalyTestPatternInterface* testPatternInterface = testPattern.get();
    TessalyUserTestPatternInterface* userTestPatternInterface = userTestPattern.get();
    addInterface(testPattern.release());
    addInterface(userTestPattern.release());
    addInterface(new TessalyCheckPatternInterface(this, testPatternInterface));
    addInterface(new TessalyUploadTestPatternInterface(this, userTestPatternInterface, m_connection.tag));

    initialize();
    setCommunicatable(true);

    // Remembers this server, which TessalyDiscovery::getManagers then puts first in its list. The
    // comparison avoids writing the setting when the address is unchanged.
    const std::string address = ::Tessaly::toUtf8(m_connection.address);
    if (TessalySettings::mediaServerAddress() != address)
        TessalySettings::mediaServerAddress.set(address);
}

TessalyDevice::~TessalyDevice() {
    // Handlers and interfaces reach the images and the canvas: nothing may run on them now.
    finishAsyncCommands();
    // Runs while m_canvas and the compositor still exist, since members are destroyed only after
    // this body.
    m_compositor.disconnectImages();
}

const DeviceType& TessalyDevice::getDeviceType() {
    return tessalyDeviceType();
}

const DeviceType& TessalyDevice::getType() const {
    return getDeviceType();
}

std::wstring TessalyDevice::getModel() const {
    return m_model;
}

std::wstring TessalyDevice::getDescription() const {
    return TessalyConnectionInfo::typeDes();
}

std::wstring TessalyDevice::getMac() const {
    return m_mac;
}

bool TessalyDevice::isAlive(int) {
    return true;
}

bool TessalyDevice::canDeviceDoTiling() const {
    return false;
}

void TessalyDevice::toXmlInternal(std::wostream& out, int indent) const {
    // A negative indent is raised to 0 before the cast; converted directly to size_t, -1 would ask
    // for an enormous string of tabs.
    out << std::wstring(std::size_t(std::max(indent, 0)), L'\t') << L"<id>" << getId() << L"</id>\n";
    if (Communicator* communicator = getCommunicator())
        communicator->toXml(out, indent);
}

// The shared handler sets go in first and this device's own after them. installFillHandlers
// depends on that order: it removes the handlers of four drawing commands before it adds its own.
// Capture is offered only if the probe below finds it usable.
void TessalyDevice::installCmdHandlers() {
    installCmdHandlersForCommonD1InterfaceMethods();
    installCmdHandlersForCommonD1ProjectorInterfaceMethods();
    installCmdHandlersForLegacyDrawingWithD1InterfaceMethods();
    installDirectHandlers();
    installCameraHandlers();
    installFillHandlers();

    bool captures = false;
    {
        // Held over both the probe call and AutoGetLastError, so that no other thread using this
        // lock can make a call in between and change the error being read. The block ends before
        // handlers are added, so the lock is not held during that.
        std::lock_guard<std::recursive_mutex> lock(TSY::automationMutex());
        const TSY::AutomationFunctions& table = TSY::functions();
        if (table.AutoGetDeviceRenderOutput) {
            std::int32_t size = 0;
            // The picture itself is discarded; the probe is made for the error code it leaves.
            // VariantInit makes the variant valid to pass and to clear, and VariantClear frees
            // whatever the call stored in it.
            VARIANT picture;
            VariantInit(&picture);
            table.AutoGetDeviceRenderOutput(0, 0, &size, &size, &picture);
            VariantClear(&picture);
            const std::int32_t lastError = table.AutoGetLastError ? table.AutoGetLastError() : -1;
            // Every code but 40 counts as able to capture, including the -1 used when the library
            // has no AutoGetLastError. If AutoGetDeviceRenderOutput itself is absent, captures
            // stays false and the command gets no handler here.
            captures = lastError != 40;
        }
    }
    if (captures) {
        addCmdHandler<D2::Capture::GetColourImage>(
            [this](std::shared_ptr<D2::Cmd> cmd, D2::CmdResultCallbacks callbacks) {
                auto* get = dynamic_cast<D2::Capture::GetColourImage*>(cmd.get());
                if (!get)
                    return cmd;
                TSY::SiteDevice source{m_output.tag.site, m_output.tag.device};
                // Read for each command, so changing the setting switches between the output's and
                // the camera's picture without reinstalling the handler. The site is the same in
                // both cases.
                if (TessalySettings::tessalyCaptureFromCameras())
                    source.device = TSY::cameraForOutput(m_output.tag.site, m_output.tag.device);
                image_t picture = TSY::deviceRenderOutput(source);
                // A picture without pixels is how a failed capture shows; it is reported and the
                // command is left without a result.
                if (!picture.hasPixels()) {
                    fail(callbacks, cmd, "TSY device failed to capture image");
                    return cmd;
                }
                get->setResult(std::make_shared<image_t>(picture.convertTo(0)));
                return cmd;
            });
    }

    // The rate comes from a setting, not from the server. A value outside Hertz::kMin to
    // Hertz::kMax is moved to the nearer bound before the Hertz is built.
    addCmdHandler<D2::Drawing::GetColorFrameRate>([](std::shared_ptr<D2::Cmd> cmd, D2::CmdResultCallbacks callbacks) {
        return runWrappedHandler(cmd, callbacks, [&] {
            auto* get = dynamic_cast<D2::Drawing::GetColorFrameRate*>(cmd.get());
            if (!get)
                throw D2::Exceptions::IncorrectCommandTypeException(*cmd);
            const double rate = TessalySettings::unknownProjectorColorFrameRateInHz();
            get->setResult(Hertz{std::clamp(rate, Hertz::kMin, Hertz::kMax)});
        });
    });
}

// The upload runs through runWrappedHandler and so reports success as well as wrapped errors. The
// two name handlers work without it and hand their command back themselves.
void TessalyDevice::installDirectHandlers() {
    addCmdHandler<D2::Drawing::RunUploadImage>([this](std::shared_ptr<D2::Cmd> cmd, D2::CmdResultCallbacks callbacks) {
        return runWrappedHandler(cmd, callbacks, [&] {
            auto* upload = dynamic_cast<D2::Drawing::RunUploadImage*>(cmd.get());
            if (!upload)
                throw D2::Exceptions::IncorrectCommandTypeException(*cmd);
            const D2::Drawing::UploadImageParameters& parameters = upload->getValue();
            // The interface is looked up by type name and then cast to the Tessaly class, because
            // showImage is called on that class. With no such interface, or no image in the
            // parameters, nothing is shown and the work ends normally.
            auto* user = dynamic_cast<TessalyUserTestPatternInterface*>(
                getInterface(UserTestPatternInterface::interfaceTypeName));
            if (user && parameters.image)
                user->showImage(*parameters.image, parameters.synchronous);
        });
    });
    addCmdHandler<D2::GetExternalName>([this](std::shared_ptr<D2::Cmd> cmd, D2::CmdResultCallbacks) {
        if (auto* get = dynamic_cast<D2::GetExternalName*>(cmd.get()))
            get->setResult(makeTaggedName(m_connection.tag));
        return cmd;
    });
    addCmdHandler<D2::SetExternalName>([this](std::shared_ptr<D2::Cmd> cmd, D2::CmdResultCallbacks callbacks) {
        auto* set = dynamic_cast<D2::SetExternalName*>(cmd.get());
        if (!set)
            return cmd;
        // The name read through GetExternalName carries the tag prefix. Dropping it here lets a
        // caller read a name, edit it and write it back without the prefix piling up on the
        // output.
        const std::string name = externalNameWithoutTag(set->getValue());
        if (!TSY::SetDeviceName(m_output.tag.site, m_output.tag.device, name.c_str()))
            fail(callbacks, cmd, "failed to update TSY output with new name");
        return cmd;
    });
}

void TessalyDevice::installCameraHandlers() {
    namespace Layout = Halvane::DeviceFramework2::ContentLayoutCommands;
    addCmdHandler<Layout::GetPlanarViewport>([this](std::shared_ptr<D2::Cmd> cmd, D2::CmdResultCallbacks callbacks) {
        auto* get = dynamic_cast<Layout::GetPlanarViewport*>(cmd.get());
        if (!get)
            return cmd;
        double viewport[4] = {0, 0, 0, 0};
        // The conversion needs the output as well as the camera, and it can refuse. In that case
        // the zeros in viewport are not passed on as a result.
        if (!Tessaly::cameraToPlanarViewport(m_output, m_camera->tag(), viewport)) {
            fail(callbacks, cmd, "TSY Camera is not using an orthogonal Z Roll");
            return cmd;
        }
        get->setResult(Layout::PlanarViewport{viewport[0], viewport[1], viewport[2], viewport[3]});
        return cmd;
    });
    addCmdHandler<Layout::SetPlanarViewport>([this](std::shared_ptr<D2::Cmd> cmd, D2::CmdResultCallbacks callbacks) {
        auto* set = dynamic_cast<Layout::SetPlanarViewport*>(cmd.get());
        if (!set)
            return cmd;
        const Layout::PlanarViewport& value = set->getValue();
        // The order is both x values, then both y values: x0 = -1, x1 = 1, y0 = -0.5, y1 = 0.5
        // becomes {-1, 1, -0.5, 0.5}. The getter reads its array by the same positions, so a
        // change to one has to be made in both.
        const double viewport[4] = {value.x0, value.x1, value.y0, value.y1};
        if (!Tessaly::planarViewportToCamera(m_output, m_camera->tag(), viewport))
            fail(callbacks, cmd, "failed to apply planar viewport to TSY Camera");
        return cmd;
    });
    // A point of view can be set but not read back: this handler answers every request with the
    // failure callback and leaves the command without a result.
    addCmdHandler<Layout::GetPointOfView>([](std::shared_ptr<D2::Cmd> cmd, D2::CmdResultCallbacks callbacks) {
        fail(callbacks, cmd, "Could not retrieve PointOfView from TSY");
        return cmd;
    });
    addCmdHandler<Layout::SetPointOfView>([this](std::shared_ptr<D2::Cmd> cmd, D2::CmdResultCallbacks callbacks) {
        auto* set = dynamic_cast<Layout::SetPointOfView*>(cmd.get());
        if (!set)
            return cmd;
        // Works on the camera object itself, where the viewport handlers pass only its tag.
        if (!Tessaly::applyPointOfViewToCamera(*m_camera, set->getValue()))
            fail(callbacks, cmd, "failed to apply PointOfView to TSY Camera");
        return cmd;
    });
}

void TessalyDevice::installFillHandlers() {
    // Removes the handlers registered so far for these four commands, so that the ones added below
    // are the ones that answer them.
    removeCmdHandler<D2::Drawing::RunClearTo>();
    removeCmdHandler<D2::Drawing::RunFillWhiteTo>();
    removeCmdHandler<D2::Drawing::RunFill50GrayTo>();
    removeCmdHandler<D2::Drawing::RunFillBlackTo>();
    // Makes one handler per pattern number. The number is captured by value because the handler
    // runs long after this function has returned. Each run looks up both interfaces again and
    // skips whichever is absent.
    auto fill = [this](unsigned pattern) {
        return [this, pattern](std::shared_ptr<D2::Cmd> cmd, D2::CmdResultCallbacks) {
            auto* user =
                dynamic_cast<UserTestPatternInterface*>(getInterface(UserTestPatternInterface::interfaceTypeName));
            auto* test = dynamic_cast<TestPatternInterface*>(getInterface(TestPatternInterface::interfaceTypeName));
            // The user pattern is cleared first, then the internal pattern is selected, so an
            // uploaded image does not remain set beside the fill.
            if (user)
                user->clearUserTestPattern(false);
            if (test)
                test->setInternalTestPattern(pattern);
            return cmd;
        };
    };
    // The argument goes unchanged to setInternalTestPattern: RunFillWhiteTo, for example, ends in
    // setInternalTestPattern(3). The numbers must therefore agree with the patterns the test
    // pattern interface has registered.
    addCmdHandler<D2::Drawing::RunClearTo>(fill(0));
    addCmdHandler<D2::Drawing::RunFillWhiteTo>(fill(3));
    addCmdHandler<D2::Drawing::RunFill50GrayTo>(fill(4));
    addCmdHandler<D2::Drawing::RunFillBlackTo>(fill(5));
}

}  // namespace Halvane
