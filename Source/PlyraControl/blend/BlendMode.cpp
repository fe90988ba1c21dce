/*
 * Turns blend modes into display text, and into document names and back. Both directions of the
 * document names are filled from one list, so a mode added there can be written and read alike;
 * the display text is a separate switch.
 */
#include "PlyraControl/blend/BlendMode.h"

#include <map>
#include <utility>

// BlendModeBasicCentric and BlendModeCustomPlanar have no case and take the default, so they show
// "Not Set" although they do have document names.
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

namespace {

struct BlendModeNames {
    std::map<BlendMode, std::string> byMode;
    std::map<std::string, BlendMode> byLowerName;
};

// Built once, on first use; a function-local static is safe when two threads get here at once.
const BlendModeNames& names() {
    static const BlendModeNames table = [] {
        // Names here must be in lower case: the reading side lowers its argument before the
        // search, so a key with a capital letter could not be found.
        const std::pair<BlendMode, const char*> entries[] = {
            {BlendModeNone, "none"},
            {BlendModeSpherical, "spherical"},
            {BlendModePlanar, "planar"},
            {BlendModeAdvancedPlanar, "advancedplanar"},
            {BlendModeManual, "manualblend"},
            {BlendModeBasicCentric, "basiccentricblend"},
            {BlendModeCustomPlanar, "customplanarblend"},
        };
        BlendModeNames t;
        for (const auto& [mode, name] : entries) {
            t.byMode.emplace(mode, name);
            t.byLowerName.emplace(name, mode);
        }
        return t;
    }();
    return table;
}

// Changes A to Z whatever the locale is; other bytes, such as those of UTF-8 letters, pass
// through.
std::string asciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

bool MarshalEnumToStringMap<BlendMode>::lookup(BlendMode mode, std::string& name) {
    const auto it = names().byMode.find(mode);
    if (it == names().byMode.end())
        return false;
    name = it->second;
    return true;
}

bool MarshalEnumFromStringMapInsensitive<BlendMode>::lookup(const std::string& name, BlendMode& mode) {
    const auto it = names().byLowerName.find(asciiLower(name));
    if (it == names().byLowerName.end())
        return false;
    mode = it->second;
    return true;
}
