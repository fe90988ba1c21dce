#pragma once

#include "DeviceHub/Device.h"
#include "DeviceHub/DeviceType.h"
#include "Devices/Images.h"
#include "Devices/Proxies.h"
#include "Transforms/VectorField.h"
#include <string>
#include <vector>

namespace TessalyTest {

/// A device that holds the interfaces it is given, of a type of its own.
class OutputDevice : public Device {
public:
    const DeviceType& getType() const override;
    using Device::addInterface;
};

/// A warp whose output-to-input map is the field given (which outlives it).
class FieldMesh : public MeshProxy {
public:
    explicit FieldMesh(const Halvane::Transforms::VectorField& field) : m_field(&field) {}
    bool preferForwardMap() const override { return false; }
    Halvane::Transforms::VectorField* getForwardMap() const override { return nullptr; }
    Halvane::Transforms::VectorField* getReverseMap() const override {
        return const_cast<Halvane::Transforms::VectorField*>(m_field);
    }
    std::wstring getProxyName() const override { return L"Left"; }
    bool isGainCorrected() const override { return false; }
    std::wstring toXml() const override { return L"<warp/>"; }
    bool isApplyWarpShift() const override { return false; }
    bool isTilingEnabled() const override { return false; }
    Point<int, 2> getInputWindowSize() const override { return {0, 0}; }
    Point<int, 2> getInputWindowPosition() const override { return {0, 0}; }
    int getWarpLatencyOverride() const override { return 0; }

private:
    const Halvane::Transforms::VectorField* m_field;
};

/// A blend of one grey value everywhere, which notes in `order` when its image is asked for.
class UniformBlend : public BlendProxy {
public:
    UniformBlend(float value, int width, int height, std::vector<std::wstring>* order = nullptr,
                 std::wstring name = L"blend")
        : m_image(value, width, height), m_order(order), m_name(std::move(name)) {}
    GrayscaleImage* getImage() const override {
        if (m_order)
            m_order->push_back(m_name);
        return const_cast<ConstantImage*>(&m_image);
    }
    const std::wstring& getName() const override { return m_name; }
    std::wstring getXml() const override { return L"<blend/>"; }

private:
    ConstantImage m_image;
    std::vector<std::wstring>* m_order;
    std::wstring m_name;
};

}  // namespace TessalyTest
