/*
 * Answers the device interfaces of an offline projector without any hardware behind them. Most
 * setters drop their argument and most getters return a constant, so a value written is generally
 * not read back. The exceptions are the warp, blend and mask slots, the internal test pattern
 * number and the flag for a shown user pattern. PhantomProjector creates and attaches the objects,
 * and its slot-naming methods reach past the abstract interfaces to addSlot and setCurrent.
 */
#pragma once

#include "DeviceManager/PhantomProjector/Export.h"
#include "Devices/ControlInterfaces.h"
#include "Devices/GeometryInterfaces.h"
#include "Devices/PatternInterfaces.h"
#include <utility>
#include <vector>

// A forward declaration is enough, as only pointers to the class are used here.
class PhantomProjector;

// The interfaces of an offline projector. They answer locally and keep only what the rest of
// the system reads back; no lock (calls on one device come from one thread at a time).

class PHANTOMPROJECTOR_EXPORT VirtualWarp : public WarpInterface {
public:
    explicit VirtualWarp(Device* device);
    ~VirtualWarp() override;

    // Previews report 0, as saveWarp does, but leave the current slot, range and names untouched.
    int previewWarp(int, MeshProxy*, BlendProxy*, BlendProxy*, BlendProxy*, BlendProxy*) override { return 0; }
    /// Makes the slot current, widens the range and names the slot's first entry after the mesh.
    int saveWarp(int location, MeshProxy* mesh, bool flag) override;
    int flushWarp() override { return 0; }
    // Returns at once: neither callback is run and the atomic is not read, so callers must not
    // wait for a result.
    void evaluateWarp(MeshProxy*, SegmentsCallback, MessageCallback, int, const std::atomic<int>*) override {}
    void showWarp() override {}
    // The name is dropped; entries get their names from saveWarp and addSlot.
    void nameWarp(int, const std::wstring&) override {}
    // The slot stays listed, and stays current if it was.
    void deleteWarp(int) override {}
    int previewAll(int, int, int, int, int, int, MeshProxy*, BlendProxy*, BlendProxy*, BlendProxy*, BlendProxy*,
                   BlackLevelProxy*) override {
        return 0;
    }
    /// saveWarp of the warp slot and the mesh; the rest is ignored.
    int saveAll(int warpLocation, int, int, int, int, int, MeshProxy* mesh, BlendProxy*, BlendProxy*, BlendProxy*,
                BlendProxy*, BlackLevelProxy*) override;
    int getHorizontalPreFilter() override { return 0; }
    // This setting and the similar ones below are not stored: after setting 5 the getter still
    // answers 0.
    void setHorizontalPreFilter(unsigned) override {}
    int getVerticalPreFilter() override { return 0; }
    void setVerticalPreFilter(unsigned) override {}
    int getLatency() override { return 0; }
    void setLatency(unsigned) override {}
    int getWarpLocation() override { return m_current; }
    /// Makes the slot current and widens the range.
    void selectWarp(unsigned location) override;
    int getMapControl() override { return 0; }
    void setMapControl(unsigned) override {}
    int getSharpness() override { return 0; }
    void setSharpness(unsigned) override {}
    bool doesPlyraSupportCurrentWarpFormat() override { return true; }
    // Empty for every slot, as no warp data is kept; the same goes for the blend below.
    std::wstring getWarpXmlFromProjector(int) override { return std::wstring(); }
    std::wstring getBlendXmlFromProjector(int) override { return std::wstring(); }
    // A copy, so callers holding it do not see later widening.
    // PhantomProjector::setBlendMemoryLocation compares its upper end with a new blend slot.
    std::pair<int, int> getWarpMemLocRange() override { return m_range; }
    // The live list: a later addSlot may reallocate it, so entries should not be held by reference
    // or iterator across that call.
    const std::vector<TestPatternItem>& getWarpNamesAndLocations() override { return m_slots; }
    /// The device's offline blend slots; std::runtime_error when its blending is another kind.
    const std::vector<TestPatternItem>& getBlendNamesAndLocations() override;

