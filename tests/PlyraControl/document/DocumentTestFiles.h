#pragma once

#include "PlyraControl/PlyraException.h"
#include "Common/Utf.h"
#include "DocumentTestSupport.h"

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>

namespace PlyraControlTest {

/// A path as the document's calls take it.
inline std::wstring wide(const std::filesystem::path& path) {
    return Common::utf8ToWide(path.string());
}

/// The time the document tests save at.
inline std::tm fixedTime() {
    return localTime(2025, 1, 15, 12, 0, 0);
}

/// The names in a folder.
inline std::set<std::string> entriesOf(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

/// The exception kind a call raises; -1 when none.
template <class Call>
int kindOf(Call call) {
    try {
        call();
    } catch (const PlyraException& e) {
        return e.getExceptionType();
    }
    return -1;
}

/// A document of one projector whose device description nests `levels` elements.
inline std::string deepDeviceDocument(int levels) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PlyraConfiguration version=\"2.10\">"
        "<Projector Width=\"1920\" Height=\"1200\" PortraitMode=\"0\"><device type=\"FakeQ6M\" name=\"n\" "
        "UID=\"FakeQ6M-deep\" version=\"1.0\">";
    text.reserve(text.size() + 7 * static_cast<std::size_t>(levels) + 100);
    for (int i = 0; i < levels; ++i)
        text += "<a>";
    for (int i = 0; i < levels; ++i)
        text += "</a>";
    return text + "</device></Projector></PlyraConfiguration>";
}

}  // namespace PlyraControlTest
