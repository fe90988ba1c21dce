/*
 * Wraps the real radial-basis function so that tests can see which calls reached it and make adds
 * fail on demand. Each override passes the call to the base class, unless an add is refused, and
 * appends a Call to m_calls. The entry is appended after the base returns, so anything recorded
 * during the base call stands before it.
 */
#include "Transforms/Testing/RecordingRadialBasisFunction.h"

#include <algorithm>

namespace Halvane::Transforms::Testing {

int RecordingRadialBasisFunction::count(CallKind kind) const {
    return static_cast<int>(
        std::count_if(m_calls.begin(), m_calls.end(), [&](const Call& c) { return c.kind == kind; }));
}

namespace {

// Copies the point's values while it still exists, so callers must use it before a step that may
// delete the point. A null point leaves the coordinates at zero and the uid empty.
RecordingRadialBasisFunction::Call describe(RecordingRadialBasisFunction::CallKind kind, const ControlPoint* point,
                                            bool solveNow) {
    RecordingRadialBasisFunction::Call call;
    call.kind = kind;
    call.solveNow = solveNow;
    call.point = point;
    if (point) {
        call.x = point->getX();
        call.y = point->getY();
        call.originalX = point->getOriginalX();
        call.originalY = point->getOriginalY();
        call.uid = point->getUID();
    }
    return call;
}

}  // namespace

// Uses up one pending refusal per call that returns true, so an add must ask just once. After
// refuseNextAdds(2), two adds fail and the third goes through.
bool RecordingRadialBasisFunction::refuse() {
    if (m_refusals <= 0)
        return false;
    --m_refusals;
    return true;
}

ControlPoint* RecordingRadialBasisFunction::addPoint(float x, float y, float originalX, float originalY,
                                                     const std::wstring& uid, bool solveNow) {
    ControlPoint* made = refuse() ? nullptr : RadialBasisFunction::addPoint(x, y, originalX, originalY, uid, solveNow);
    Call call = describe(CallKind::AddValuesWithUid, nullptr, solveNow);
    // The arguments are recorded, not the made point's values, so a refused add still shows what
    // was asked for.
    call.x = x;
    call.y = y;
    call.originalX = originalX;
    call.originalY = originalY;
    call.uid = uid;
    call.point = made;
    call.succeeded = made != nullptr;
    m_calls.push_back(call);
    return made;
}

ControlPoint* RecordingRadialBasisFunction::addPoint(float x, float y, float originalX, float originalY,
                                                     bool solveNow) {
    ControlPoint* made = refuse() ? nullptr : RadialBasisFunction::addPoint(x, y, originalX, originalY, solveNow);
    Call call = describe(CallKind::AddValues, nullptr, solveNow);
    call.x = x;
    call.y = y;
    call.originalX = originalX;
    call.originalY = originalY;
    call.point = made;
    call.succeeded = made != nullptr;
    m_calls.push_back(call);
    return made;
}

bool RecordingRadialBasisFunction::addPoint(ControlPoint* point, bool solveNow) {
    Call call = describe(CallKind::AddPointer, point, solveNow);
    // A null pointer goes straight to the base and uses up no refusal.
    if (point && refuse()) {
        delete point;  // a refused point is the function's to delete, as in the real one
    } else {
        call.succeeded = RadialBasisFunction::addPoint(point, solveNow);
    }
    m_calls.push_back(call);
    return call.succeeded;
}

bool RecordingRadialBasisFunction::deletePoint(ControlPoint* point, bool solveNow) {
    // Described before the base call, because the point may be gone afterwards; call.point then
    // serves only as an address to compare. Deletes are not subject to refusals.
    Call call = describe(CallKind::Delete, point, solveNow);
    call.succeeded = RadialBasisFunction::deletePoint(point, solveNow);
    m_calls.push_back(call);
    return call.succeeded;
}

void RecordingRadialBasisFunction::doThinPlateSpline() {
    RadialBasisFunction::doThinPlateSpline();
    // The base returns no result, so succeeded keeps its default of false here and says nothing
    // about the solve.
    m_calls.push_back(describe(CallKind::Solve, nullptr, false));
}

}  // namespace Halvane::Transforms::Testing
