#include "Common/HalvaneException.h"

#include "Common/Utf.h"

#include <utility>

HalvaneExceptionBase::HalvaneExceptionBase(std::string file, int line, std::wstring message)
    : message(std::move(message)), file(std::move(file)), line(line) {}

HalvaneExceptionBase::HalvaneExceptionBase(std::wstring message) : message(std::move(message)) {}

HalvaneExceptionBase::~HalvaneExceptionBase() = default;

std::wstring HalvaneExceptionBase::fullMessage() const {
    std::wstring text = message;
    if (line != -1) {
        text += L" @ ";
        // Each byte of the path becomes one wide character, as the path came from the compiler.
        for (unsigned char c : file)
            text += static_cast<wchar_t>(c);
        text += L":";
        text += std::to_wstring(line);
    }
    return text;
}

std::string HalvaneExceptionBase::fullMessageUtf8() const {
    return Common::wStringToMultiByte(fullMessage(), Common::CodePageUtf8);
}

#define HALVANE_DEFINE_KIND(Kind, Base)                                                                                \
    Kind::Kind(std::string file, int line, std::wstring message) : Base(std::move(file), line, std::move(message)) {}  \
    Kind::Kind(std::wstring message) : Base(std::move(message)) {}                                                     \
    Kind::~Kind() = default;

HALVANE_DEFINE_KIND(HalvaneException, HalvaneExceptionBase)
HALVANE_DEFINE_KIND(HalvaneExceptionRuntime, HalvaneExceptionBase)
HALVANE_DEFINE_KIND(HalvaneParseException, HalvaneException)
HALVANE_DEFINE_KIND(HalvaneTimedOutException, HalvaneException)
HALVANE_DEFINE_KIND(HalvaneIndexOutOfBoundsException, HalvaneException)
HALVANE_DEFINE_KIND(HalvaneCantConnectException, HalvaneException)

#undef HALVANE_DEFINE_KIND
