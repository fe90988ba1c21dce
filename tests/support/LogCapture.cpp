/*
 * Hooks an in-memory appender onto a named logger while a capture object lives. Logging calls push
 * entries under the appender's mutex; the readers copy the whole list under that mutex and then
 * search or convert the copy, so they see a snapshot and hold no lock while they work on it.
 */
#include "LogCapture.h"

#include <log4cxx/level.h>
#include <log4cxx/spi/loggingevent.h>

using namespace log4cxx;

namespace PlyraTest {

class CapturingAppender : public AppenderSkeleton {
public:
    DECLARE_LOG4CXX_OBJECT(CapturingAppender)
    BEGIN_LOG4CXX_CAST_MAP()
    LOG4CXX_CAST_ENTRY(CapturingAppender)
    LOG4CXX_CAST_ENTRY_CHAIN(AppenderSkeleton)
    END_LOG4CXX_CAST_MAP()

    void append(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool&) override {
        std::lock_guard<std::mutex> lock(mutex);
        entries.push_back({event->getLoggerName(), event->getLevel()->toString(), event->getRenderedMessage()});
    }
    void close() override {}
    bool requiresLayout() const override { return false; }

    mutable std::mutex mutex;
    std::vector<LogCapture::Entry> entries;
};

IMPLEMENT_LOG4CXX_OBJECT(CapturingAppender)

LogCapture::LogCapture(const std::string& loggerName)
    : m_logger(::log4cxx::Logger::getLogger(loggerName)), m_previousLevel(m_logger->getLevel()),
      m_appender(std::make_shared<CapturingAppender>()) {
    m_logger->addAppender(m_appender);
    // The effective level also counts inherited ones: a logger that already lets trace through
    // keeps its own setting, while one at DEBUG (10000) lies above TRACE (5000) and is lowered.
    if (m_logger->getEffectiveLevel()->toInt() > ::log4cxx::Level::getTrace()->toInt())
        m_logger->setLevel(::log4cxx::Level::getTrace());
}

LogCapture::~LogCapture() {
    m_logger->removeAppender(m_appender);
    // A null level saved by the constructor makes the logger inherit from its parent again.
    m_logger->setLevel(m_previousLevel);
}

std::vector<LogCapture::Entry> LogCapture::entries() const {
    std::lock_guard<std::mutex> lock(m_appender->mutex);
    return m_appender->entries;
}

std::vector<std::string> LogCapture::messages() const {
    std::vector<std::string> out;
    for (const auto& e : entries())
        out.push_back(e.message);
    return out;
}

bool LogCapture::contains(const std::string& text) const {
    for (const auto& e : entries())
        if (e.message.find(text) != std::string::npos)
            return true;
    return false;
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(m_appender->mutex);
    m_appender->entries.clear();
}

}  // namespace PlyraTest
