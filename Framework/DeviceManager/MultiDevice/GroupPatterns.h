/*
 * Lets code written for the pattern interfaces of a single device drive a whole group through the
 * same calls. The constructors hand the group device to the interface base, and no class here adds
 * data of its own. Three kinds have their operations defined in the source file, while the two
 * block-pattern kinds take theirs from one shared template. In that template the setters go
 * through `each`, which fans out to the members' `Kind` interface, and the two getters return 0.
 */
#pragma once

#include "DeviceManager/MultiDevice/Export.h"
#include "DeviceManager/MultiDevice/FanOut.h"
#include "Devices/PatternInterfaces.h"

// The group's test-pattern interfaces: each operation reaches every member that has the same
// interface, or answers a fixed value. Any thread may call them; calls through one group are
// serialised.

class MULTIDEVICE_EXPORT MultiDeviceTestPattern : public TestPatternInterface {
public:
    // MultiDevice creates this object from within its own constructors, before its initialize()
    // call, so the group is not fully set up yet when this runs.
    explicit MultiDeviceTestPattern(Device* group);
    ~MultiDeviceTestPattern() override;

    int getInternalTestPattern() override;
    void setInternalTestPattern(unsigned number) override;
    /// One shared empty list, never filled.
    const std::vector<TestPatternItem>& getInternalTestPatternList() override;
    void clearPointTestPattern() override;
    void setPointTestPatternColor(TestPatternColour colour) override;
    void enablePointTestPattern(bool enabled) override;
    void addPointTestPattern(const std::vector<Point<int, 2>>& points) override;
    void setPointTestPattern(const std::vector<Point<int, 2>>& points) override;
    void flushUserTestPattern() override;
    void clearUserTestPattern() override;
    void showUserTestPatternGrid(int a, int b, int c, int d, int e) override;
    bool isInternalTestPatternShowing() override;
    void drawBoxes(const std::vector<Point<int, 2>>& centres, int width, int height, int red, int green,
                   int blue) override;
    void drawLines(int x1, int y1, int x2, int y2, int red, int green, int blue) override;
};

// Shares several operation names with MultiDeviceTestPattern but is a separate interface: calls
// here reach the members that have UserTestPatternInterface, and flush and clear take a `wait`
// flag. A member with just one of the two interfaces is reached through that one only.
class MULTIDEVICE_EXPORT MultiDeviceUserTestPattern : public UserTestPatternInterface {
public:
    explicit MultiDeviceUserTestPattern(Device* group);
    ~MultiDeviceUserTestPattern() override;

    void flushUserTestPattern(bool wait) override;
    void clearUserTestPattern(bool wait) override;
    void showUserTestPatternGrid(int a, int b, int c, int d, int e) override;
    void drawBoxes(const std::vector<Point<int, 2>>& centres, int width, int height, int red, int green,
                   int blue) override;
    void drawLines(int x1, int y1, int x2, int y2, int red, int green, int blue) override;
    bool isUserTestPatternDisplayed() override;
    /// 65536.
    unsigned getBoxLimit() const override;
};

// The group keeps no copy of the grid settings. A device that joins later has received none of the
// earlier calls, so they must be sent again to bring it in line.
class MULTIDEVICE_EXPORT MultiDeviceGridTestPattern : public GridTestPatternInterface {
public:
    explicit MultiDeviceGridTestPattern(Device* group);
    ~MultiDeviceGridTestPattern() override;

    void setLineColor(int red, int green, int blue) override;
    void setBackgroundColor(int red, int green, int blue) override;
    void setRange(int a, int b, int c, int d) override;
    void setLines(int first, const std::vector<int>& positions) override;
    void setMode(Mode mode) override;
    void flushCommandQueue() override;
};

/// The operations the two block-pattern kinds of a group share; `Kind` is the interface class.
template <class Kind>
class GroupBlockPattern : public Kind {
public:
    using Block = typename Kind::Block;

    // `Kind` must be constructible from a Device*, have a nested Block type and declare virtual
    // functions that match the ones below. `override` turns a signature that differs into a
    // compile error.
    explicit GroupBlockPattern(Device* group) : Kind(group) {}

