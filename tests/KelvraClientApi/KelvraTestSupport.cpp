#include "KelvraTestSupport.h"

#include "CoreApplication.h"

namespace KelvraTest {

namespace {

// The transport and discovery run Qt event loops.
const bool application = PlyraTest::addCoreApplication("KelvraClientApiTests");

}  // namespace

QString entityExpansionDocument(const QString& root, const QString& element) {
    return QStringLiteral("<!DOCTYPE %1 [<!ENTITY e \"%2\">]><%1><%3>")
               .arg(root, QString(100000, QLatin1Char('x')), element) +
           QStringLiteral("&e;").repeated(5000) + QStringLiteral("</%1></%2>").arg(element, root);
}

bool runUntil(const std::function<bool()>& done, int boundMs) {
    return PlyraTest::runEventsUntil(done, boundMs);
}

ScopedLogRecorder::ScopedLogRecorder() : m_oldLevel(LibKelvra::CLogManager::instance().logLevel()) {
    LibKelvra::CLogManager::instance().setLogLevel(LibKelvra::CLogManager::Trace);
    LibKelvra::CLogManager::instance().addLogWriter(this);
}

ScopedLogRecorder::~ScopedLogRecorder() {
    LibKelvra::CLogManager::instance().removeLogWriter(this);
    LibKelvra::CLogManager::instance().setLogLevel(m_oldLevel);
}

void ScopedLogRecorder::log(const char*, const char* function, int, unsigned int, unsigned int, int level,
                            const char* message) {
    std::lock_guard<std::mutex> locker(m_mutex);
    m_entries.push_back({function ? function : "", level, message ? message : ""});
}

std::vector<ScopedLogRecorder::Entry> ScopedLogRecorder::entries() const {
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_entries;
}

std::vector<std::string> ScopedLogRecorder::messages() const {
    std::vector<std::string> out;
    for (const Entry& e : entries())
        out.push_back(e.message);
    return out;
}

}  // namespace KelvraTest
