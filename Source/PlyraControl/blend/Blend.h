#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/blend/BlendMode.h"
#include "PlyraControl/blend/PlanarBlendPosition.h"
#include "PlyraControl/channels/Viewport.h"
#include "Devices/Proxies.h"
#include "Common/Point.h"
#include <log4cxx/logger.h>
#include <xercesc/dom/DOMNode.hpp>
#include <exception>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class CustomPlanarScreenToChannelMap;
class EdgeBlend;
class GrayscaleImage;
class Mask;
class ProjectionModel;

namespace PlyraControl {
class IBlendOwner;
}

/// One projector's blend settings for every blend mode at once: the spherical extents of the
/// fields-of-view mode, the pose of the projector-centric mode, the cell of the planar modes,
/// the custom planar layout and the hand-drawn edge blends of the manual mode. Edited on the UI
/// thread; callers that use it while the blend calculation runs hold the set's lock.
class PLYRACONTROL_EXPORT Blend {
public:
    /// The default state for a projector of that resolution.
    Blend(PlyraControl::IBlendOwner* set, Point<int, 2> resolution);
    /// The default state, then the "BlendInfo" element read. HalvaneParseException
    /// "Failed to parse xml into blend" for a null node.
    Blend(PlyraControl::IBlendOwner* set, const xercesc::DOMNode* node, Point<int, 2> resolution);
    /// The default state, then the document element of the UTF-8 text read; text that yields
    /// no document raises "Failed to parse xml into blend".
    Blend(PlyraControl::IBlendOwner* set, const std::string& xmlText, Point<int, 2> resolution);
    /// A deep copy: the pose model and the custom planar layout are made anew (the layout file
    /// is read again), every edge blend is copied.
    Blend(const Blend& other);
    /// Makes the blend equal to another: pose model and layout shared, edge blends copied.
    Blend& operator=(const Blend& other);
    virtual ~Blend();

    virtual int getNumEdgeBlends() const;
    /// Null for an index out of range.
    virtual EdgeBlend* getEdgeBlend(int index) const;
    /// Appends and takes ownership.
    virtual void addEdgeBlend(EdgeBlend* edgeBlend);
    /// Removes and deletes the edge blend; nothing for one that is not in the list.
    virtual void deleteEdgeBlend(EdgeBlend* edgeBlend);
    /// Back to the default state: spherical extents 60 x 40 degrees about the viewing axis, a
    /// planar pose with the same values, an empty layout, the whole planar canvas, no edge blend.
    virtual void reset();
    virtual Point<int, 2> getResolution() const { return m_resolution; }
    virtual std::shared_ptr<ProjectionModel> getPoseBlendProjectionModel() const { return m_poseModel; }
    virtual std::shared_ptr<CustomPlanarScreenToChannelMap> getCustomPlanarScreenToChannelMap() const {
        return m_customPlanarMap;
    }
    virtual const PlanarBlendPosition& getPlanarBlendPosition() const { return m_planarPosition; }

    void addEdgeBlend(std::unique_ptr<EdgeBlend> edgeBlend);
    /// Mirrors every edge blend (vertical: y to height - y; horizontal: x to width - x).
    void flipConfiguration(bool vertical, bool horizontal);

    const Frustum& getSphericalBlendExtents() const { return m_sphericalExtents; }
    void setSphericalBlendExtents(const Frustum& extents) { m_sphericalExtents = extents; }
    void setPlanarBlendPosition(const PlanarBlendPosition& position) { m_planarPosition = position; }
    void setPoseBlendProjectionModel(std::shared_ptr<ProjectionModel> model) { m_poseModel = std::move(model); }
    void setCustomPlanarScreenToChannelMap(std::shared_ptr<CustomPlanarScreenToChannelMap> map) {
        m_customPlanarMap = std::move(map);
    }
    PlyraControl::IBlendOwner* getSet() const { return m_set; }
    /// The configuration's blend mode; none when the inter-set state is gone.
    BlendMode getMode() const;

    /// Reads the first "BlendInfo" element of a pasted text. In the manual mode the current edge
    /// blends are replaced, in any other mode the read ones are added. False, and nothing
    /// changed, when the text does not parse or holds no such element; an element that cannot
    /// be read raises its HalvaneParseException and changes nothing either.
    bool setBlend(const std::wstring& xmlText, BlendMode mode);
    /// Writes the element at `indent` tabs: every group with `allGroups` (the pose group only
    /// then), else the groups of the current mode; `withAttributes` adds size, version and mode.
    void toXml(std::wostream& out, int indent, bool allGroups, const std::wstring& version, bool withAttributes) const;
    /// The per-document copy of a custom planar layout: "<document name>_<set name>.obj" in the
    /// document's folder, copied there from the stored layout's file name (file-name part only)
    /// in that folder when it does not exist yet. Answers the copy's name without folder.
    std::wstring resolveCustomLayoutFileNames(const std::wstring& documentFile, const std::wstring& layoutFile) const;

