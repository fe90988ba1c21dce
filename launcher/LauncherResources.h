#pragma once

namespace PlyraLauncher {

/// Registers the launcher's own resources with the resource system: the licence text
/// ":/about/EULA" that the about box shows, and the pictures ":/Plyra/Resources/splashscreen.png"
/// (510 x 300) and ":/Plyra/Resources/plyra_project.ico" (the document icon, 16 to 256 pixels),
/// which nothing opens by path. The collection lives in the launcher's static library, whose
/// object files a program takes in only when it calls into them: `main` calls this at start-up.
/// Calling it again changes nothing. UI thread only.
void initLauncherResources();

}  // namespace PlyraLauncher
