#pragma once

#include "Testing/Export.h"
#include "Devices/IDiagnostics.h"
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>

namespace PlatformTesting {

/// An IDiagnostics over a new temporary folder, laid out as the program's service lays it out:
/// <root>/Diagnostics/<session>/Traces/<trace>/Data. The folder and everything in it are removed
/// when the object is destroyed. setInvalid(true) makes every folder query throw
/// HalvaneException "Invalid diagnostics", as a service that was never set up does.
/// Answers from any thread.
class PLATFORMTESTING_EXPORT FakeDiagnostics : public Halvane::IDiagnostics {
public:
    FakeDiagnostics();
    ~FakeDiagnostics() override;
    FakeDiagnostics(const FakeDiagnostics&) = delete;
    FakeDiagnostics& operator=(const FakeDiagnostics&) = delete;

    std::wstring getDiagnosticsDirectory() const override;
    std::wstring getDatedDirectory() const override;
    std::wstring getTraceDataDirectory(const std::string& trace) const override;
    std::wstring getDataDirectory() const override;
    std::string getDefaultTraceName() const override;
    std::string getCurrentTraceName() const override;
    void setCurrentTrace(const std::string& trace) override;
    /// Makes "<prefix>_<n>" (n counting from 1) with its Data folder.
    std::string createTrace(const std::string& prefix) override;

    void setInvalid(bool invalid) { m_invalid = invalid; }
    /// The temporary folder that holds everything.
    const std::filesystem::path& root() const { return m_root; }
    /// The current data folder as a path.
    std::filesystem::path dataFolder() const;

private:
    void checkValid() const;

    std::filesystem::path m_root;
    std::filesystem::path m_session;
    std::atomic<bool> m_invalid{false};
    mutable std::mutex m_mutex;  // guards m_currentTrace and m_traceCount
    std::string m_currentTrace;
    int m_traceCount = 0;
};

}  // namespace PlatformTesting
