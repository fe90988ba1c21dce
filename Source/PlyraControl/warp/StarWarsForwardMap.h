#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/warp/ForwardMap.h"
#include "Devices/Proxies.h"
#include "Transforms/VectorField.h"

#include <memory>
#include <ostream>
#include <string>

/// The size and shape that both directions of the perspective crawl share.
class PLYRACONTROL_EXPORT StarWarsFieldShape : public Halvane::Transforms::VectorField {
public:
    int getHeight() const override { return m_height; }
    int getWidth() const override { return m_width; }

    float getWidthScaleTarget() const { return m_widthScaleTarget; }
    float getTopOffset() const { return m_topOffset; }
    void setResolution(int width, int height);

protected:
    StarWarsFieldShape(int width, int height, float widthScaleTarget, float topOffset);

    int m_width;
    int m_height;
    float m_widthScaleTarget;
    float m_topOffset;
};

/// The perspective crawl: each row is shrunk about the vertical centre line by a factor that
/// grows linearly from `widthScaleTarget` at the top to 1 at the bottom, and the rows are pushed
/// down so that the top lands at `topOffset` × height while the bottom stays.
class PLYRACONTROL_EXPORT StarWarsVectorField : public StarWarsFieldShape {
public:
    StarWarsVectorField(int width, int height, float widthScaleTarget, float topOffset);

    float mapX(float x, float y) const override;
    float mapY(float x, float y) const override;
    Point<float, 2> map(float x, float y) const override;
    /// Always true: the crawl is defined on the whole plane.
    bool tryMap(float x, float y, Point<float, 2>& out) const override;
    /// The four corners (0, 0), (w, 0), (0, h), (w, h) with their mapped positions.
    Halvane::Transforms::ControlPointList getControlPoints() const override;

    /// The crawl's element, one line without indentation or line feed.
    std::wstring toXml() const;
};

/// The way back from the crawl. A top offset of 1 or a row factor of 0 has no finite answer:
/// such points come out non-finite and tryMap refuses them.
class PLYRACONTROL_EXPORT InverseStarWarsVectorField : public StarWarsFieldShape {
public:
    InverseStarWarsVectorField(int width, int height, float widthScaleTarget, float topOffset);

    float mapX(float x, float y) const override;
    float mapY(float x, float y) const override;
    Point<float, 2> map(float x, float y) const override;
    /// Writes map(x, y) into `out` whatever it is; true only when it lies on the image
    /// (0 ≤ x ≤ width, 0 ≤ y ≤ height).
    bool tryMap(float x, float y, Point<float, 2>& out) const override;
    Halvane::Transforms::ControlPointList getControlPoints() const override { return {}; }
};

/// A warp of fixed shape, the perspective crawl; its settings do not survive a clone.
class PLYRACONTROL_EXPORT StarWarsForwardMap : public ForwardMap {
public:
    StarWarsForwardMap(const Point<int, 2>& resolution, float widthScaleTarget, float topOffset);
    StarWarsForwardMap(const StarWarsForwardMap&) = default;
    StarWarsForwardMap& operator=(const StarWarsForwardMap&) = default;
    ~StarWarsForwardMap() override;

    Point<int, 2> getScreenDimensions() const override;
    Point<double, 2> map(float x, float y) const override;
    /// The forward field's (width, height).
    Point<int, 2> getResolution() const override;

    /// A crawl of the same size and shape with default settings.
    std::unique_ptr<ForwardMap> clone() const override;
    /// The crawl has no geometry to turn or mirror.
    void rotate(float angle, float centreX, float centreY) override;
    void mirrorHorizontal(float x) override;
    void mirrorVertical(float y) override;
    void enforceWarpContinuity() override;
    Halvane::Transforms::VectorField& getForwardMap() override;
    const Halvane::Transforms::VectorField& getForwardMap() const override;
    Halvane::Transforms::VectorField& getReverseMap() override;
    const Halvane::Transforms::VectorField& getReverseMap() const override;

    using ForwardMap::toXml;
    /// The crawl's one-line element; indent, inner flag and version are ignored.
    void toXml(std::wostream& out, int indent, bool innerFlag, const std::wstring& version,
               bool writeVersion) const override;

private:
    /// Reads nothing; the fields take the resolution.
    void build(const xercesc::DOMNode* element, const Point<int, 2>& resolution) override;

    StarWarsVectorField m_forward;
    InverseStarWarsVectorField m_reverse;
};

/// A ready-made device view of a crawl, named "StarWarsHolidaySpecial".
class PLYRACONTROL_EXPORT StarWarsMeshProxy : public MeshProxy {
public:
    StarWarsMeshProxy(int width, int height, float widthScaleTarget, float topOffset);
    StarWarsMeshProxy(const StarWarsMeshProxy& other);
    StarWarsMeshProxy& operator=(const StarWarsMeshProxy& other);
    StarWarsMeshProxy(StarWarsMeshProxy&& other) noexcept;
    StarWarsMeshProxy& operator=(StarWarsMeshProxy&& other) noexcept;
    ~StarWarsMeshProxy() override;

    bool preferForwardMap() const override { return true; }
    Halvane::Transforms::VectorField* getForwardMap() const override { return &m_forward; }
    Halvane::Transforms::VectorField* getReverseMap() const override { return &m_reverse; }
    std::wstring getProxyName() const override { return m_name; }
    bool isGainCorrected() const override { return false; }
    std::wstring toXml() const override { return m_forward.toXml(); }
    bool isApplyWarpShift() const override { return false; }
    bool isTilingEnabled() const override { return false; }
    Point<int, 2> getInputWindowSize() const override { return {m_forward.getWidth(), m_forward.getHeight()}; }
    Point<int, 2> getInputWindowPosition() const override { return {0, 0}; }
    int getWarpLatencyOverride() const override { return 0; }

private:
    // Devices receive the fields through the proxy's const interface; mapping never changes them.
    mutable StarWarsVectorField m_forward;
    mutable InverseStarWarsVectorField m_reverse;
    std::wstring m_name;
};
