/*
 * Turns a blend mode into fixed English text; a value without its own case gives "Not Set" rather
 * than failing.
 */
#include "PlyraControl/BlendMode.h"

std::wstring blendModeEnumToStdWString(BlendMode mode) {
    switch (mode) {
    case BlendModeNone: return L"No Blend";
    case BlendModeSpherical: return L"Fields of View";
    case BlendModePlanar: return L"Wallpaper (Simple)";
    case BlendModeAdvancedPlanar: return L"Wallpaper (Advanced)";
    case BlendModeManual: return L"Manual";
    default: return L"Not Set";
    }
}
