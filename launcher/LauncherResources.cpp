#include "LauncherResources.h"

#include <QtGlobal>

// The registration function of Launcher.qrc is a global one: Q_INIT_RESOURCE cannot name it
// from inside a namespace, an anonymous one included.
static void registerLauncherCollection() {
    Q_INIT_RESOURCE(Launcher);
}

namespace PlyraLauncher {

void initLauncherResources() {
    static const bool registered = (registerLauncherCollection(), true);
    (void)registered;
}

}  // namespace PlyraLauncher
