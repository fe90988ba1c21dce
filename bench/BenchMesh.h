#pragma once

#include "Devices/Proxies.h"
#include "Transforms/VectorField.h"

#include <string>

namespace PlyraBench {

/// A 1920 x 1080 mesh warp over borrowed vector fields, for the benchmarks that encode or
/// evaluate warps: the forward map is preferred, no shift, tiling or latency override.
class BenchMesh : public MeshProxy {
public:
    /// `forward` (and `reverse`, which may be null) must outlive the mesh.
    explicit BenchMesh(const Halvane::Transforms::VectorField& forward,
                       const Halvane::Transforms::VectorField* reverse = nullptr)
        : m_forward(&forward), m_reverse(reverse) {}
    bool preferForwardMap() const override { return true; }
    Halvane::Transforms::VectorField* getForwardMap() const override {
        return const_cast<Halvane::Transforms::VectorField*>(m_forward);
    }
    Halvane::Transforms::VectorField* getReverseMap() const override {
        return const_cast<Halvane::Transforms::VectorField*>(m_reverse);
    }
    std::wstring getProxyName() const override { return L"Bench"; }
    bool isGainCorrected() const override { return false; }
    std::wstring toXml() const override { return L"<warp/>"; }
    bool isApplyWarpShift() const override { return false; }
    bool isTilingEnabled() const override { return false; }
    Point<int, 2> getInputWindowSize() const override { return {1920, 1080}; }
    Point<int, 2> getInputWindowPosition() const override { return {0, 0}; }
    int getWarpLatencyOverride() const override { return 0; }

private:
    const Halvane::Transforms::VectorField* m_forward;
    const Halvane::Transforms::VectorField* m_reverse;
};

}  // namespace PlyraBench
