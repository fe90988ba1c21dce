// The layer clipboard of the application model: one layer of a set written to the clipboard as
// its stand-alone XML element, and the appliers that put such text back onto a set.

#include "PlyraMain/shell/PlyraModel.h"

#include "PlyraMain/canvas/BlendLockScope.h"
#include "PlyraMain/dialogs/ProjectorApplicationDialog.h"
#include "PlyraMain/shell/PastedLayerContext.h"
#include "PlyraMain/shell/PlyraConstants.h"
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/blend/BrightnessUniformity.h"
#include "PlyraControl/blend/Mask.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/warp/ForwardMapRBF.h"
#include "Common/HalvaneException.h"
#include "Common/Utf.h"

#include <QClipboard>
#include <QGuiApplication>
#include <log4cxx/logger.h>

#include <sstream>

namespace {

// Writes one layer of a set out as XML text and puts such text back, with one applier per kind of
// layer. The blend, mask and brightness appliers first look for their element's tag: text without
// it resets the layer, emits the change signal and answers false. Text that has it goes to the
// layer's own reader through readSucceeded, so a throw and a plain refusal both end in the same
// warning box. A successful read emits the change signal first and the status message after it.
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Plyra.PlyraModel");

bool contains(const std::wstring& text, const std::wstring& part) {
    return text.find(part) != std::wstring::npos;
}

/// Runs a reader of pasted text; a throw counts as a failed read and is logged.
template <class Read>
bool readSucceeded(const char* what, Read read) {
    try {
        return read();
    } catch (const std::exception& e) {
        LOG4CXX_WARN(logger, what << ": " << e.what());
    } catch (...) {
        LOG4CXX_WARN(logger, what << ": unknown failure");
    }
    // Reached only after a caught throw. A reader that returns false by itself gives the caller
    // the same answer but leaves no line in the log.
    return false;
}

std::wstring clipboardVersionText() {
    return Common::utf8ToWide(PlyraManager::getFileFormatVersion().toString());
}

// Finds the mode by searching the whole text for words, so the order of the tests decides when
// several occur: text holding both EdgeBlend and Spherical counts as manual, and text holding both
// Spherical and Planar as spherical. The search is case-sensitive, and text with none of the words
// gives BlendModeNone.
BlendMode blendModeOfBlendXML(const std::wstring& text) {
    if (contains(text, L"EdgeBlend") || contains(text, Blend::blankManualBlendTag()))
        return BlendModeManual;
    if (contains(text, L"Spherical"))
        return BlendModeSpherical;
    if (contains(text, L"Planar"))
        return BlendModeAdvancedPlanar;
    return BlendModeNone;
}

/// The mask applier of one target mask; the pasted element of `sourceTag` becomes its outline.
bool applyMaskXML(PlyraModel& model, PlyraControl::Set& set, ProjectorLayer target, const std::wstring& text,
                  const std::wstring& sourceTag) {
    // What differs between the four masks, so that the reset, read and report steps below are
    // written once. The signal is held as a pointer to member and emitted through the model passed
    // in.
    struct Target {
        Mask* mask;
        void (PlyraModel::*changed)();
        const char* applied;
        const char* failed;
    };
    Target t{};
    switch (target) {
    case ProjectorLayer::Mask:
        t = {set.getMask(), &PlyraModel::maskChanged, "Mask applied", "Could not apply mask"};
        break;
    case ProjectorLayer::BlendMask:
        t = {set.getBlendMask(), &PlyraModel::blendMaskChanged, "Blend Mask applied", "Could not apply blend mask"};
        break;
    case ProjectorLayer::MapperMask:
        t = {set.getMapperMask(), &PlyraModel::mapperMaskChanged, "Mapper Mask applied", "Could not apply mapper mask"};
        break;
    // Stands for the screen mask. The callers here pass only the four mask layers, so no other
    // value reaches it.
    default:
        t = {set.getScreenMask(), &PlyraModel::screenMaskChanged, "Screen Mask applied", "Could not apply screen mask"};
        break;
    }
    // The leading bracket keeps a mere mention of the name elsewhere in the text from counting as
    // the element. No closing bracket is asked for, because attributes may follow the name.
    if (!contains(text, L"<" + sourceTag)) {
        t.mask->reset();
        // The plain mask keeps whatever inversion its reset leaves; the other three are explicitly
        // set to not inverted.
        if (target != ProjectorLayer::Mask)
            t.mask->setInverted(false);
        // The signal is needed although the answer is false: nothing was applied, but the mask has
        // just been emptied and listeners must follow.
        Q_EMIT(model.*t.changed)();
        return false;
    }
    // The reader gets the source tag rather than the target's own, which is what lets an element
    // of another mask kind be read. When it fails, no change signal goes out.
    if (!readSucceeded("Reading a mask", [&] { return t.mask->setMask(text, sourceTag); })) {
        model.notifyUser(HVLWarningMessage, PlyraConstants::applicationName(), t.failed);
        return false;
    }
    Q_EMIT(model.*t.changed)();
    Q_EMIT model.statusMessage(t.applied);
    return true;
}

}  // namespace

