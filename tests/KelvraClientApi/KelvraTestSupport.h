#pragma once

#include "DeviceManager/Kelvra/clientapi/LogManager.h"

#include <QString>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace KelvraTest {

/// A document whose `root` holds one `element` made of one entity of 100 kB used 5000 times:
/// 115 kB of text that an entity-expanding reader turns into 500 million characters.
QString entityExpansionDocument(const QString& root, const QString& element);

/// Processes Qt events until `done` holds or `boundMs` passed; returns `done()`.
bool runUntil(const std::function<bool()>& done, int boundMs = 10000);

/// Records what the process-wide log manager writes while it lives (at every level from its
/// start on). Written from any thread; read on the test's.
class ScopedLogRecorder : public LibKelvra::ILogWriter {
public:
    struct Entry {
        std::string function;
        int level;
        std::string message;
    };

    ScopedLogRecorder();
    ~ScopedLogRecorder() override;
    void log(const char* source, const char* function, int line, unsigned int typeId, unsigned int errorCode, int level,
             const char* message) override;
    std::vector<Entry> entries() const;
    std::vector<std::string> messages() const;

private:
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;  // guarded by m_mutex
    int m_oldLevel;
};

}  // namespace KelvraTest
