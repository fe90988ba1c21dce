#include "Qt/HVLQtGui/Resources.h"

#include <QtGlobal>

void initHVLQtGuiResources() {
    // The collection's registration function is compiled into this library (HVLQtGui.qrc).
    Q_INIT_RESOURCE(HVLQtGui);
    // The projector search's model list (search/ProjectorSearch.qrc).
    Q_INIT_RESOURCE(ProjectorSearch);
}