void PlyraModel::setClipboardTextFromLayer(PlyraControl::Set& set, ProjectorLayer layer, const QString& name) {
    const std::wstring version = clipboardVersionText();
    std::wostringstream out;
    switch (layer) {
    case ProjectorLayer::Warp:
        // Null for a warp that is not a control-point warp; the stream then stays empty and the
        // copy is reported as failed below.
        if (const ForwardMapRBF* warp = set.getForwardMapRBF())
            warp->toXml(out, 0, false, version, true);
        break;
    case ProjectorLayer::Blend: set.getBlend()->toXml(out, 0, true, version, true); break;
    case ProjectorLayer::Mask: set.getMask()->toXml(out, 0, version, true); break;
    case ProjectorLayer::BlendMask: set.getBlendMask()->toXml(out, 0, version, true); break;
    case ProjectorLayer::MapperMask: set.getMapperMask()->toXml(out, 0, version, true); break;
    case ProjectorLayer::ScreenMask: set.getScreenMask()->toXml(out, 0, version, true); break;
    case ProjectorLayer::BrightnessUniformity: set.getBrightnessUniformity()->toXml(out, 0, version, true); break;
    default: break;
    }
    const std::wstring text = out.str();
    // Empty output is the one sign of failure, shared by a missing warp and a layer without a case
    // above. Returning here leaves the clipboard's earlier content in place.
    if (text.empty()) {
        Q_EMIT statusMessage(name + " copy failed");
        return;
    }
    setClipboardText(text);
    Q_EMIT statusMessage(name + " copied successfully");
}

void PlyraModel::setClipboardText(const std::wstring& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdWString(text), QClipboard::Clipboard);
}

std::wstring PlyraModel::getClipboardText() const {
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard).toStdWString();
}

bool PlyraModel::applyWarpFromWarpXML(PlyraControl::Set& set, const std::wstring& text) {
    ForwardMapRBF* warp = set.getForwardMapRBF();
    // The null test comes first, so a set without a control-point warp gets the same warning as
    // unreadable text.
    if (warp && readSucceeded("Reading a warp", [&] { return warp->setRadialBasisFunction(text); })) {
        Q_EMIT warpChanged();
        Q_EMIT statusMessage("Warp applied");
        return true;
    }
    notifyUser(HVLWarningMessage, PlyraConstants::applicationName(), "Could not apply warp");
    return false;
}

bool PlyraModel::applyBlendFromBlendXML(PlyraControl::Set& set, const std::wstring& text) {
    ::Blend& blend = *set.getBlend();
    if (!contains(text, ::Blend::blendInfoTag())) {
        {
            // The blend calculation and the renderers walk the edge blends under the blend lock.
            const BlendLockScope lock(&blend);
            // The inner block ends the lock before blendChanged is emitted, since directly
            // connected slots run inside the emit and would otherwise run with the lock held.
            blend.reset();
        }
        Q_EMIT blendChanged();
        return false;
    }
    const BlendMode pasted = blendModeOfBlendXML(text);
    PlyraControl::Configuration& configuration = *document->getConfiguration();
    const BlendMode current = configuration.getBlendMode();
    // For example, spherical text pasted into a planar document opens the dialog, while text in
    // the document's own mode goes straight to the reader.
    if (pasted != current) {
        ProjectorApplicationDialog dialog(pasted, current);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // Accepting without the switch keeps the document's mode, yet the text is still read below
        // in its own mode.
        if (dialog.getSwitchMode())
            configuration.setBlendMode(pasted);
    }
    // A failed read answers false, so that a paste keeps the undo history and a download stops.
    if (!readSucceeded("Reading a blend", [&] {
            // Taken inside the reader, so that it is released, also when the reader throws, before
            // the warning box or the signals.
            const BlendLockScope lock(&blend);
            return blend.setBlend(text, pasted);
        })) {
        notifyUser(HVLWarningMessage, PlyraConstants::applicationName(), "Could not apply blend to projector");
        return false;
    }
    // The bit is added to those already noted, and only after a successful read; a reset or a
    // rejected dialog notes nothing.
    m_downloadedLayers |= layerBits(ProjectorLayer::Blend);
    Q_EMIT blendChanged();
    Q_EMIT statusMessage("Blend applied");
    return true;
}

