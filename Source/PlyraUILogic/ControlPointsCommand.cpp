/*
 * Checks the graphic and its scene, remembers the scene's keystone mode, and supplies the mode
 * switches that runStep places around an edit. runStep enters through redoState and leaves through
 * restoreKeystoneState, or through restoreAfterFailure when the focus or the edit throws.
 */
#include "PlyraUILogic/ControlPointsCommand.h"
#include "PlyraControl/PlyraException.h"
#include "Common/RunCatch.h"

#include <log4cxx/logger.h>

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Plyra.PlyraUILogic.ControlPointsCommand");

}  // namespace

// Relies on the member declaration order: m_graphic comes first, so checkedGraphic has rejected a
// null graphic or scene before the later initialisers dereference them.
ControlPointsCommand::ControlPointsCommand(IProjectorGraphic* graphic, bool keystoneMode, QUndoCommand*)
    : m_graphic(checkedGraphic(graphic)), m_scene(graphic->getCanvasScene()), m_keystoneMode(keystoneMode),
      m_keystoneAtConstruction(m_scene->getKeystoneMode()) {}

ControlPointsCommand::~ControlPointsCommand() = default;

IProjectorGraphic* ControlPointsCommand::checkedGraphic(IProjectorGraphic* graphic) {
    if (!graphic)
        PLYRA_THROW(PlyraException::GeneralError, L"The projector graphic cannot be null!");
    if (!graphic->getCanvasScene())
        PLYRA_THROW(PlyraException::GeneralError, L"The canvas scene cannot be null!");
    return graphic;
}

void ControlPointsCommand::redoState() {
    m_scene->setKeystoneMode(m_keystoneMode);
}

void ControlPointsCommand::undoState() {
    m_scene->setKeystoneMode(m_keystoneMode);
}

void ControlPointsCommand::restoreKeystoneState() {
    m_scene->setKeystoneMode(m_keystoneAtConstruction);
}

// Called from runStep's catch block, which rethrows afterwards. An exception leaving this noexcept
// function would end the process, so everything is caught here.
void ControlPointsCommand::restoreAfterFailure() noexcept {
    try {
        restoreKeystoneState();
    } catch (...) {
        LOG4CXX_ERROR(logger, "The keystone mode could not be restored after a failed step: "
                                  << RunCatch::exceptionText(std::current_exception()));
    }
}