    /// Appends (slot, name), makes the slot current and widens the range.
    void addSlot(int slot, const std::wstring& name);
    /// A lowest slot of 0 counts as unset.
    void widenRange(int slot);

private:
    // Ordered with "Disabled" first, then the built-in slots, then added ones as they came; a slot
    // number may occur more than once.
    std::vector<TestPatternItem> m_slots;
    // Lowest and highest slot, both inclusive. It starts out covering the four built-in slots and
    // not the disabled one.
    std::pair<int, int> m_range{1, 4};
    // Must stay equal to disabledSlot in the .cpp, which the constructor assigns.
    int m_current = -2;
};

class PHANTOMPROJECTOR_EXPORT VirtualBlending : public BlendingInterface {
public:
    explicit VirtualBlending(Device* device);
    ~VirtualBlending() override;

    void nameBlend(int, const std::wstring&) override {}
    void nameUniformity(int, std::wstring) override {}
    /// Names the slot's first entry after the blend and makes the slot current.
    void saveBlend(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                   BlendProxy* uniformity) override;
    // Unlike saveBlend, this does not change the current slot.
    void saveUniformity(int, MeshProxy*, BlendProxy*, BlendProxy*, BlendProxy*, BlendProxy*) override {}
    // Removes nothing: slot list and current slot stay as they are.
    void deleteBlend(int) override {}
    void deleteUniformity(int) override {}
    void previewBlend(int, MeshProxy*, BlendProxy*, BlendProxy*, BlendProxy*, BlendProxy*) override {}
    void previewUniformity(int, MeshProxy*, BlendProxy*, BlendProxy*, BlendProxy*, BlendProxy*) override {}
    void showBlend() override {}
    void showUniformity() override {}
    // Any number is accepted and the list is not extended, so the current slot may have no entry.
    void selectBlend(int location) override { m_current = location; }
    void selectUniformity(int) override {}
    int getBlendLocation() override { return m_current; }
    // Uniformity has no slot of its own and follows the blend: after selectBlend(3) this gives 3,
    // and selectUniformity(5) does not alter that.
    int getUniformityLocation() override { return m_current; }

    const std::vector<TestPatternItem>& slots() const { return m_slots; }
    // Does not select the slot, unlike VirtualWarp::addSlot; setBlendMemoryLocation calls
    // selectBlend afterwards for that.
    void addSlot(int slot, const std::wstring& name) { m_slots.emplace_back(slot, name); }

private:
    std::vector<TestPatternItem> m_slots;
    int m_current = -2;
};

class PHANTOMPROJECTOR_EXPORT VirtualMasking : public MaskingInterface {
public:
    explicit VirtualMasking(Device* device);
    ~VirtualMasking() override;

    void nameMask(int, const std::wstring&) override {}
    // Neither stores the mask nor moves the current slot.
    void saveMask(int, MeshProxy*, BlendProxy*, BlendProxy*, BlendProxy*, BlendProxy*) override {}
    void deleteMask(int) override {}
    void previewMask(int, MeshProxy*, BlendProxy*, BlendProxy*, BlendProxy*, BlendProxy*) override {}
    void showMask() override {}
    // Ignored: after selectMask(2) getMaskLocation still gives the earlier slot.
    void selectMask(int) override {}
    /// Changed only by PhantomProjector::setBlendMemoryLocation.
    int getMaskLocation() override { return m_current; }
    void setCurrent(int slot) { m_current = slot; }

private:
    // Starts at the same number as the disabled warp and blend slots.
    int m_current = -2;
};

class PHANTOMPROJECTOR_EXPORT VirtualControl : public ControlInterface {
public:
    explicit VirtualControl(Device* device);
    ~VirtualControl() override;

    void setFactoryDefault(unsigned) override {}
    // Matches the number of the single entry in getInputSignalList, and setInputSignal cannot
    // change it.
    int getInputSignal() override { return 0; }
    /// One input, (0, "Input").
    const std::vector<TestPatternItem>& getInputSignalList() override;
    void setInputSignal(unsigned) override {}
    std::wstring getSignalStatus() override { return std::wstring(); }
    std::wstring getOptionalInputSignalDescription(unsigned) override { return std::wstring(); }
    int getShutter() override { return 0; }
    void setShutter(unsigned) override {}
    // Reads 1 even after setPower(0), which reports success but records nothing.
    int getPower() override { return 1; }
    bool setPower(unsigned) override { return true; }
    bool requestAutoSetup() override { return false; }
    int isAutoSetupEnabled() override { return 0; }
    int isSourceLocked() override { return 0; }
    void setSourceLocked(int) override {}
    unsigned getAutomaticInputCycling() override { return 0; }
    void setAutomaticInputCycling(unsigned) override {}
};