bool PlyraModel::applyMaskFromBlendXML(PlyraControl::Set& set, const std::wstring& text, const std::wstring& tag) {
    // The shared applier does the work; this member and its three siblings add only the note of
    // the layer taken, which a reset does not earn.
    const bool applied = applyMaskXML(*this, set, ProjectorLayer::Mask, text, tag);
    if (applied)
        m_downloadedLayers |= layerBits(ProjectorLayer::Mask);
    return applied;
}

bool PlyraModel::applyBlendMaskFromBlendXML(PlyraControl::Set& set, const std::wstring& text, const std::wstring& tag) {
    const bool applied = applyMaskXML(*this, set, ProjectorLayer::BlendMask, text, tag);
    if (applied)
        m_downloadedLayers |= layerBits(ProjectorLayer::BlendMask);
    return applied;
}

bool PlyraModel::applyMapperMaskFromBlendXML(PlyraControl::Set& set, const std::wstring& text,
                                             const std::wstring& tag) {
    const bool applied = applyMaskXML(*this, set, ProjectorLayer::MapperMask, text, tag);
    if (applied)
        m_downloadedLayers |= layerBits(ProjectorLayer::MapperMask);
    return applied;
}

bool PlyraModel::applyScreenMaskFromBlendXML(PlyraControl::Set& set, const std::wstring& text,
                                             const std::wstring& tag) {
    const bool applied = applyMaskXML(*this, set, ProjectorLayer::ScreenMask, text, tag);
    if (applied)
        m_downloadedLayers |= layerBits(ProjectorLayer::ScreenMask);
    return applied;
}

bool PlyraModel::blendXMLHasBrightnessUniformityData(const std::wstring& text) {
    return contains(text, BrightnessUniformity::brightnessTag());
}

bool PlyraModel::applyBrightnessUniformityFromBlendXML(PlyraControl::Set& set, const std::wstring& text) {
    BrightnessUniformity& data = *set.getBrightnessUniformity();
    // The same test callers can make beforehand, so both agree on whether the text carries the
    // data or leads to a reset.
    if (!blendXMLHasBrightnessUniformityData(text)) {
        data.reset();
        Q_EMIT BUChanged();
        return false;
    }
    if (!readSucceeded("Reading brightness uniformity", [&] { return data.setBrightnessUniformity(text); })) {
        notifyUser(HVLWarningMessage, PlyraConstants::applicationName(), "Could not apply BU");
        return false;
    }
    m_downloadedLayers |= layerBits(ProjectorLayer::BrightnessUniformity);
    Q_EMIT BUChanged();
    Q_EMIT statusMessage("BU applied");
    return true;
}

bool PlyraModel::applyPastedLayer(PlyraControl::Set& set, ProjectorLayer enabledLayer,
                                  const PastedLayerContext& pasted) {
    const std::wstring& text = pasted.layerXml();
    switch (enabledLayer) {
    case ProjectorLayer::Warp: return applyWarpFromWarpXML(set, text);
    case ProjectorLayer::Blend: return applyBlendFromBlendXML(set, text);
    case ProjectorLayer::Mask:
    case ProjectorLayer::BlendMask:
    case ProjectorLayer::MapperMask:
    // Calls the shared applier directly, so a pasted mask is not noted in m_downloadedLayers. With
    // the screen mask enabled and a blend mask pasted, the blend mask's tag selects the element
    // and the screen mask receives its outline.
    case ProjectorLayer::ScreenMask: return applyMaskXML(*this, set, enabledLayer, text, pasted.maskTagName());
    case ProjectorLayer::BrightnessUniformity: return applyBrightnessUniformityFromBlendXML(set, text);
    default: return true;
    }
}
