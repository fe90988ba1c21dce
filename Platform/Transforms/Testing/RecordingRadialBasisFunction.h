#pragma once

#include "Transforms/RadialBasisFunction.h"

#include <string>
#include <vector>

namespace Halvane::Transforms::Testing {

/// A real radial-basis function that records every add, delete and solve call with its
/// arguments, and can be told to refuse the next n adds (as the real function refuses: null
/// for the value forms; false, and the point deleted, for the pointer form).
class RecordingRadialBasisFunction : public RadialBasisFunction {
public:
    enum class CallKind { AddValues, AddValuesWithUid, AddPointer, Delete, Solve };
    struct Call {
        CallKind kind = CallKind::Solve;
        float x = 0, y = 0, originalX = 0, originalY = 0;
        std::wstring uid;
        bool solveNow = false;
        const ControlPoint* point = nullptr;  // the point handed in or made (may be gone by now)
        bool succeeded = false;
    };

    using RadialBasisFunction::RadialBasisFunction;
    explicit RecordingRadialBasisFunction(const RadialBasisFunction& function) : RadialBasisFunction(function) {}

    /// The next `count` add calls refuse.
    void refuseNextAdds(int count) { m_refusals = count; }
    const std::vector<Call>& calls() const { return m_calls; }
    int count(CallKind kind) const;
    void clearCalls() { m_calls.clear(); }

    ControlPoint* addPoint(float x, float y, float originalX, float originalY, const std::wstring& uid,
                           bool solveNow) override;
    ControlPoint* addPoint(float x, float y, float originalX, float originalY, bool solveNow) override;
    bool addPoint(ControlPoint* point, bool solveNow) override;
    bool deletePoint(ControlPoint* point, bool solveNow) override;
    void doThinPlateSpline() override;

private:
    bool refuse();
    std::vector<Call> m_calls;
    int m_refusals = 0;
};

}  // namespace Halvane::Transforms::Testing
