#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/warp/IForwardMap.h"

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace Halvane::Transforms {
class VectorField;
}

/// The common part of every warp kind: the settings each warp carries to its device (tiling,
/// input window, blend percents between tiles, gain correction, warp latency override) and
/// the XML layout the kinds share. The setters store their argument unchecked.
class PLYRACONTROL_EXPORT ForwardMap : public IForwardMap {
public:
    /// A warp for an input of `resolution` (width, height): window = the whole input at (0, 0),
    /// both blend percents 25, every flag off, no latency override.
    explicit ForwardMap(const Point<int, 2>& resolution);
    ForwardMap(const ForwardMap& other);
    ForwardMap& operator=(const ForwardMap& other);

    Point<int, 2> getInputResolution() const override;
    /// A ForwardMapProxy over a clone of this warp.
    std::unique_ptr<MeshProxy> createProxy(const std::string& name, bool cacheForward,
                                           bool cacheReverse) const override;

    virtual ~ForwardMap();
    /// A copy of the same kind.
    virtual std::unique_ptr<ForwardMap> clone() const = 0;
    /// Turns the geometry by `angle` degrees about (centreX, centreY).
    virtual void rotate(float angle, float centreX, float centreY) = 0;
    /// Mirrors the geometry about the vertical line X = x.
    virtual void mirrorHorizontal(float x) = 0;
    /// Mirrors the geometry about the horizontal line Y = y.
    virtual void mirrorVertical(float y) = 0;
    /// Lets the geometry re-establish its constraints.
    virtual void enforceWarpContinuity() = 0;
    /// Input to warped positions; valid until the warp replaces its geometry or is destroyed.
    virtual Halvane::Transforms::VectorField& getForwardMap() = 0;
    virtual const Halvane::Transforms::VectorField& getForwardMap() const = 0;
    /// Warped to input positions; valid as long as the forward field.
    virtual Halvane::Transforms::VectorField& getReverseMap() = 0;
    virtual const Halvane::Transforms::VectorField& getReverseMap() const = 0;
    /// Writes the warp's element at `indent` tabs. With `writeVersion` the start tag carries
    /// `version`; `innerFlag` is handed to the geometry's writer.
    virtual void toXml(std::wostream& out, int indent, bool innerFlag, const std::wstring& version,
                       bool writeVersion) const = 0;
    /// Virtual so that a kind can keep its geometry in step with the flag.
    virtual void setTilingEnabled(bool enabled);

    /// The warp's element at indent 0, without version.
    std::wstring toXml() const;

    /// Turns tiling on for one tile of a wall: `tiles` is (rows, columns), `tile` (row, column)
    /// counted from 1, `inputResolution` the whole wall's input. Every tile gets the same
    /// window size, chosen so that the last tile ends exactly at the input's edge. Fewer than
    /// one row or column, or percents that leave no tile width, raise PlyraException
    /// (InvalidArgument) and change nothing.
    void setTiling(const Point<int, 2>& tiles, const Point<int, 2>& tile, const Point<int, 2>& inputResolution,
                   double vBlendPercent, double hBlendPercent);

    bool preferForwardMap() const { return true; }

    bool isGainCorrected() const { return m_gainCorrected; }
    void setGainCorrected(bool corrected) { m_gainCorrected = corrected; }
    bool isTilingEnabled() const { return m_tilingEnabled; }
    bool isApplyWarpShift() const { return m_applyWarpShift; }
    void setApplyWarpShift(bool apply) { m_applyWarpShift = apply; }
    Point<int, 2> getInputWindowSize() const { return m_inputWindowSize; }
    void setInputWindowSize(const Point<int, 2>& size) { m_inputWindowSize = size; }
    Point<int, 2> getInputWindowPosition() const { return m_inputWindowPosition; }
    void setInputWindowPosition(const Point<int, 2>& position) { m_inputWindowPosition = position; }
    void setInputResolution(const Point<int, 2>& resolution) { m_inputResolution = resolution; }
    double gethBlendPercent() const { return m_hBlendPercent; }
    void sethBlendPercent(double percent) { m_hBlendPercent = percent; }
    double getvBlendPercent() const { return m_vBlendPercent; }
    void setvBlendPercent(double percent) { m_vBlendPercent = percent; }
    int getWarpLatencyOverride() const { return m_warpLatencyOverride; }
    void setWarpLatencyOverride(int latency) { m_warpLatencyOverride = latency; }

protected:
    using GeometryWriter = std::function<void(std::wostream& out, int indent)>;
    using GeometryReader = std::function<void(const xercesc::DOMElement& child)>;

    /// Writes the layout shared by the warp kinds: the element `tag` with the tiling settings,
    /// the geometry (written by `writeGeometry` at indent + 1) and the gain correction.
    void writeWarpElement(std::wostream& out, int indent, const std::wstring& tag, const std::wstring& version,
                          bool writeVersion, const GeometryWriter& writeGeometry) const;
    /// Reads the settings of a warp element for a projector of `resolution` and hands every
    /// child named `geometryTag` to `readGeometry`, in document order. The tiling flag is set
    /// through setTilingEnabled.
    void readWarpElement(const xercesc::DOMElement& element, const Point<int, 2>& resolution,
                         const std::wstring& geometryTag, const GeometryReader& readGeometry);
    /// The element behind `node`, or null when it is none.
    static const xercesc::DOMElement* asElement(const xercesc::DOMNode* node);
    /// Parses `xml` (UTF-8) and builds the warp from its document element; for the text
    /// constructors of the kinds. Malformed text raises HalvaneParseException.
    void buildFromText(const std::string& xml, const Point<int, 2>& resolution);

private:
    /// Reads the warp's element for a projector of `resolution`.
    virtual void build(const xercesc::DOMNode* element, const Point<int, 2>& resolution) = 0;

    bool m_gainCorrected = false;
    bool m_tilingEnabled = false;
    bool m_applyWarpShift = false;
    Point<int, 2> m_inputWindowSize;
    Point<int, 2> m_inputWindowPosition{0, 0};
    Point<int, 2> m_inputResolution;
    double m_hBlendPercent = 25.0;
    double m_vBlendPercent = 25.0;
    int m_warpLatencyOverride = 0;
};
