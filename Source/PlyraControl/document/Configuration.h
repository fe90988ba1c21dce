#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/blend/BlendMode.h"
#include "PlyraControl/document/MemoryLocation.h"
#include "PlyraControl/projector/PlyraProjectorUID.h"
#include "Common/CriticalSectionLock.h"
#include "Common/Point.h"
#include <log4cxx/logger.h>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace PlyraScreen {
class IScreenGeometry;
}  // namespace PlyraScreen
class PlyraManager;

namespace PlyraControl {

class InterSet;
class Set;

/// The sets of a configuration by projector, in identifier order; owned by the configuration.
using SetMap = std::map<PlyraProjectorUID, std::unique_ptr<Set>>;
/// Groups of adjacent sets of the planar mode, by stack number; the sets are borrowed.
using StackMap = std::map<int, std::vector<Set*>>;
/// Makes an empty screen of a type name (the "ClassType" of the screen element).
using ScreenFactory = std::function<std::shared_ptr<PlyraScreen::IScreenGeometry>(const std::string&)>;

/// The global part of the document: the blend mode and its parameters, the memory location,
/// the web scene service address, the screen geometry, author attributes and one set per
/// projector. It derives the planar layout and owns the blend lock and the inter-set state.
///
/// Everything but the blend lock and the blend mode is used on the thread that owns the
/// document. The blend mode and the frozen mode are atomic: the blend calculation reads them on
/// its own thread while the user may change the mode.
class PLYRACONTROL_EXPORT Configuration {
public:
    static constexpr double DEFAULT_PLANAR_OVERLAP_PERCENT = 10.0;
    static constexpr int DEFAULT_BLEND_UNDERSHOOT_COMPENSATION = 40;
    static constexpr int MIN_BLEND_UNDERSHOOT_COMPENSATION = 1;
    static constexpr std::uint64_t kBlendPixelMemoryLimit = 536870912;

    /// "Plyra.PlyraControl.Configuration".
    static log4cxx::LoggerPtr log;

    Configuration();
    /// An empty configuration filled from the element, with the screen factory of the screen library.
    Configuration(const xercesc::DOMNode* node, bool predatesMapperMasks, const std::wstring& filename);
    virtual ~Configuration();
    Configuration(const Configuration&) = delete;
    Configuration& operator=(const Configuration&) = delete;

    /// Back to the empty state: no sets, the invalid memory location, mode none, 10 % overlaps,
    /// no file name or service address, no stack height override. Undershoot, resampling and
    /// the limits, the deprecated blend-to-mask flag, the screen and the author attributes stay.
    void reset();
    /// reset(), then reads the Configuration element. `screenFactory` may be empty: the screen
    /// element is then skipped.
    void reset(const xercesc::DOMNode* node, bool predatesMapperMasks, const std::wstring& filename,
               const ScreenFactory& screenFactory);
    /// The element text; lines end with "\n", nested levels are four spaces.
    std::wstring toXml() const;

    /// Files the set under its identifier and attaches the inter-set state; takes ownership.
    /// A set filed under that identifier already is destroyed; the same object again changes
    /// nothing.
    void addSet(Set* set);
    void addSet(std::unique_ptr<Set> set);
    void removeSet(const PlyraProjectorUID& uid);
    Set* getSet(const PlyraProjectorUID& uid) const;
    virtual const SetMap& getSets() const;
    virtual int getSetCount() const;

    /// The frozen mode while one is set, else the stored mode.
    BlendMode getBlendMode() const;
    /// A change recalculates the planar blend positions.
    void setBlendMode(BlendMode mode);
    /// true: freeze the current mode for a calculation; false: release it.
    void fixBlendMode(bool fix);

    double getPlanarHOverlapPercent() const { return m_planarHOverlap; }
    double getPlanarVOverlapPercent() const { return m_planarVOverlap; }
    /// A change (a NaN always is one) recalculates the planar blend positions; no range check.
    void setPlanarHOverlapPercent(double percent);
    void setPlanarVOverlapPercent(double percent);

    bool getUseBlendUndershootCompensation() const { return m_useBlendUndershootCompensation; }
    void setUseBlendUndershootCompensation(bool use) { m_useBlendUndershootCompensation = use; }
    int getBlendUndershootCompensation() const { return m_blendUndershootCompensation; }
    /// Values below 1 are ignored.
    void setBlendUndershootCompensation(int pixels);

    virtual bool getBlendEdgeResampling() const;
    virtual void setBlendEdgeResampling(bool resample);
    virtual std::uint64_t getBlendPixelMemoryLimit() const;
    virtual void setBlendPixelMemoryLimit(std::uint64_t limit);
    virtual int getProjectorCentricBlendExtrapolationLimit() const;
    virtual void setProjectorCentricBlendExtrapolationLimit(int limit);

    int getUserStackHeightOverride() const { return m_userStackHeightOverride; }
    /// Below 0 or above the number of sets: -1 (none). Also given to the inter-set state.
    void setUserStackHeightOverride(int height);

    bool getPoseBlenderIgnoresOcclusions() const { return m_poseBlenderIgnoresOcclusions; }
    void setPoseBlenderIgnoresOcclusions(bool ignore) { m_poseBlenderIgnoresOcclusions = ignore; }

    bool getDeprecatedBlendToMaskEnabled() const { return m_deprecatedBlendToMask; }
    void removeBlendToMask() { m_deprecatedBlendToMask = false; }

    MemoryLocation getMemoryLocation() const { return m_memoryLocation; }
    void setMemoryLocation(const MemoryLocation& location) { m_memoryLocation = location; }

