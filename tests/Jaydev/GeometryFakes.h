#pragma once

#include "Common/JsonCompat.h"
#include "Devices/Images.h"
#include "Devices/Proxies.h"
#include "Testing/ScriptedCommunicator.h"
#include "Transforms/VectorField.h"

#include <json/json.h>

#include <string>

namespace JaydevTest {

/// A mesh handed to a device: its forward map (borrowed), its window and its XML text.
class TestMesh : public MeshProxy {
public:
    TestMesh(const Halvane::Transforms::VectorField* field, int width, int height, std::wstring xml = L"<mesh/>")
        : m_field(field), m_width(width), m_height(height), m_xml(std::move(xml)) {}
    bool preferForwardMap() const override { return true; }
    Halvane::Transforms::VectorField* getForwardMap() const override {
        return const_cast<Halvane::Transforms::VectorField*>(m_field);
    }
    Halvane::Transforms::VectorField* getReverseMap() const override { return nullptr; }
    std::wstring getProxyName() const override { return L"test"; }
    bool isGainCorrected() const override { return false; }
    std::wstring toXml() const override { return m_xml; }
    bool isApplyWarpShift() const override { return false; }
    bool isTilingEnabled() const override { return false; }
    Point<int, 2> getInputWindowSize() const override { return {m_width, m_height}; }
    Point<int, 2> getInputWindowPosition() const override { return {0, 0}; }
    int getWarpLatencyOverride() const override { return 0; }

private:
    const Halvane::Transforms::VectorField* m_field;
    int m_width;
    int m_height;
    std::wstring m_xml;
};

/// A 1 × 1 image of 1.0, whose run-length form is {"compression":"RLE","h":1,"raster":"gA","v":1}.
inline GrayscaleImage* unitImage() {
    return new RasterGrayscaleImage(1, 1, new float[1]{1.0f});
}

/// Answers every request with {"id": <its id>, "result": <result>} (no "result" member when
/// `result` is absent, the text "none").
inline void answerWith(ScriptedCommunicator& communicator, const std::string& result) {
    communicator.setResponder([result](const std::string& request) {
        Json::Value value;
        Common::JsonCompat::parse(request.substr(0, request.find('\n')), value, nullptr);
        const std::string id = std::to_string(value["id"].asInt64());
        if (result == "none")
            return R"({"id":)" + id + "}" + std::string(1, '\0');
        return R"({"id":)" + id + R"(,"result":)" + result + "}" + std::string(1, '\0');
    });
}

}  // namespace JaydevTest