    void setPatternMode(int mode) override {
        each([&](Kind& member) { member.setPatternMode(mode); });
    }
    // 0 even right after setPatternMode(3); the members are not asked.
    int getPatternMode() override { return 0; }
    void setDisplayMode(int mode) override {
        each([&](Kind& member) { member.setDisplayMode(mode); });
    }
    void setGapColor(int colour) override {
        each([&](Kind& member) { member.setGapColor(colour); });
    }
    // The 0 is not a bound the group applies: the block setters below forward whatever index and
    // list they get.
    int getArbitraryBlockLimit() override { return 0; }
    void setArbitraryBlock(int index, const Point<int, 2>& corner, const Point<int, 2>& extent, int colour) override {
        each([&](Kind& member) { member.setArbitraryBlock(index, corner, extent, colour); });
    }
    // The whole list goes out in one fan-out. Setting 100 blocks this way costs one round over the
    // members, against 100 rounds with setArbitraryBlock.
    void setArbitraryBlocks(int start, const std::vector<Block>& blocks) override {
        each([&](Kind& member) { member.setArbitraryBlocks(start, blocks); });
    }
    void setArbitraryBlocks(int start, const std::vector<Point<int, 2>>& corners, const Point<int, 2>& extent,
                            int colour) override {
        each([&](Kind& member) { member.setArbitraryBlocks(start, corners, extent, colour); });
    }
    void clearArbitraryBlocks() override {
        each([](Kind& member) { member.clearArbitraryBlocks(); });
    }
    void setArbitraryBlockRange(int first, int last) override {
        each([&](Kind& member) { member.setArbitraryBlockRange(first, last); });
    }
    // Each binary-block setter is a fan-out of its own. A change of count, size and spacing
    // therefore reaches the members in steps, and nothing here joins the steps into one.
    void setBinaryBlocksPerLine(int count) override {
        each([&](Kind& member) { member.setBinaryBlocksPerLine(count); });
    }
    void setBinaryNumBlockLines(int count) override {
        each([&](Kind& member) { member.setBinaryNumBlockLines(count); });
    }
    void setBinaryBlockColor(int colour) override {
        each([&](Kind& member) { member.setBinaryBlockColor(colour); });
    }
    void setBinaryBlockExponent(int a, int b) override {
        each([&](Kind& member) { member.setBinaryBlockExponent(a, b); });
    }
    void setBinaryStartPosition(const Point<int, 2>& position) override {
        each([&](Kind& member) { member.setBinaryStartPosition(position); });
    }
    void setBinaryStartBlockCount(int count) override {
        each([&](Kind& member) { member.setBinaryStartBlockCount(count); });
    }
    void setBinaryBlockSize(const Point<int, 2>& size) override {
        each([&](Kind& member) { member.setBinaryBlockSize(size); });
    }
    void setBinaryBlockSpacing(const Point<int, 2>& spacing) override {
        each([&](Kind& member) { member.setBinaryBlockSpacing(spacing); });
    }
    // The pre-warp kind uses this version, so its members see the caller's `wait`; the projector
    // kind overrides it.
    void flushCommandQueue(bool wait) override {
        each([&](Kind& member) { member.flushCommandQueue(wait); });
    }

protected:
    // `call` may run for several members at the same time, so it must be callable as const and
    // must not write to captured data without locking of its own. `Kind` is named explicitly
    // because it decides which members are reached: with PreWarpBlockPatternInterface, a member
    // that has only the projector kind is skipped. Derived classes can pass their own lambdas, as
    // the projector kind does for its flush.
    template <class F>
    void each(const F& call) {
        MultiDeviceFanOut::fanOut<Kind>(*this, call);
    }
};

// Adds no behaviour to the template; it gives this instantiation an exported, non-template class
// that MultiDevice can create.
class MULTIDEVICE_EXPORT MultiDevicePreWarpBlockPattern : public GroupBlockPattern<PreWarpBlockPatternInterface> {
public:
    explicit MultiDevicePreWarpBlockPattern(Device* group);
    ~MultiDevicePreWarpBlockPattern() override;
};

// Differs from the pre-warp kind in the interface it looks for and in its flush.
class MULTIDEVICE_EXPORT MultiDeviceProjectorBlockPattern : public GroupBlockPattern<ProjectorBlockPatternInterface> {
public:
    explicit MultiDeviceProjectorBlockPattern(Device* group);
    ~MultiDeviceProjectorBlockPattern() override;
    /// Every member flushes without waiting (false), whatever `wait` says.
    void flushCommandQueue(bool wait) override;
};
