#include "Device/BaseDevice.h"
#include "Device/Commands/Capture.h"
#include "Device/Commands/ContentLayout.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Drawing.h"
#include "Device/Commands/Geometry.h"
#include "Device/Exceptions.h"
#include "Transforms/ControlPoint.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

using namespace Halvane::DeviceFramework2;
using namespace Halvane::DeviceFramework2::Device;
using Exceptions::CommandNotSupportedException;

namespace {

template <class Kind>
struct IsKind;
template <class T>
struct IsKind<GetCmd<T>> {
    template <class C>
    static constexpr bool of = std::is_base_of_v<GetCmd<T>, C>&& std::is_same_v<typename C::ResultType, T>;
};
template <class T>
struct IsKind<SetCmd<T>> {
    template <class C>
    static constexpr bool of =
        std::is_base_of_v<SetCmd<T>, C>&& std::is_same_v<std::decay_t<decltype(std::declval<C>().getValue())>, T>;
};
template <class R, class P>
struct IsKind<GetWithParameterCmd<R, P>> {
    template <class C>
    static constexpr bool of = std::is_base_of_v<GetWithParameterCmd<R, P>, C>;
};
template <>
struct IsKind<RunCmd> {
    template <class C>
    static constexpr bool of = std::is_base_of_v<RunCmd, C>;
};

// Checks the command's kind and types, then that a device without handlers refuses it by name.
template <class C, class Kind>
void expectCommand(BaseDevice& device, const std::string& name) {
    static_assert(IsKind<Kind>::template of<C>, "command of the wrong kind or types");
    SCOPED_TRACE(name);
    const auto cmd = std::make_shared<C>();
    EXPECT_FALSE(device.supports(*cmd));
    try {
        device.execInternal(cmd, CmdResultCallbacks{});
        ADD_FAILURE() << "a bare device ran " << name;
    } catch (const CommandNotSupportedException& e) {
        EXPECT_EQ(e.commandTypeName(), cmdTypeName(*cmd));
        const std::string what = e.what();
        EXPECT_EQ(what.find("Command not supported: "), 0u) << what;
        EXPECT_NE(what.find("::" + name), std::string::npos) << what;
    }
}

#define EXPECT_COMMAND(ns, name, ...) expectCommand<ns::name, __VA_ARGS__>(device, #name)

}  // namespace

