/*
 * Keeps one diagnostics service for the process and answers folder requests through it. Any
 * request goes through instance, which creates the service if none is held; valid turns an empty
 * result into an exception, while initialize turns exceptions and an unusable service into false.
 */
#include "PlyraMain/shell/PlyraDiagnostics.h"

#include "PlyraMain/shell/PlyraConstants.h"
#include "Common/Diagnostics/HalvaneDiagnostics.h"
#include "Common/HalvaneException.h"
#include "Devices/DeviceDiagnostics.h"

namespace PlyraDiagnostics {

namespace {

std::shared_ptr<HalvaneDiagnostics>& holder() {
    static std::shared_ptr<HalvaneDiagnostics> diagnostics;  // released at process exit
    return diagnostics;
}

// The reference outlives the local pointer because holder keeps its own share and nothing here
// resets it.
HalvaneDiagnostics& valid() {
    std::shared_ptr<HalvaneDiagnostics> diagnostics = instance();
    if (!diagnostics)
        HALVANE_THROW(HalvaneException, L"Invalid diagnostics");
    return *diagnostics;
}

}  // namespace

std::shared_ptr<HalvaneDiagnostics> instance() {
    std::shared_ptr<HalvaneDiagnostics>& diagnostics = holder();
    // A failed creation is not remembered: the holder stays empty and the next call tries again.
    if (!diagnostics) {
        diagnostics = HalvaneDiagnostics::create(PlyraConstants::applicationName().toStdString(),
                                                 PlyraConstants::applicationVersion().toStdString(), 10, nullptr);
        if (diagnostics)
            Halvane::DeviceDiagnostics::setGlobalDiagnosticsInstance(diagnostics);
    }
    return diagnostics;
}

bool initialize() {
    try {
        const std::shared_ptr<HalvaneDiagnostics> diagnostics = instance();
        return diagnostics && diagnostics->isValid();
    } catch (...) {
        return false;
    }
}

std::wstring getDatedDirectory() {
    return valid().getDatedDirectory();
}

std::wstring getCrashSubDirectory() {
    return getDatedDirectory() + L"/Crash";
}

std::wstring getDataSubDirectory() {
    return valid().getDataDirectory();
}

std::wstring getLoggingSubDirectory() {
    return valid().getLoggingDirectory();
}

}  // namespace PlyraDiagnostics
