// The device's command table: one handler per command class, filed in table order.

#include "DeviceManager/Kelvra/commands/HandlerSupport.h"
#include "DeviceManager/Kelvra/commands/KelvraCommands.h"
#include "DeviceManager/Kelvra/device/KelvraConstants.h"
#include "DeviceManager/Kelvra/device/KelvraDevice.h"
#include "DeviceManager/Kelvra/device/RequestRunner.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Drawing.h"
#include "Device/Commands/Geometry.h"
#include "Transforms/ControlPoint.h"
#include <limits>

namespace Halvane::KelvraDevice {

namespace D2 = DeviceFramework2::Device;
using namespace Commands;

// Fills the device's command table. A getHandler body writes its answer into the reference it is
// given, a setHandler body receives the caller's value, and a getWithParameterHandler body has
// both. The bodies that capture this call back into the device, so the table must not be used
// after the device is gone. Plain status items are read inline by number through client(name);
// anything that needs more steps goes to a member function. chooseWarpEncodeVariant must run
// before installGeometryHandlers, which registers by its result.
void KelvraDevice::installCmdHandlers() {
    // Identity, resolution, liveness, power and shutter.
    addCmdHandler<D2::GetModel>(getHandler<D2::GetModel>(
        [this](const std::string& name, std::string& value) { readStatusText(name, value, 11, client(name)); }));
    addCmdHandler<D2::GetFirmware>(getHandler<D2::GetFirmware>(
        [this](const std::string& name, std::string& value) { readStatusText(name, value, 0, client(name)); }));
    // Width and height are two separate status items, 701 and 702, each read by its own request;
    // GetNativeResolution below answers with both in one value.
    addCmdHandler<D2::GetNativeResolutionWidth>(getHandler<D2::GetNativeResolutionWidth>(
        [this](const std::string& name, std::int32_t& value) { readStatusInteger(name, value, 701, client(name)); }));
    addCmdHandler<D2::GetNativeResolutionHeight>(getHandler<D2::GetNativeResolutionHeight>(
        [this](const std::string& name, std::int32_t& value) { readStatusInteger(name, value, 702, client(name)); }));
    addCmdHandler<D2::GetNativeResolution>(getHandler<D2::GetNativeResolution>(
        [this](const std::string& name, ::Resolution& value) { getNativeResolution(name, value); }));
    addCmdHandler<D2::GetAlive>(
        getHandler<D2::GetAlive>([this](const std::string& name, bool& value) { getAlive(name, value); }));
    // The alive operation itself, not the table's GetAlive.
    addCmdHandler<D2::IsOffline>(getHandler<D2::IsOffline>([this](const std::string& name, bool& value) {
        // Starts as false, so a getAlive that returns without writing an answer counts as offline:
        // alive stays false and the command yields true.
        bool alive = false;
        getAlive(name, alive);
        value = !alive;
    }));
    addCmdHandler<D2::GetHostName>(getHandler<D2::GetHostName>(
        [this](const std::string& name, std::string& value) { readStatusText(name, value, 814, client(name)); }));
    addCmdHandler<D2::GetMacAddress>(getHandler<D2::GetMacAddress>(
        [this](const std::string& name, std::string& value) { readStatusText(name, value, 403, client(name)); }));
    addCmdHandler<D2::GetEPowerState>(getHandler<D2::GetEPowerState>(
        [this](const std::string& name, D2::EPowerState& value) { getEPowerState(name, value); }));
    addCmdHandler<D2::SetEPowerState>(setHandler<D2::SetEPowerState>(
        [this](const std::string& name, D2::EPowerState value) { setEPowerState(name, value); }));
    addCmdHandler<D2::GetShutter>(getHandler<D2::GetShutter>([this](const std::string& name, bool& value) {
        // Item 360 has the opposite sense to the command's value: a status of true is answered as
        // false, and false as true. The read has to come first, since the next line flips whatever
        // it stored.
        readStatusBoolean(name, value, 360, client(name));
        value = !value;
    }));
    addCmdHandler<D2::SetShutter>(
        setHandler<D2::SetShutter>([this](const std::string& name, bool value) { setShutter(name, value); }));
    // Lamp power has its own reader, which turns item 1000 into an EPowerState; the device's power
    // state goes through getEPowerState instead, so the two can differ.
    addCmdHandler<D2::GetLampPowerState>(
        getHandler<D2::GetLampPowerState>([this](const std::string& name, D2::EPowerState& value) {
            readLampPowerState(name, value, 1000, client(name));
        }));
    addCmdHandler<D2::SetLampPowerState>(setHandler<D2::SetLampPowerState>(
        [this](const std::string& name, D2::EPowerState value) { setLampPowerState(name, value); }));

    // The warp-encode variant; the warp commands that use it join with the geometry handlers.
    chooseWarpEncodeVariant();

    // The answers that need no projector.
    addCmdHandler<GetWarpDisabledFile>(
        getHandler<GetWarpDisabledFile>([](const std::string&, std::string& value) { value = kDisabledWarpFile; }));
    addCmdHandler<D2::Geometry::GetWarpSlotIndexRange>(
        getHandler<D2::Geometry::GetWarpSlotIndexRange>([](const std::string&, D2::Geometry::SlotIndexRange& value) {
            // Both bounds are 1, so a caller that walks the range visits the single slot index 1.
            value = D2::Geometry::SlotIndexRange{1, 1};
        }));
    // The largest 32-bit value, 4294967295, means no practical limit: a caller that splits its
    // boxes by this number sends them in one command. drawBoxes does not check the number of
    // points either.
    addCmdHandler<D2::Drawing::GetBoxLimit>(getHandler<D2::Drawing::GetBoxLimit>(
        [](const std::string&, std::uint32_t& value) { value = std::numeric_limits<std::uint32_t>::max(); }));
    // The layers the box drawing takes: before the warp (2) and, with the warp turned off, 3 and 5.
    addCmdHandler<D2::Drawing::CanDrawOnLayer>(getWithParameterHandler<D2::Drawing::CanDrawOnLayer>(
        [](const std::string&, bool& value, D2::Drawing::Layer layer) {
            // These must stay the same three layers that prepareForDrawingOnLayer accepts. A layer
            // added only here would be reported as drawable and then refused by drawBoxes; one
            // added only there would work but never be offered.
            value = layer == D2::Drawing::PreWarp || layer == D2::Drawing::Layer3 || layer == D2::Drawing::Layer5;
        }));
    addCmdHandler<D2::Geometry::SetWarpNamespace>(
        setHandler<D2::Geometry::SetWarpNamespace>([this](const std::string&, std::string value) {
            // Commands may run on different threads, and a string must not be read while it is
            // being replaced, so access to m_warpNamespace belongs under m_mutex. The lock covers
            // just the move, with no request made while it is held.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_warpNamespace = std::move(value);
        }));
    addCmdHandler<D2::GetIpAddress>(getHandler<D2::GetIpAddress>(
        [this](const std::string& name, std::string& value) { getIpAddress(name, value); }));

    // The internal test patterns.
    addCmdHandler<GetInternalTestPatternList>(getHandler<GetInternalTestPatternList>(
        [this](const std::string& name, std::vector<std::string>& value) { getInternalTestPatternList(name, value); }));
    // An empty name is a valid value here: clearBoxesAndShow sends it when no pattern is to be
    // shown, so setInternalTestPattern has to accept it.
    addCmdHandler<SetInternalTestPattern>(setHandler<SetInternalTestPattern>(
        [this](const std::string& name, const std::string& value) { setInternalTestPattern(name, value); }));
    // Asks the projector for the current name through item 451 and does not consult
    // m_internalTestPatternNames, which holds the list of names, not the selection.
    addCmdHandler<GetInternalTestPattern>(getHandler<GetInternalTestPattern>(
        [this](const std::string& name, std::string& value) { readStatusText(name, value, 451, client(name)); }));
    // The framework's commands address the patterns by index, while the three above use names. An
    // index is meaningful only against the list that getITPList returns, so getActiveITPIndex and
    // setActiveITPIndex must number the patterns in the same way.
    addCmdHandler<D2::GetITPList>(getHandler<D2::GetITPList>(
        [this](const std::string& name, std::vector<D2::IndexedItem>& value) { getITPList(name, value); }));
    addCmdHandler<D2::GetActiveITPIndex>(getHandler<D2::GetActiveITPIndex>(
        [this](const std::string& name, int& value) { getActiveITPIndex(name, value); }));
    addCmdHandler<D2::SetActiveITPIndex>(setHandler<D2::SetActiveITPIndex>(
        [this](const std::string& name, int value) { setActiveITPIndex(name, value); }));

    // The lens.
    addCmdHandler<D2::SetLensFocus>(
        setHandler<D2::SetLensFocus>([this](const std::string& name, int value) { setLensFocus(name, value); }));
    addCmdHandler<D2::GetLensActiveFile>(getHandler<D2::GetLensActiveFile>(
        [this](const std::string& name, std::string& value) { readStatusText(name, value, 378, client(name)); }));
    // Saving and selecting a lens file share lensFileRequest, and only the last argument tells
    // them apart: false saves, true selects. Mixing them up would still compile.
    addCmdHandler<D2::LensSaveFile>(setHandler<D2::LensSaveFile>(
        [this](const std::string& name, const std::string& file) { lensFileRequest(name, file, false); }));
    addCmdHandler<D2::SetLensFile>(setHandler<D2::SetLensFile>(
        [this](const std::string& name, const std::string& file) { lensFileRequest(name, file, true); }));

    // Comes after chooseWarpEncodeVariant, because the choice between the two encode commands is
    // made once, at registration.
    installGeometryHandlers();
}

// Registers the warp, mask, box and white-level commands. Just one of the two warp-encode commands
// gets a handler: the binary one for WarpEncodeVariant::Binary, the JSON mesh one for any other
// variant. A variant that changes later does not move the handler, so the choice must be settled
// before this runs.
void KelvraDevice::installGeometryHandlers() {
    namespace G = D2::Geometry;
    // Warp encoding: JSON meshes on projectors that take them, the codec on the others.
    if (warpEncodeVariant() == WarpEncodeVariant::Binary)
        addCmdHandler<G::GetWithParameterWarpEncodeBinary>(getWithParameterHandler<G::GetWithParameterWarpEncodeBinary>(
            [this](const std::string& name, std::shared_ptr<G::WarpEncodeResult>& value,
                   const G::WarpEncodeParameters& parameters) { encodeBinaryWarp(name, value, parameters); }));
    else
        addCmdHandler<G::GetWithParameterWarpEncodeJsonMesh>(
            getWithParameterHandler<G::GetWithParameterWarpEncodeJsonMesh>(
                [this](const std::string& name, std::shared_ptr<G::WarpEncodeResult>& value,
                       const G::WarpEncodeParameters& parameters) { encodeJsonMeshWarp(name, value, parameters); }));

    // Takes the same WarpEncodeResult type that both encoders produce, so one upload command
    // serves either variant; setWarpData has to cope with both kinds of record.
    addCmdHandler<G::SetWarpData>(
        setHandler<G::SetWarpData>([this](const std::string& name, const std::shared_ptr<G::WarpEncodeResult>& record) {
            setWarpData(name, record);
        }));

    // Warp files.
    addCmdHandler<GetWarpFile>(getHandler<GetWarpFile>(
        [this](const std::string& name, std::string& value) { readStatusText(name, value, 3050, client(name)); }));
    // Also run from inside the device: prepareForDrawingOnLayer uses it to switch to the disabled
    // warp before boxes are drawn, and compares against GetWarpFile first.
    addCmdHandler<SetWarpFile>(
        setHandler<SetWarpFile>([this](const std::string& name, const std::string& file) { setWarpFile(name, file); }));
    // Filed with setHandler although it is an action, because it needs a parameter, the file's
    // name; runHandler serves the commands that take none.
    addCmdHandler<RunDeleteWarpFile>(setHandler<RunDeleteWarpFile>(
        [this](const std::string& name, const std::string& file) { deleteWarpFile(name, file); }));
    addCmdHandler<GetWarpFileList>(getHandler<GetWarpFileList>(
        [this](const std::string& name, std::vector<std::string>& value) { getWarpFileList(name, value); }));

    // Convergence and the screen mask.
    addCmdHandler<G::EncodeConvergenceWarp>(getWithParameterHandler<G::EncodeConvergenceWarp>(
        [this](const std::string& name, std::shared_ptr<std::string>& value,
               const G::ConvergenceWarpParameters& parameters) { encodeConvergenceWarp(name, value, parameters); }));
    // Encoding and sending are separate commands. The shared string has the type that
    // EncodeConvergenceWarp returns, so its result can be handed on without a copy of the text.
    addCmdHandler<G::SetConvergenceWarpData>(
        setHandler<G::SetConvergenceWarpData>([this](const std::string& name, const std::shared_ptr<std::string>& xml) {
            setConvergenceWarpData(name, xml);
        }));
    addCmdHandler<G::GetScreenMask>(getHandler<G::GetScreenMask>(
        [this](const std::string& name, std::string& value) { getScreenMask(name, value); }));

    // Boxes.
    addCmdHandler<D2::Drawing::RunTestPatternDrawBoxes>(setHandler<D2::Drawing::RunTestPatternDrawBoxes>(
        [this](const std::string& name, const D2::Drawing::TestPatternDrawBoxesParameters& boxes) {
            drawBoxes(name, boxes);
        }));
    // The flush parameters are ignored: clearBoxes sends an empty list of points whatever the
    // caller asks for.
    addCmdHandler<D2::Drawing::RunTestPatternClearBoxes>(setHandler<D2::Drawing::RunTestPatternClearBoxes>(
        [this](const std::string& name, const D2::Drawing::TestPatternFlushParameters&) { clearBoxes(name); }));
    // The answer comes from the projector's item 450, not from a count kept by drawBoxes and
    // clearBoxes.
    addCmdHandler<D2::Drawing::HaveDrawnBoxes>(getHandler<D2::Drawing::HaveDrawnBoxes>(
        [this](const std::string& name, bool& value) { readStatusBoolean(name, value, 450, client(name)); }));

    // Reverting and fills.
    addCmdHandler<G::DoRevertWarpFile>(
        runHandler<G::DoRevertWarpFile>([this](const std::string& name) { doRevertWarpFile(name); }));
    addCmdHandler<D2::Drawing::RunFillBlackTo>(
        setHandler<D2::Drawing::RunFillBlackTo>([this](const std::string& name, const D2::Drawing::FillParameters&) {
            // The text is a part of a pattern's name, not a whole one: the first listed name
            // containing it is shown. The fill parameters are ignored, so the fill covers what
            // that pattern covers.
            clearBoxesAndShow(name, "Full Screen Black");
        }));
    // The empty name makes clearBoxesAndShow clear the boxes and then set an empty test pattern,
    // without searching the list.
    addCmdHandler<D2::Drawing::RunClearTo>(setHandler<D2::Drawing::RunClearTo>(
        [this](const std::string& name, const D2::Drawing::FillParameters&) { clearBoxesAndShow(name, {}); }));

    // White-level warps and slots.
    addCmdHandler<G::DisableWhiteLevelWarp>(
        runHandler<G::DisableWhiteLevelWarp>([this](const std::string& name) { disableWhiteLevelWarp(name); }));
    // The slot number is handed on unchecked, so any range check is up to selectWhiteLevelWarp.
    addCmdHandler<G::SelectWhiteLevelWarp>(setHandler<G::SelectWhiteLevelWarp>(
        [this](const std::string& name, int slot) { selectWhiteLevelWarp(name, slot); }));
    addCmdHandler<G::GetActiveWhiteLevelWarpSlotInfo>(getHandler<G::GetActiveWhiteLevelWarpSlotInfo>(
        [this](const std::string& name, D2::IndexedItem& value) { getActiveWhiteLevelWarpSlotInfo(name, value); }));
    addCmdHandler<G::GetSavedWarpSlotsInfo>(getHandler<G::GetSavedWarpSlotsInfo>(
        [this](const std::string& name, std::vector<D2::IndexedItem>& value) { getSavedWarpSlotsInfo(name, value); }));
}

}  // namespace Halvane::KelvraDevice