TEST(CommandCatalogue, EveryCommandHasItsKindAndABareDeviceRefusesIt) {
    BaseDevice device;
    namespace D = Halvane::DeviceFramework2::Device;
    namespace Dr = D::Drawing;
    namespace G = D::Geometry;
    namespace C = D::Capture;
    namespace L = ContentLayoutCommands;

    EXPECT_COMMAND(D, GetUid, GetCmd<std::string>);
    EXPECT_COMMAND(D, GetIpAddress, GetCmd<std::string>);
    EXPECT_COMMAND(D, GetModel, GetCmd<std::string>);
    EXPECT_COMMAND(D, GetFirmware, GetCmd<std::string>);
    EXPECT_COMMAND(D, GetHostName, GetCmd<std::string>);
    EXPECT_COMMAND(D, GetMacAddress, GetCmd<std::string>);
    EXPECT_COMMAND(D, GetExternalName, GetCmd<std::string>);
    EXPECT_COMMAND(D, SetExternalName, SetCmd<std::string>);
    EXPECT_COMMAND(D, GetNativeResolutionWidth, GetCmd<int32_t>);
    EXPECT_COMMAND(D, GetNativeResolutionHeight, GetCmd<int32_t>);
    EXPECT_COMMAND(D, GetNativeResolution, GetCmd<::Resolution>);
    EXPECT_COMMAND(D, GetAlive, GetCmd<bool>);
    EXPECT_COMMAND(D, IsOffline, GetCmd<bool>);
    EXPECT_COMMAND(D, GetEPowerState, GetCmd<EPowerState>);
    EXPECT_COMMAND(D, SetEPowerState, SetCmd<EPowerState>);
    EXPECT_COMMAND(D, GetLampPowerState, GetCmd<EPowerState>);
    EXPECT_COMMAND(D, SetLampPowerState, SetCmd<EPowerState>);
    EXPECT_COMMAND(D, GetShutter, GetCmd<bool>);
    EXPECT_COMMAND(D, SetShutter, SetCmd<bool>);
    EXPECT_COMMAND(D, SetLensFocus, SetCmd<int>);
    EXPECT_COMMAND(D, GetLensFocus, GetCmd<int>);
    EXPECT_COMMAND(D, GetLensFocusProperties, GetCmd<FocusSettings>);
    EXPECT_COMMAND(D, GetLensActiveFile, GetCmd<std::string>);
    EXPECT_COMMAND(D, LensSaveFile, SetCmd<std::string>);
    EXPECT_COMMAND(D, SetLensFile, SetCmd<std::string>);
    EXPECT_COMMAND(D, GetITPList, GetCmd<std::vector<IndexedItem>>);
    EXPECT_COMMAND(D, GetActiveITPIndex, GetCmd<int>);
    EXPECT_COMMAND(D, SetActiveITPIndex, SetCmd<int>);
    EXPECT_COMMAND(D, GetSSLEnabledState, GetCmd<bool>);
    EXPECT_COMMAND(D, GetSSLRunningState, GetCmd<bool>);
    EXPECT_COMMAND(D, SetEnableSSL, SetCmd<SSLEnableParameters>);
    EXPECT_COMMAND(D, DoSSLCameraTriggerBlack2Black, RunCmd);
    EXPECT_COMMAND(D, SetSSLCameraFps, SetCmd<int>);
    EXPECT_COMMAND(D, SetSSLAttachedCameraTriggerAdvanceUs, SetCmd<int>);
    EXPECT_COMMAND(D, GetFrameDelay, GetCmd<int>);
    EXPECT_COMMAND(D, GetITPFps, GetCmd<int>);
    EXPECT_COMMAND(D, SetITPFps, SetCmd<int>);
    EXPECT_COMMAND(D, GetOutputFps, GetCmd<double>);
    EXPECT_COMMAND(D, SetTimingProfileCollector, SetCmd<TimingProfileCallback>);
    EXPECT_COMMAND(D, SetTimingProfileEmulator, SetCmd<TimingProfileCallback>);
    EXPECT_COMMAND(D, RunSyncQueueRequests, SetCmd<SyncQueueRequestsParameters>);
    EXPECT_COMMAND(D, DoSyncClearQueuedRequests, RunCmd);
    EXPECT_COMMAND(D, RunSyncPrepareToExecute, SetCmd<SyncPrepareToExecuteParameters>);
    EXPECT_COMMAND(D, RunSyncExecute, SetCmd<SyncExecuteParameters>);
    EXPECT_COMMAND(D, GetSyncExecutionResult, GetCmd<std::string>);
    EXPECT_COMMAND(D, SetOsd, SetCmd<bool>);

    EXPECT_COMMAND(Dr, CanDrawOnLayer, GetWithParameterCmd<bool, Dr::Layer>);
    EXPECT_COMMAND(Dr, RunClearTo, SetCmd<Dr::FillParameters>);
    EXPECT_COMMAND(Dr, RunFillWhiteTo, SetCmd<Dr::FillParameters>);
    EXPECT_COMMAND(Dr, RunFill50GrayTo, SetCmd<Dr::FillParameters>);
    EXPECT_COMMAND(Dr, RunFillBlackTo, SetCmd<Dr::FillParameters>);
    EXPECT_COMMAND(Dr, RunUploadImage, SetCmd<Dr::UploadImageParameters>);
    EXPECT_COMMAND(Dr, RunDrawCollection, SetCmd<Dr::DrawCollectionParameters>);
    EXPECT_COMMAND(Dr, RunTestPatternDrawBoxes, SetCmd<Dr::TestPatternDrawBoxesParameters>);
    EXPECT_COMMAND(Dr, RunTestPatternClearBoxes, SetCmd<Dr::TestPatternFlushParameters>);
    EXPECT_COMMAND(Dr, RunTestPatternFlush, SetCmd<Dr::TestPatternFlushParameters>);
    EXPECT_COMMAND(Dr, HaveDrawnBoxes, GetCmd<bool>);
    EXPECT_COMMAND(Dr, GetBoxLimit, GetCmd<uint32_t>);
    EXPECT_COMMAND(Dr, GetColorFrameRate, GetCmd<Halvane::Hertz>);

    using BlendResult = std::shared_ptr<G::BlendEncodeResult>;
    using WarpResult = std::shared_ptr<G::WarpEncodeResult>;
    EXPECT_COMMAND(G, GetWarpSlotIndexRange, GetCmd<G::SlotIndexRange>);
    EXPECT_COMMAND(G, RunSaveLastSetWarp, SetCmd<G::SaveLastSetGeometryParameters>);
    EXPECT_COMMAND(G, RunSaveLastSetWhiteLevelBlend, SetCmd<G::SaveLastSetGeometryParameters>);
    EXPECT_COMMAND(G, GetWarpSaveProgress, GetCmd<int>);
    EXPECT_COMMAND(G, GetWhiteLevelBlendSaveProgress, GetCmd<int>);
    EXPECT_COMMAND(G, GetWithParameterCanSaveInPowerState, GetWithParameterCmd<bool, EPowerState>);
    EXPECT_COMMAND(G, EncodeBlend, GetWithParameterCmd<BlendResult, G::BlendParams>);
    EXPECT_COMMAND(G, EncodeBlackLevelColorBlend, GetWithParameterCmd<BlendResult, G::ColorBlendParams>);
    EXPECT_COMMAND(G, EncodeColorBlend, GetWithParameterCmd<BlendResult, G::ColorBlendParams>);
    EXPECT_COMMAND(G, SetBlend, SetCmd<G::SetBlendParams>);
    EXPECT_COMMAND(G, GetColorBlendSupport, GetCmd<G::ColorBlendSupportLevel>);
    EXPECT_COMMAND(G, GetWithParameterWarpEncodeBinary, GetWithParameterCmd<WarpResult, G::WarpEncodeParameters>);
    EXPECT_COMMAND(G, GetWithParameterWarpEncodeJsonMesh, GetWithParameterCmd<WarpResult, G::WarpEncodeParameters>);
    EXPECT_COMMAND(G, SetWarpData, SetCmd<WarpResult>);
    EXPECT_COMMAND(G, EncodeConvergenceWarp,
                   GetWithParameterCmd<std::shared_ptr<std::string>, G::ConvergenceWarpParameters>);
    EXPECT_COMMAND(G, SetConvergenceWarpData, SetCmd<std::shared_ptr<std::string>>);
    EXPECT_COMMAND(G, GetScreenMask, GetCmd<std::string>);
    EXPECT_COMMAND(G, SelectWhiteLevelWarp, SetCmd<int>);
    EXPECT_COMMAND(G, GetActiveWhiteLevelWarpSlotInfo, GetCmd<IndexedItem>);
    EXPECT_COMMAND(G, GetSavedWarpSlotsInfo, GetCmd<std::vector<IndexedItem>>);
    EXPECT_COMMAND(G, SetWarpNamespace, SetCmd<std::string>);
    EXPECT_COMMAND(G, DoRevertWarpFile, RunCmd);
    EXPECT_COMMAND(G, DisableWhiteLevelWarp, RunCmd);

    EXPECT_COMMAND(C, CaptureImage, GetWithParameterCmd<C::CaptureImageResult, C::CaptureImageParams>);
    EXPECT_COMMAND(C, FillResourceImage, SetCmd<C::FillResourceImageParams>);
    EXPECT_COMMAND(C, FillNativeImage, SetCmd<image_t*>);
    EXPECT_COMMAND(C, FillColorImage, SetCmd<image_t*>);
    EXPECT_COMMAND(C, FillMonoImage, SetCmd<image_t*>);
    EXPECT_COMMAND(C, GetExposure, GetCmd<int64_t>);
    EXPECT_COMMAND(C, SetExposure, SetCmd<int64_t>);
    EXPECT_COMMAND(C, GetExposureControlAttributes, GetCmd<C::ExposureControlAttributes>);
    EXPECT_COMMAND(C, GetNativeResolution, GetCmd<::Resolution>);
    EXPECT_COMMAND(C, ClearCaptureCache, RunCmd);
    EXPECT_COMMAND(C, GetColourImage, GetCmd<std::shared_ptr<image_t>>);

    EXPECT_COMMAND(L, GetPlanarViewport, GetCmd<L::PlanarViewport>);
    EXPECT_COMMAND(L, SetPlanarViewport, SetCmd<L::PlanarViewport>);
}

