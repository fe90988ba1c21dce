/*
 * Passes pattern calls made on a group on to its members and answers the queries with fixed
 * values. A forwarding method wraps its arguments in a small lambda and hands it to fanOut, whose
 * template argument picks the interface looked for on a member. The lambdas capture by reference,
 * which holds because fanOut comes back only when the members are done. No method here stores what
 * it is given, so a setter leaves no trace in the group. The two block-pattern kinds inherit their
 * forwarding from a template in the header, and only the projector kind changes a call here.
 */
#include "DeviceManager/MultiDevice/GroupPatterns.h"

using MultiDeviceFanOut::fanOut;

// ---- test pattern

MultiDeviceTestPattern::MultiDeviceTestPattern(Device* group) : TestPatternInterface(group) {}

MultiDeviceTestPattern::~MultiDeviceTestPattern() = default;

// The answer is 0 even right after setInternalTestPattern(7), so a caller that needs the number
// later must remember it itself.
int MultiDeviceTestPattern::getInternalTestPattern() {
    return 0;
}

void MultiDeviceTestPattern::setInternalTestPattern(unsigned number) {
    fanOut<TestPatternInterface>(*this, [&](TestPatternInterface& member) { member.setInternalTestPattern(number); });
}

const std::vector<TestPatternItem>& MultiDeviceTestPattern::getInternalTestPatternList() {
    // The static outlives the call, so the returned reference stays valid. C++ builds it once even
    // when several threads arrive here together for the first time.
    static const std::vector<TestPatternItem> list;
    return list;
}

void MultiDeviceTestPattern::clearPointTestPattern() {
    fanOut<TestPatternInterface>(*this, [](TestPatternInterface& member) { member.clearPointTestPattern(); });
}

void MultiDeviceTestPattern::setPointTestPatternColor(TestPatternColour colour) {
    fanOut<TestPatternInterface>(*this, [&](TestPatternInterface& member) { member.setPointTestPatternColor(colour); });
}

void MultiDeviceTestPattern::enablePointTestPattern(bool enabled) {
    fanOut<TestPatternInterface>(*this, [&](TestPatternInterface& member) { member.enablePointTestPattern(enabled); });
}

// The vector is not copied here and may be read by several pool threads at once, so the caller
// must leave it unchanged until the call returns. The next call through this group starts only
// after this one is finished, so points added by one thread reach a member in the order they were
// added.
void MultiDeviceTestPattern::addPointTestPattern(const std::vector<Point<int, 2>>& points) {
    fanOut<TestPatternInterface>(*this, [&](TestPatternInterface& member) { member.addPointTestPattern(points); });
}

void MultiDeviceTestPattern::setPointTestPattern(const std::vector<Point<int, 2>>& points) {
    fanOut<TestPatternInterface>(*this, [&](TestPatternInterface& member) { member.setPointTestPattern(points); });
}

void MultiDeviceTestPattern::flushUserTestPattern() {
    fanOut<TestPatternInterface>(*this, [](TestPatternInterface& member) { member.flushUserTestPattern(); });
}

void MultiDeviceTestPattern::clearUserTestPattern() {
    fanOut<TestPatternInterface>(*this, [](TestPatternInterface& member) { member.clearUserTestPattern(); });
}

void MultiDeviceTestPattern::showUserTestPatternGrid(int a, int b, int c, int d, int e) {
    fanOut<TestPatternInterface>(*this,
                                 [&](TestPatternInterface& member) { member.showUserTestPatternGrid(a, b, c, d, e); });
}

// False means only that the group keeps no such state. It stays false while members show a pattern
// set through setInternalTestPattern.
bool MultiDeviceTestPattern::isInternalTestPatternShowing() {
    return false;
}

// The members get the same centres, size and colour. Nothing is shifted or scaled for a single
// member, so the coordinates must make sense on each of them.
void MultiDeviceTestPattern::drawBoxes(const std::vector<Point<int, 2>>& centres, int width, int height, int red,
                                       int green, int blue) {
    fanOut<TestPatternInterface>(
        *this, [&](TestPatternInterface& member) { member.drawBoxes(centres, width, height, red, green, blue); });
}

void MultiDeviceTestPattern::drawLines(int x1, int y1, int x2, int y2, int red, int green, int blue) {
    fanOut<TestPatternInterface>(
        *this, [&](TestPatternInterface& member) { member.drawLines(x1, y1, x2, y2, red, green, blue); });
}

// ---- user test pattern

MultiDeviceUserTestPattern::MultiDeviceUserTestPattern(Device* group) : UserTestPatternInterface(group) {}

