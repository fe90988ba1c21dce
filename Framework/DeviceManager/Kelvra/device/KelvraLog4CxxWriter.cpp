#include "DeviceManager/Kelvra/device/KelvraLog4CxxWriter.h"

#include "Common/HalvaneException.h"

namespace Halvane::KelvraDevice {

namespace {

log4cxx::LoggerPtr communicationLogger = log4cxx::Logger::getLogger("DeviceManager.KelvraDevice.Communication");

const char* typeName(unsigned int typeId) {
    switch (typeId) {
    case 0: return "Engineering";
    case 10: return "Operational";
    case 20: return "Maintenance";
    case 30: return "Security";
    case 40: return "Event";
    default: return "Undefined";
    }
}

// The process's writer and its place on the manager's list. The manager is made first, so that
// it is still there when the writer leaves it at unload (the manager itself is never destroyed).
struct ProcessWriter {
    ProcessWriter()
        : manager(LibKelvra::CLogManager::instance()), writer(communicationLogger), registration(manager, writer) {}
    LibKelvra::CLogManager& manager;
    KelvraLog4CxxWriter writer;
    LogWriterRegistration registration;
};

}  // namespace

KelvraLog4CxxWriter::KelvraLog4CxxWriter(log4cxx::LoggerPtr logger) : m_logger(std::move(logger)) {
    if (!m_logger)
        throw HalvaneExceptionRuntime("KelvraLog4CxxWriter", 15, L"logger cannot be nullptr");
}

KelvraLog4CxxWriter::~KelvraLog4CxxWriter() = default;

std::string KelvraLog4CxxWriter::typeText(unsigned int typeId) {
    return std::string(typeName(typeId)) + "(" + std::to_string(typeId) + ")";
}

void KelvraLog4CxxWriter::log(const char* source, const char* file, int line, unsigned int typeId,
                              unsigned int errorCode, int level, const char* message) {
    const auto text = [&] {
        return std::string(file ? file : "") + "@" + std::to_string(line) +
               "{source: " + (source && *source ? source : "Not set") + " | typeID: " + typeText(typeId) +
               " | errorCode: " + std::to_string(errorCode) + "} - " + (message ? message : "");
    };
    switch (level) {
    case LibKelvra::CLogManager::Trace: LOG4CXX_TRACE(m_logger, text()); break;
    case LibKelvra::CLogManager::Debug: LOG4CXX_DEBUG(m_logger, text()); break;
    case LibKelvra::CLogManager::Info:
    case LibKelvra::CLogManager::Notice: LOG4CXX_INFO(m_logger, text()); break;
    case LibKelvra::CLogManager::Warning: LOG4CXX_WARN(m_logger, text()); break;
    case LibKelvra::CLogManager::Error: LOG4CXX_ERROR(m_logger, text()); break;
    default: break;
    }
}

int clientLibraryLevelFor(const log4cxx::LoggerPtr& logger) {
    if (logger->isTraceEnabled())
        return LibKelvra::CLogManager::Trace;
    if (logger->isDebugEnabled())
        return LibKelvra::CLogManager::Debug;
    if (logger->isInfoEnabled())
        return LibKelvra::CLogManager::Info;
    if (logger->isWarnEnabled())
        return LibKelvra::CLogManager::Warning;
    if (logger->isErrorEnabled())
        return LibKelvra::CLogManager::Error;
    return LibKelvra::CLogManager::Info;
}

void setUpClientLibraryLogging() {
    static ProcessWriter process;
    process.manager.addLogWriter(&process.writer);
    process.manager.setLogLevel(clientLibraryLevelFor(communicationLogger));
}

LogWriterRegistration::LogWriterRegistration(LibKelvra::CLogManager& manager, LibKelvra::ILogWriter& writer)
    : m_manager(manager), m_writer(writer) {
    m_manager.addLogWriter(&m_writer);
}

LogWriterRegistration::~LogWriterRegistration() {
    m_manager.removeLogWriter(&m_writer);
}

}  // namespace Halvane::KelvraDevice