TEST(CommandCatalogue, RecordsKeepTheirDefaults) {
    EXPECT_EQ(Geometry::ColorBlendParams().xml, "<whiteblend></whiteblend>");
    EXPECT_EQ(SyncPrepareToExecuteParameters().timeoutInUsec, -1);
    EXPECT_EQ(SyncExecuteParameters().timeoutInUsec, -1);
    EXPECT_DOUBLE_EQ(Halvane::Hertz::kMax, 9223372036.854776);
    EXPECT_DOUBLE_EQ(Halvane::Hertz::kMin, 1.0842021724855043e-10);
    // Devices tell the two commands of one payload apart by class.
    EXPECT_NE(cmdTypeKey(Capture::GetNativeResolution()), cmdTypeKey(GetNativeResolution()));
}

TEST(DeviceExceptions, SyncExecuteKeepsCodeTextAndFailuresInOrder) {
    using Exceptions::CmdSyncExecuteException;
    const CmdSyncExecuteException e(5, "m", {{1, true, "first", "P1"}, {2, false, "second", "P2"}});
    EXPECT_EQ(e.code(), 5);
    EXPECT_STREQ(e.what(), "m");
    ASSERT_EQ(e.failures().size(), 2u);
    EXPECT_EQ(e.failures()[0].code, 1);
    EXPECT_TRUE(e.failures()[0].executionResultAvailable);
    EXPECT_EQ(e.failures()[0].message, "first");
    EXPECT_EQ(e.failures()[0].projector, "P1");
    EXPECT_EQ(e.failures()[1].code, 2);
    EXPECT_FALSE(e.failures()[1].executionResultAvailable);
    EXPECT_EQ(e.failures()[1].message, "second");
    EXPECT_EQ(e.failures()[1].projector, "P2");
    EXPECT_STREQ(CmdSyncExecuteException(0, "", {}).what(), "CmdSyncExecuteException: ");
}

TEST(DeviceExceptions, WrappedDevice1FailureReadsInUtf8) {
    const Exceptions::WrappedD1Exception e(L"x<\u00fc");
    EXPECT_STREQ(e.what(), "A Device1 layer exception caught: [x<\xc3\xbc]");
    EXPECT_EQ(e.text(), e.what());
    const Exceptions::DeviceException& base = e;
    EXPECT_STREQ(base.what(), "A Device1 layer exception caught: [x<\xc3\xbc]");
}