    std::shared_ptr<PlyraScreen::IScreenGeometry> getScreenGeometryInterface() const { return m_screenGeometry; }
    /// Replaces the screen geometry; a screen element kept unread goes with it.
    void setScreenGeometryInterface(std::shared_ptr<PlyraScreen::IScreenGeometry> screen) {
        m_screenGeometry = std::move(screen);
        m_unreadScreenElement.clear();
    }

    std::wstring getQXRAddress() const { return m_qxrAddress; }
    void setQXRAddress(const std::wstring& address) { m_qxrAddress = address; }

    const std::wstring& getFilename() const { return m_filename; }
    void setFilename(const std::wstring& filename) { m_filename = filename; }

    /// Where a file named in the document is looked for: its file name in the document's
    /// folder when the document has an absolute path, else the file name alone. Only the file
    /// name of `path` is used, so a stored path never leads outside that folder.
    std::wstring processPath(const std::wstring& path) const;
    /// processPath for a document at `documentPath`. Both "/" and "\\" separate folders in
    /// stored paths; a document path is absolute when it starts with "/" or a drive ("C:").
    static std::wstring placePath(const std::wstring& documentPath, const std::wstring& storedPath);

    /// Empty when the attribute is not present.
    std::string getAuthorAttributeValue(const std::string& name) const;
    void setAuthorAttribute(const std::string& name, const std::string& value);
    static std::string author() { return "Author"; }
    static std::string blendModeWhenFileCreatedAttributeName() { return "BlendModeWhenFileCreated"; }

    /// The blend lock, shared with the inter-set state.
    CriticalSectionLock* getBlendLock() { return &m_blendLock; }
    const std::shared_ptr<InterSet>& getInterSet() const { return m_interSet; }
    /// InterSet::precalcFullResBlend: the blends of the effective mode, with the blend lock
    /// taken when asked (else the caller holds it).
    bool precalcFullResBlend(bool takeBlendLock);

    /// Groups the sets of the planar mode into stacks of touching canvas cells (mode -1: the
    /// stored mode). Other modes give no stacks and the layout (1, 1).
    void determineStacks(StackMap& stacks, Point<int, 2>& layout, int mode = -1) const;
    /// Every set in one stack, laid out on the bounding box of all canvas positions.
    void collectAllSetsInASingleStack(StackMap& stacks, Point<int, 2>& layout) const;
    /// Gives every set's blend its share of the blend canvas (planar mode only).
    void calculatePlanarBlendPositions();
    /// The (columns, rows) the mode would lay the sets out on.
    Point<int, 2> previewPlanarLayout(BlendMode mode) const;
    Point<int, 2> getPlanarLayout() const;

protected:
    /// Re-files the set of `oldUid` under `newUid` (the document does this when a projector
    /// gets another device).
    void replaceUIDForSet(const PlyraProjectorUID& oldUid, const PlyraProjectorUID& newUid);
    friend class ::PlyraManager;

private:
    using PositionMap = std::map<Point<int, 2>, Set*>;
    bool allStacksHaveSameLayout(const StackMap& stacks, Point<int, 2>& layout) const;
    void addAdjacentProjectorsToStack(const PositionMap& positions, const Point<int, 2>& from, std::vector<Set*>& stack,
                                      std::vector<Point<int, 2>>& visited) const;
    Point<int, 2> getAdvancedPlanarLayout() const;
    /// The overlap used for a row or column of `count` tiles: NaN gives 0 and an overlap at or
    /// beyond the one that leaves no tile size is held just below it, with a warning.
    double usableOverlap(double percent, int count, const char* direction) const;
    void readBlendElement(const xercesc::DOMNode& blend, bool& blendToMaskRequested, int& stackHeightOverride);
    /// Takes the screen only when its element reads; an element the screen reader refuses
    /// raises the reader's exception. One of a kind the factory does not know (or that names
    /// none) gives no screen, but is kept as it was read and written back in its place.
    void readScreenElement(const xercesc::DOMNode& node, const ScreenFactory& screenFactory);
    /// Keeps the element of a screen that was not read; one nested too deep fails the read.
    void keepUnreadScreenElement(const xercesc::DOMElement& element);

    CriticalSectionLock m_blendLock;
    MemoryLocation m_memoryLocation = MemoryLocation::kInvalidMemoryLocation;
    SetMap m_sets;
    std::shared_ptr<InterSet> m_interSet;
    std::atomic<int> m_blendMode{BlendModeNone};
    std::atomic<int> m_fixedBlendMode{-1};
    double m_planarHOverlap = DEFAULT_PLANAR_OVERLAP_PERCENT;
    double m_planarVOverlap = DEFAULT_PLANAR_OVERLAP_PERCENT;
    bool m_poseBlenderIgnoresOcclusions = false;
    std::wstring m_filename;
    std::wstring m_qxrAddress;
    bool m_useBlendUndershootCompensation = true;
    int m_blendUndershootCompensation = DEFAULT_BLEND_UNDERSHOOT_COMPENSATION;
    bool m_blendEdgeResampling = false;
    std::uint64_t m_blendPixelMemoryLimit = kBlendPixelMemoryLimit;
    int m_projectorCentricBlendExtrapolationLimit = 7;
    int m_userStackHeightOverride = -1;
    bool m_deprecatedBlendToMask = false;
    std::shared_ptr<PlyraScreen::IScreenGeometry> m_screenGeometry;
    // The last screen element read whose kind the factory did not know, laid out as the element
    // writer writes it (level 1); written where no screen geometry is, empty when none is kept.
    // It stays with the screen geometry through reset().
    std::wstring m_unreadScreenElement;
    std::map<std::string, std::string> m_authorAttributes;
};

}  // namespace PlyraControl