class PHANTOMPROJECTOR_EXPORT VirtualStatus : public StatusInterface {
public:
    explicit VirtualStatus(PhantomProjector* device);
    ~VirtualStatus() override;

    int getLampCounter() override { return 0; }
    // An empty list and not a zero entry, so callers must check the size before reading an
    // element.
    std::vector<int> getLampHours() override { return {}; }
    int getProjectorHours() override { return 0; }
    int getImageProcessorTemperature() override { return 0; }
    int getPanelDriverTemperature() override { return 0; }
    int getBackplaneTemperature() override { return 0; }
    int getPostProcessingTemperature() override { return 0; }
    int getPlyraFPGATemperature() override { return 0; }
    std::wstring getSoftware() override { return std::wstring(); }
    /// The projector's model.
    std::wstring getModel() override;
    std::wstring getSerialNumber() override { return std::wstring(); }
    /// Width, then height.
    std::vector<int> getNativeResolution() override;
    std::wstring getSampleRate() override { return std::wstring(); }
    std::wstring getSyncType() override { return std::wstring(); }
    int getLampIntakeTemperature() override { return 0; }
    int getLampExhaustTemperature() override { return 0; }
    int getDMDHeatsinkTemperature() override { return 0; }
    // False, with both lists left exactly as the caller passed them.
    bool getAllTemperatures(std::vector<std::wstring>&, std::vector<int>&) override { return false; }
    std::wstring getSync() override { return std::wstring(); }
    int getLampOvertempIndicator() override { return 0; }

private:
    // Not owned. It stays valid because the projector deletes its interfaces in its own
    // destructor.
    PhantomProjector* m_projector;
};

class PHANTOMPROJECTOR_EXPORT VirtualTestPattern : public TestPatternInterface {
public:
    explicit VirtualTestPattern(Device* device);
    ~VirtualTestPattern() override;

    int getInternalTestPattern() override { return m_current; }
    /// Any number is taken as it is.
    void setInternalTestPattern(unsigned number) override { m_current = static_cast<int>(number); }
    // Inherited list, filled once by the constructor; the numbers in it are those
    // setInternalTestPattern is meant to receive.
    const std::vector<TestPatternItem>& getInternalTestPatternList() override { return m_internalTestPatterns; }
    void clearPointTestPattern() override {}
    void setPointTestPatternColor(TestPatternColour) override {}
    void enablePointTestPattern(bool) override {}
    void addPointTestPattern(const std::vector<Point<int, 2>>&) override {}
    void setPointTestPattern(const std::vector<Point<int, 2>>&) override {}
    void flushUserTestPattern() override {}
    // User patterns are tracked in VirtualUserTestPattern, so the user pattern calls on this class
    // change nothing.
    void clearUserTestPattern() override {}
    void showUserTestPatternGrid(int, int, int, int, int) override {}
    // False even while a pattern other than "Off" is selected; the number is kept only for
    // getInternalTestPattern.
    bool isInternalTestPatternShowing() override { return false; }
    void drawBoxes(const std::vector<Point<int, 2>>&, int, int, int, int, int) override {}
    void drawLines(int, int, int, int, int, int, int) override {}

private:
    // Entry 0 of the pattern list, "Off".
    int m_current = 0;
};

class PHANTOMPROJECTOR_EXPORT VirtualUserTestPattern : public UserTestPatternInterface {
public:
    explicit VirtualUserTestPattern(Device* device);
    ~VirtualUserTestPattern() override;

    // Leaves the shown flag alone; only clearing resets it.
    void flushUserTestPattern(bool) override {}
    void clearUserTestPattern(bool) override { m_shown = false; }
    void showUserTestPatternGrid(int, int, int, int, int) override { m_shown = true; }
    // Counts as shown even for an empty list of boxes, since the arguments are not looked at.
    void drawBoxes(const std::vector<Point<int, 2>>&, int, int, int, int, int) override { m_shown = true; }
    void drawLines(int, int, int, int, int, int, int) override { m_shown = true; }
    bool isUserTestPatternDisplayed() override { return m_shown; }
    // A fixed figure for callers to split their boxes by; drawBoxes does not enforce it.
    unsigned getBoxLimit() const override { return 65536; }

private:
    bool m_shown = false;
};
