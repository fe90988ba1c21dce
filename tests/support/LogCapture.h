#pragma once

#include <log4cxx/appenderskeleton.h>
#include <log4cxx/logger.h>
#include <mutex>
#include <string>
#include <vector>

namespace PlyraTest {

class CapturingAppender;

/// Collects what one logger (and its children) logs while the capture lives. The logger logs
/// everything meanwhile; its own level is given back when the capture ends, so later code does
/// not run with tracing on (which makes some classes write diagnostic files).
class LogCapture {
public:
    struct Entry {
        std::string logger;
        std::string level;
        std::string message;
    };

    explicit LogCapture(const std::string& loggerName);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Entry> entries() const;
    std::vector<std::string> messages() const;
    /// Whether any message contains `text`.
    bool contains(const std::string& text) const;
    void clear();

private:
    log4cxx::LoggerPtr m_logger;
    log4cxx::LevelPtr m_previousLevel;  // the logger's own level (null: inherited)
    std::shared_ptr<CapturingAppender> m_appender;
};

}  // namespace PlyraTest
