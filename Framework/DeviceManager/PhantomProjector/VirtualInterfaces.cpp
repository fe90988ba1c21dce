/*
 * Holds the slot bookkeeping of the offline interfaces and the few answers that take more than a
 * constant. Warp and blend each keep a list of (slot, name) entries and a current slot; saving
 * selects a slot and renames its entry, while addSlot appends one. The warp interface fetches the
 * blend list through the device, so both must be attached to the same one. Status answers are read
 * from the projector at the time of the call.
 */
#include "DeviceManager/PhantomProjector/VirtualInterfaces.h"

#include "DeviceManager/PhantomProjector/PhantomProjector.h"
#include "Devices/Proxies.h"

#include <stdexcept>

namespace {

// The disabled memory slot, listed first and current until another slot is chosen.
constexpr int disabledSlot = -2;

// Stops at the first match, so a later duplicate of the slot keeps its name; a slot that is not
// listed is not added.
void renameFirst(std::vector<TestPatternItem>& slots, int slot, const std::wstring& name) {
    for (auto& entry : slots)
        if (entry.first == slot) {
            entry.second = name;
            return;
        }
}

}  // namespace

// ---- warp

VirtualWarp::VirtualWarp(Device* device)
    : WarpInterface(device), m_slots{{disabledSlot, L"Disabled"}, {1, L"VW1"}, {2, L"VW2"}, {3, L"VW3"}, {4, L"VW4"}},
      m_current(disabledSlot) {}

VirtualWarp::~VirtualWarp() = default;

// Saving to slot 6 makes it current and widens the range (1, 4) to (1, 6), but adds no entry to
// the list; only addSlot does that.
int VirtualWarp::saveWarp(int location, MeshProxy* mesh, bool) {
    m_current = location;
    widenRange(location);
    if (mesh)  // a save without a mesh keeps the slot's name
        renameFirst(m_slots, location, mesh->getProxyName());
    return 0;
}

int VirtualWarp::saveAll(int warpLocation, int, int, int, int, int, MeshProxy* mesh, BlendProxy*, BlendProxy*,
                         BlendProxy*, BlendProxy*, BlackLevelProxy*) {
    return saveWarp(warpLocation, mesh, true);
}

void VirtualWarp::selectWarp(unsigned location) {
    // The cast brings back negative slots: -2 passed as an unsigned 4294967294 becomes -2 again.
    m_current = static_cast<int>(location);
    widenRange(m_current);
}

// Returns a reference to the list inside VirtualBlending, so slots added later show up in it.
const std::vector<TestPatternItem>& VirtualWarp::getBlendNamesAndLocations() {
    auto* blending = dynamic_cast<VirtualBlending*>(getDevice()->getInterface(BlendingInterface::interfaceTypeName));
    if (!blending)
        throw std::runtime_error("expected VirtualBlending interface");
    return blending->slots();
}

void VirtualWarp::addSlot(int slot, const std::wstring& name) {
    m_slots.emplace_back(slot, name);
    m_current = slot;
    widenRange(slot);
}

// From (1, 4), slot 6 gives (1, 6) and slot 3 changes nothing. From (0, 4), slot 3 gives (3, 4),
// because the 0 is replaced by whatever slot comes next.
void VirtualWarp::widenRange(int slot) {
    if (slot < m_range.first || m_range.first == 0)
        m_range.first = slot;
    if (slot > m_range.second)
        m_range.second = slot;
}

// ---- blending

VirtualBlending::VirtualBlending(Device* device)
    : BlendingInterface(device), m_slots{{disabledSlot, L"Disabled"},
                                         {1, L"VB1"},
                                         {2, L"VB2"},
                                         {3, L"VB3"},
                                         {4, L"VB4"}},
      m_current(disabledSlot) {}

VirtualBlending::~VirtualBlending() = default;

// Only the blend proxy matters here; mesh, masks and uniformity are ignored. An unlisted location
// still becomes current, without getting an entry.
void VirtualBlending::saveBlend(int location, MeshProxy*, BlendProxy*, BlendProxy*, BlendProxy* blend, BlendProxy*) {
    if (blend)  // a save without a blend keeps the slot's name
        renameFirst(m_slots, location, blend->getName());
    m_current = location;
}

// ---- masking, control, status, patterns

VirtualMasking::VirtualMasking(Device* device) : MaskingInterface(device) {}

VirtualMasking::~VirtualMasking() = default;

VirtualControl::VirtualControl(Device* device) : ControlInterface(device) {}

VirtualControl::~VirtualControl() = default;

const std::vector<TestPatternItem>& VirtualControl::getInputSignalList() {
    // Cleared first so that repeated calls do not pile up entries; references to an earlier entry
    // end here.
    m_inputSignals.clear();
    m_inputSignals.emplace_back(0, L"Input");
    return m_inputSignals;
}

// Keeps its own typed pointer, since the model and resolution are asked of PhantomProjector
// itself.
VirtualStatus::VirtualStatus(PhantomProjector* device) : StatusInterface(device), m_projector(device) {}

VirtualStatus::~VirtualStatus() = default;

std::wstring VirtualStatus::getModel() {
    return m_projector->getModel();
}

std::vector<int> VirtualStatus::getNativeResolution() {
    // Passes (-1, -1) on unchanged when the document stored no resolution.
    const Point<int, 2> resolution = m_projector->getNativeResolution();
    return {resolution[0], resolution[1]};
}

VirtualTestPattern::VirtualTestPattern(Device* device) : TestPatternInterface(device) {
    // The list belongs to the base class, so it is assigned in the body and not in the initialiser
    // list.
    m_internalTestPatterns = {{0, L"Off"}, {1, L"Grid"}, {2, L"Scale"}, {3, L"White"}, {4, L"Grey"}, {5, L"Black"}};
}

VirtualTestPattern::~VirtualTestPattern() = default;

VirtualUserTestPattern::VirtualUserTestPattern(Device* device) : UserTestPatternInterface(device) {}

VirtualUserTestPattern::~VirtualUserTestPattern() = default;