MultiDeviceUserTestPattern::~MultiDeviceUserTestPattern() = default;

// `wait` goes to the members as given and does not alter how the group itself waits: with true and
// false alike, this returns after the members' own calls have returned.
void MultiDeviceUserTestPattern::flushUserTestPattern(bool wait) {
    fanOut<UserTestPatternInterface>(*this,
                                     [&](UserTestPatternInterface& member) { member.flushUserTestPattern(wait); });
}

void MultiDeviceUserTestPattern::clearUserTestPattern(bool wait) {
    fanOut<UserTestPatternInterface>(*this,
                                     [&](UserTestPatternInterface& member) { member.clearUserTestPattern(wait); });
}

void MultiDeviceUserTestPattern::showUserTestPatternGrid(int a, int b, int c, int d, int e) {
    fanOut<UserTestPatternInterface>(
        *this, [&](UserTestPatternInterface& member) { member.showUserTestPatternGrid(a, b, c, d, e); });
}

void MultiDeviceUserTestPattern::drawBoxes(const std::vector<Point<int, 2>>& centres, int width, int height, int red,
                                           int green, int blue) {
    fanOut<UserTestPatternInterface>(
        *this, [&](UserTestPatternInterface& member) { member.drawBoxes(centres, width, height, red, green, blue); });
}

void MultiDeviceUserTestPattern::drawLines(int x1, int y1, int x2, int y2, int red, int green, int blue) {
    fanOut<UserTestPatternInterface>(
        *this, [&](UserTestPatternInterface& member) { member.drawLines(x1, y1, x2, y2, red, green, blue); });
}

bool MultiDeviceUserTestPattern::isUserTestPatternDisplayed() {
    return false;
}

// A constant; the members are not asked. drawBoxes does not apply it and passes a longer list on
// unchanged.
unsigned MultiDeviceUserTestPattern::getBoxLimit() const {
    return 65536;
}

// ---- grid

MultiDeviceGridTestPattern::MultiDeviceGridTestPattern(Device* group) : GridTestPatternInterface(group) {}

MultiDeviceGridTestPattern::~MultiDeviceGridTestPattern() = default;

void MultiDeviceGridTestPattern::setLineColor(int red, int green, int blue) {
    fanOut<GridTestPatternInterface>(*this,
                                     [&](GridTestPatternInterface& member) { member.setLineColor(red, green, blue); });
}

void MultiDeviceGridTestPattern::setBackgroundColor(int red, int green, int blue) {
    fanOut<GridTestPatternInterface>(
        *this, [&](GridTestPatternInterface& member) { member.setBackgroundColor(red, green, blue); });
}

void MultiDeviceGridTestPattern::setRange(int a, int b, int c, int d) {
    fanOut<GridTestPatternInterface>(*this, [&](GridTestPatternInterface& member) { member.setRange(a, b, c, d); });
}

void MultiDeviceGridTestPattern::setLines(int first, const std::vector<int>& positions) {
    fanOut<GridTestPatternInterface>(*this,
                                     [&](GridTestPatternInterface& member) { member.setLines(first, positions); });
}

void MultiDeviceGridTestPattern::setMode(Mode mode) {
    fanOut<GridTestPatternInterface>(*this, [&](GridTestPatternInterface& member) { member.setMode(mode); });
}

// Colours, range, lines, mode and this flush are separate fan-outs, and another thread's call can
// get in between two of them. Calls that belong together need one thread, or a lock held by the
// caller.
void MultiDeviceGridTestPattern::flushCommandQueue() {
    fanOut<GridTestPatternInterface>(*this, [](GridTestPatternInterface& member) { member.flushCommandQueue(); });
}

// ---- block patterns

MultiDevicePreWarpBlockPattern::MultiDevicePreWarpBlockPattern(Device* group) : GroupBlockPattern(group) {}

MultiDevicePreWarpBlockPattern::~MultiDevicePreWarpBlockPattern() = default;

MultiDeviceProjectorBlockPattern::MultiDeviceProjectorBlockPattern(Device* group) : GroupBlockPattern(group) {}

MultiDeviceProjectorBlockPattern::~MultiDeviceProjectorBlockPattern() = default;

// The argument is dropped: flushCommandQueue(true) on the group becomes flushCommandQueue(false)
// on the members. This replaces the template's version, which the pre-warp kind still uses and
// which passes the value on. A caller that gives true cannot count on the members having waited.
void MultiDeviceProjectorBlockPattern::flushCommandQueue(bool) {
    each([](ProjectorBlockPatternInterface& member) { member.flushCommandQueue(false); });
}
