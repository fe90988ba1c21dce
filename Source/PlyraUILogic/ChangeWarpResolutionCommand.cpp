/*
 * Resamples a warp to a new grid once and afterwards moves between two stored XML texts.
 * Construction writes the first text through warpText, and the first redo resamples and writes the
 * second. Undo and later redos go through restore, which loads a text into the model. Each step
 * focuses the editor first and calls setToFwdMap last, after the model has changed.
 */
#include "PlyraUILogic/ChangeWarpResolutionCommand.h"
#include "PlyraControl/PlyraException.h"
#include "PlyraControl/warp/ForwardMapRBF.h"

#include <QCoreApplication>
#include <log4cxx/logger.h>

#include <sstream>

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Plyra.PlyraUILogic.ChangeWarpResolutionCommand");

}  // namespace

ChangeWarpResolutionCommand::ChangeWarpResolutionCommand(IWarpGraphic* warpGraphic, IForwardMapRBF* fwdMapRBF,
                                                         int resolutionX, int resolutionY, QUndoCommand* parent)
    : ChangeWarpResolutionCommand(warpGraphic, fwdMapRBF, resolutionX, resolutionY, warpText(warpGraphic, fwdMapRBF),
                                  parent) {}

// Receives the text already written, so both null checks in warpText have passed before the base
// class is constructed.
ChangeWarpResolutionCommand::ChangeWarpResolutionCommand(IWarpGraphic* warpGraphic, IForwardMapRBF* fwdMapRBF,
                                                         int resolutionX, int resolutionY, std::wstring xmlBefore,
                                                         QUndoCommand* parent)
    : FocusObjectCommand(warpGraphic, parent), m_warpGraphic(warpGraphic), m_resolutionX(resolutionX),
      m_resolutionY(resolutionY), m_xmlBefore(std::move(xmlBefore)), m_fwdMapRBF(fwdMapRBF) {
    setText(QCoreApplication::translate("QObject", "Change Warp Resolution"));
}

ChangeWarpResolutionCommand::~ChangeWarpResolutionCommand() = default;

std::wstring ChangeWarpResolutionCommand::warpText(IWarpGraphic* warpGraphic, const IForwardMapRBF* fwdMapRBF) {
    // The check of the command part comes first.
    if (!warpGraphic)
        PLYRA_THROW(PlyraException::InvalidArgument, L"object cannot be null");
    if (!fwdMapRBF)
        PLYRA_THROW(PlyraException::InvalidArgument, L"fwdMapRBF cannot be nullptr");
    std::wostringstream text;
    fwdMapRBF->toXml(text, 0, true, L"0", false);
    return text.str();
}

void ChangeWarpResolutionCommand::undo() {
    focusTarget();
    restore(m_xmlBefore);
    m_warpGraphic->setToFwdMap(true, nullptr);
}

void ChangeWarpResolutionCommand::redo() {
    focusTarget();
    // The empty text marks that no resample has completed. If resampling throws, it stays empty
    // and the next redo resamples again. The Y resolution is passed first: 8 by 6 (X by Y) calls
    // resample(nullptr, 6, 8).
    if (m_xmlAfter.empty()) {
        // The blend calculation copies the warp on its thread: the resample runs under its locks.
        m_warpGraphic->changeWarpModel([this] { m_fwdMapRBF->resample(nullptr, m_resolutionY, m_resolutionX); });
        m_xmlAfter = warpText(m_warpGraphic, m_fwdMapRBF);
    } else {
        restore(m_xmlAfter);
    }
    m_warpGraphic->setToFwdMap(true, nullptr);
}

void ChangeWarpResolutionCommand::restore(const std::wstring& xml) {
    // A refused text leaves the warp as it was; the step must not look done.
    bool restored = false;
    // The model's answer comes out through the captured reference, so the callback has to run
    // before changeWarpModel returns.
    m_warpGraphic->changeWarpModel([&] { restored = m_fwdMapRBF->setRadialBasisFunction(xml); });
    // Throwing here also skips the caller's setToFwdMap, so the editor is not rebuilt for a warp
    // that did not change.
    if (!restored) {
        LOG4CXX_ERROR(logger, "The warp model refused the warp text of a resolution change; the warp stays as it was");
        PLYRA_THROW(PlyraException::GeneralError, L"The warp could not be restored");
    }
}
