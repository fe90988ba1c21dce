#pragma once

#include "System/Export.h"
#include <string>

// The folders the program keeps its files in, as the user's desktop session defines them.
namespace Halvane::KnownFolders {

/// The folder shared application data goes into: $HALVANE_DATA_DIR when set and not empty,
/// else the desktop's generic data folder ($XDG_DATA_HOME, else ~/.local/share). Callers append
/// their own "Halvane" folder. Empty when neither the variable nor a home folder is known.
PLATFORMSYSTEM_EXPORT std::wstring commonAppData();
/// The per-user application data folder; on this system the same folder as commonAppData.
PLATFORMSYSTEM_EXPORT std::wstring localAppData();
/// commonAppData() joined with "Halvane"; empty when commonAppData() is.
PLATFORMSYSTEM_EXPORT std::wstring halvaneDataFolder();
/// The user's home folder: $HOME, else the password database's entry; empty when unknown.
PLATFORMSYSTEM_EXPORT std::wstring home();
/// The user's desktop folder (XDG_DESKTOP_DIR of the user-dirs file, else ~/Desktop) when it
/// exists, else the home folder.
PLATFORMSYSTEM_EXPORT std::wstring desktop();

}  // namespace Halvane::KnownFolders