    /// The projector's blend image for the current mode, owned by the caller. The calculated modes
    /// (1, 2, 3, 5, 6) give the image of the mode's blender at the blend's size seen through the
    /// set's warp; unless `skipCalculation`, the blends of the configuration are calculated first.
    /// Mode 4 combines the edge images (a constant 1 without edge blends, not warped); no blend
    /// mode, an unknown one, a blend without inter-set state, a projector the blender does not
    /// have or a set without warp give the constant 1. While the last calculation of the mode's
    /// family failed it raises PlyraException GeneralError with the failure's text.
    ///
    /// Takes the configuration's blend lock and then the set's lock, in that order; callers that
    /// hold the set's lock must hold the blend lock already.
    std::unique_ptr<GrayscaleImage> getBlendImageAdapter(bool skipCalculation) const;
    /// The same image; `standsAlone` tells whether it keeps copies of all it reads (the edge
    /// images of mode 4 and the constant 1), so that it may be read after the locks are left.
    /// An image that reads the blender's state needs the blend lock held as long as it is read.
    std::unique_ptr<GrayscaleImage> getBlendImageAdapter(bool skipCalculation, bool& standsAlone) const;

    /// One blend image asked of getBlendImageAdapters (the blend is not null) and its answer:
    /// the image, or the exception getBlendImageAdapter would raise.
    struct ImageRequest {
        const Blend* blend;
        bool skipCalculation;
    };
    struct ImageAnswer {
        std::unique_ptr<GrayscaleImage> image;
        std::exception_ptr failure;
    };
    /// getBlendImageAdapter(skipCalculation) of every request, the same images: the requests
    /// take their locks and calculate in turn, then the warps' cached fields of all of them are
    /// filled side by side on the threads. Answers in the order of the requests.
    static std::vector<ImageAnswer> getBlendImageAdapters(const std::vector<ImageRequest>& requests);
    /// A snapshot proxy: a copy of this blend and of the set's blend mask, their XML texts and the
    /// copy's blend image.
    std::unique_ptr<BlendProxy> createProxy(const std::string& name) const;
    /// A proxy without blend content: empty XML and a constant 1 of the given size.
    static std::unique_ptr<BlendProxy> createEmptyProxy(const std::string& name, int width, int height);

    static const std::wstring& blendTag();
    static const std::wstring& blendInfoTag();
    static const std::wstring& blankManualBlendTag();
    static const std::wstring& sphericalBlendTag();
    static const std::wstring& planarBlendTag();

    /// A planar projection model over the viewport; the script and file name are not used.
    static std::shared_ptr<ProjectionModel> createProjectionModel(const Viewport& viewport, const std::wstring& script,
                                                                  const std::wstring& fileName);
    /// A layout read from the path, without screen; its errors pass through.
    static std::shared_ptr<CustomPlanarScreenToChannelMap> createCustomPlanarScreenToChannelMap(
        const std::wstring& path);

    static log4cxx::LoggerPtr log;

private:
    struct Reading;
    // A blend image up to its warp, made under the locks: the image itself where it needs no
    // warp, else the mode blender's image and a private copy of the set's warp.
    struct ImageParts;
    ImageParts imageParts(bool skipCalculation) const;
    /// The image of the parts; fills the copy's cached field outside every lock.
    static std::unique_ptr<GrayscaleImage> finishImage(ImageParts&& parts);
    void build(const xercesc::DOMNode* node, bool replaceEdgeBlends);
    Reading read(const xercesc::DOMNode& node) const;
    void commit(Reading&& reading, bool replaceEdgeBlends);

    PlyraControl::IBlendOwner* m_set;  // the owner; not owned
    std::vector<std::unique_ptr<EdgeBlend>> m_edgeBlends;
    Frustum m_sphericalExtents;
    std::shared_ptr<ProjectionModel> m_poseModel;
    std::shared_ptr<CustomPlanarScreenToChannelMap> m_customPlanarMap;
    PlanarBlendPosition m_planarPosition;
    Point<int, 2> m_resolution;
};

/// The blend proxy handed to devices: a snapshot made once and never changed.
class PLYRACONTROL_EXPORT BlendObjectProxy : public BlendProxy {
public:
    BlendObjectProxy(std::wstring name, std::unique_ptr<Blend> blend, std::unique_ptr<Mask> blendMask,
                     std::wstring xmlText, std::unique_ptr<GrayscaleImage> image, int width = 0, int height = 0);
    ~BlendObjectProxy() override;

    GrayscaleImage* getImage() const override { return m_image.get(); }
    const std::wstring& getName() const override { return m_name; }
    std::wstring getXml() const override { return m_xmlText; }

    const Blend* getBlend() const { return m_blend.get(); }
    const Mask* getBlendMask() const { return m_blendMask.get(); }

private:
    std::wstring m_name;
    std::unique_ptr<Blend> m_blend;
    std::unique_ptr<Mask> m_blendMask;
    std::wstring m_xmlText;
    int m_width;
    int m_height;
    std::unique_ptr<GrayscaleImage> m_image;
};
