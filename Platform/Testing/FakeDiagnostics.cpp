/*
 * Answers diagnostics folder queries from a private temporary tree that is made on construction
 * and removed on destruction. The folder queries first check the invalid flag and then build their
 * path from the session folder. The current trace name and the trace counter are shared between
 * threads under one mutex.
 */
#include "Testing/FakeDiagnostics.h"

#include "Common/HalvaneException.h"
#include "Common/Utf.h"

#include <cstdlib>
#include <string>

namespace fs = std::filesystem;

namespace PlatformTesting {

namespace {
const std::string kDefaultTrace = "_default";
}

FakeDiagnostics::FakeDiagnostics() {
    // mkdtemp overwrites the X characters in place, so the pattern has to be a writable string;
    // afterwards it holds the real folder name.
    std::string pattern = (fs::temp_directory_path() / "plyra-diagnostics-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        HALVANE_THROW(HalvaneException, L"Cannot make a temporary diagnostics folder");
    m_root = pattern;
    m_session = m_root / "Diagnostics" / "2024-05-01_13-45-12";
    fs::create_directories(m_session / "logs");
    fs::create_directories(m_session / "Traces" / kDefaultTrace / "Data");
    m_currentTrace = kDefaultTrace;
}

FakeDiagnostics::~FakeDiagnostics() {
    // With an error code, a failed removal is ignored instead of throwing out of the destructor.
    std::error_code error;
    fs::remove_all(m_root, error);
}

void FakeDiagnostics::checkValid() const {
    if (m_invalid)
        HALVANE_THROW(HalvaneException, L"Invalid diagnostics");
}

std::wstring FakeDiagnostics::getDiagnosticsDirectory() const {
    checkValid();
    return Common::utf8ToWide((m_root / "Diagnostics").string());
}

std::wstring FakeDiagnostics::getDatedDirectory() const {
    checkValid();
    return Common::utf8ToWide(m_session.string());
}

std::wstring FakeDiagnostics::getTraceDataDirectory(const std::string& trace) const {
    checkValid();
    return Common::utf8ToWide((m_session / "Traces" / trace / "Data").string());
}

std::wstring FakeDiagnostics::getDataDirectory() const {
    checkValid();
    return Common::utf8ToWide(dataFolder().string());
}

// Answers even while the diagnostics are invalid, as the name is a constant.
std::string FakeDiagnostics::getDefaultTraceName() const {
    return kDefaultTrace;
}

std::string FakeDiagnostics::getCurrentTraceName() const {
    checkValid();
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_currentTrace;
}

// Only switches the name and makes no folder; createTrace() is what makes one.
void FakeDiagnostics::setCurrentTrace(const std::string& trace) {
    checkValid();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_currentTrace = trace;
}

std::string FakeDiagnostics::createTrace(const std::string& prefix) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // One counter serves all prefixes: "a" and then "b" give "a_1" and "b_2". The new trace does
    // not become the current one.
    const std::string name = prefix + "_" + std::to_string(++m_traceCount);
    fs::create_directories(m_session / "Traces" / name / "Data");
    return name;
}

// Skips the validity check, so a test can still reach the files while getDataDirectory() throws.
// It takes m_mutex itself, so a caller must not hold it.
fs::path FakeDiagnostics::dataFolder() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_session / "Traces" / m_currentTrace / "Data";
}

}  // namespace PlatformTesting
