#include "Common/Diagnostics/HalvaneDiagnostics.h"

#include "Common/Diagnostics/FileSystem.h"
#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include "System/FileTimes.h"
#include "System/KnownFolders.h"
#include <log4cxx/basicconfigurator.h>
#include <log4cxx/file.h>
#include <log4cxx/propertyconfigurator.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path pathOf(const std::wstring& path) {
    return fs::u8path(Common::wideToUtf8(path));
}

std::wstring join(const std::wstring& folder, const std::wstring& name) {
    if (folder.empty())
        return name;
    return folder.back() == L'/' ? folder + name : folder + L"/" + name;
}

std::tm localTime(std::time_t time) {
    std::tm parts{};
    localtime_r(&time, &parts);
    return parts;
}

const char* const kRule = "##############################################################";

}  // namespace

HalvaneDiagnostics::HalvaneDiagnostics(const std::string& applicationName, const std::string& applicationVersion,
                                       IFileSystem* fileSystem)
    : m_creationTime(std::time(nullptr)),
      m_logFolderVariable(logFolderVariableName(Common::utf8ToWide(applicationName))),
      m_applicationName(Common::utf8ToWide(applicationName)),
      m_applicationVersion(Common::utf8ToWide(applicationVersion)),
      m_fileSystem(fileSystem ? fileSystem : &FileSystem::instance()) {}

HalvaneDiagnostics::~HalvaneDiagnostics() = default;

std::unique_ptr<HalvaneDiagnostics> HalvaneDiagnostics::create(const std::string& applicationName,
                                                               const std::string& applicationVersion,
                                                               int sessionsToKeep, IFileSystem* fileSystem) {
    std::unique_ptr<HalvaneDiagnostics> diagnostics(
        new HalvaneDiagnostics(applicationName, applicationVersion, fileSystem));
    try {
        diagnostics->initializeLogging();
        if (diagnostics->m_folders.root.empty())
            HALVANE_THROW(HalvaneException, L"Need to call initializeLogging() first");
        IFileSystem& files = *diagnostics->m_fileSystem;
        files.createDirectory(diagnostics->m_folders.diagnosticsFolder);
        files.createDirectory(diagnostics->m_folders.sessionFolder);
        files.createDirectory(diagnostics->m_folders.logFolder);
        files.createDirectory(diagnostics->m_folders.tracesFolder);
        diagnostics->m_folders.defaultTraceName = diagnostics->createTrace("_default");
        diagnostics->setCurrentTrace(diagnostics->m_folders.defaultTraceName);
        diagnostics->keepNewestSessions(sessionsToKeep);
    } catch (...) {
    }
    if (!diagnostics->isValid())
        return nullptr;
    return diagnostics;
}

std::wstring HalvaneDiagnostics::logFolderVariableName(const std::wstring& applicationName) {
    std::wstring name;
    for (wchar_t c : applicationName) {
        if (c == L' ')
            continue;
        name += (c >= 0 && c < 128) ? static_cast<wchar_t>(std::toupper(static_cast<int>(c))) : c;
    }
    return name + L"_LOG_DIR";
}

std::wstring HalvaneDiagnostics::sessionName(std::time_t time) {
    const std::tm t = localTime(time);
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u_%02u-%02u-%02u", unsigned(t.tm_year + 1900),
                  unsigned(t.tm_mon + 1), unsigned(t.tm_mday), unsigned(t.tm_hour), unsigned(t.tm_min),
                  unsigned(t.tm_sec));
    return Common::utf8ToWide(text);
}

std::string HalvaneDiagnostics::loggingPropertiesText(const std::string& applicationName) {
    const std::string level = "INFO";
    std::string compact;
    for (char c : applicationName)
        if (c != ' ')
            compact += c;
    const std::string variable = Common::wideToUtf8(logFolderVariableName(Common::utf8ToWide(applicationName)));

    std::string text;
    auto line = [&text](const std::string& l) { text += l + "\n"; };
    line(kRule);
    line("##  SPECIFY LOGGERS TO USE");
    line(kRule);
    line("# value format = <level>, <appender>");
    line("# where:");
    line("#   <level> = DEBUG/INFO/WARN/ERROR/FATAL/OFF");
    line("#   <appender> = appender specified below");
    line(kRule);
    line("");
    line("# DEFAULT Logger");
    line("log4j.rootLogger=" + level + ", DEFAULT");
    line("");
    line("# DEVICE Logger");
    line("log4j.logger.DeviceManager=" + level + ", DEVICE");
    line("log4j.logger.DeviceLink=" + level + ", DEVICE");
    line("log4j.logger.QuillonWindowsCameraHub.Device=" + level + ", DEVICE");

    const std::pair<std::string, std::string> loggers[] = {
        {"Plyra", "PRODUCT"},    {"Zentrik", "PRODUCT"},        {"Pylomar", "PRODUCT"},
        {"Prelumen", "PRODUCT"}, {"PlyraLT", "PRODUCT"},        {"CartezaCoreLib", "PRODUCT"},
        {"Carteza", "PRODUCT"},  {"Instrumentation", "TIMING"}, {compact, "PRODUCT"}};
    std::set<std::string> written;
    for (const auto& [name, appender] : loggers) {
        if (!written.insert(name).second)
            continue;
        line("");
        line("# " + name + " Logger");
        line("log4j.logger." + name + "=" + level + ", " + appender);
    }

    line("");
    line(kRule);
    line("##  SPECIFY APPENDERS USED BY LOGGERS ABOVE");
    line("##");
    line("##  NOTE:");
    line(
        "##   -When the logger is initialized at program start up the diagnostics subsystem looks for the "
        "location of logging.properties (this file).");
    line("##   -The search order for this location is as follows:");
    line("##");
    line("##      1) CSIDL_COMMON_APPDATA");
    line("##          -WinXP: %ALLUSERSPROFILE%\\Application Data\\Halvane\\<appName>");
    line("##          -Win7:  %SystemDrive%\\ProgramData\\Halvane\\<appName>");
    line("##      2) CSIDL_LOCAL_APPDATA");
    line("##          -WinXP: %USERPROFILE%\\Local Settings\\Application Data\\Halvane\\<appName>");
    line("##          -Win7:  %USERPROFILE%\\AppData\\Local\\Halvane\\<appName>");
    line("##      3) Working directory (ie. runtime directory of calling dll)");
    line("##          -uses hModule");
    line("##");
    line("##   -By default, the logging.properties file is created at (1), and thus (1) is used.");
    line("##");
    line(kRule);

    // A rolling appender, so that the size limit and the one backup below hold.
    for (const char* appender : {"DEFAULT", "DEVICE", "PRODUCT", "TIMING"}) {
        const std::string a = std::string("log4j.appender.") + appender;
        line("");
        line(std::string("# ") + appender + " Appender");
        line(a + "=org.apache.log4j.RollingFileAppender");
        line(a + ".File=${" + variable + "}/" + appender + ".log");
        line(a + ".Append=false");
        line(a + ".MaxFileSize=10000KB");
        line(a + ".MaxBackupIndex=1");
        line(a + ".layout=org.apache.log4j.PatternLayout");
        line(a + ".layout.ConversionPattern=%d{%Y-%b-%d %H:%M:%S } [%4t] %-6p %c - %m%n");
    }
    return text;
}

void HalvaneDiagnostics::initializeLogging() {
    std::wstring product = m_applicationName;
    if (!m_applicationVersion.empty())
        product += L" " + m_applicationVersion;

    const std::wstring data = Halvane::KnownFolders::commonAppData();
    if (data.empty())
        HALVANE_THROW(HalvaneException, L"No application data folder");
    // On a fresh machine even the data folder may be missing.
    std::error_code ignored;
    fs::create_directories(pathOf(data), ignored);
    const std::wstring base = join(data, L"Halvane");
    m_fileSystem->createDirectory(base);
    const std::wstring root = join(base, product);
    m_fileSystem->createDirectory(root);

    const std::wstring configuration = join(root, L"logging.properties");
    auto layOutSession = [&] {
        DiagnosticsFolders folders;
        folders.root = root;
        folders.diagnosticsFolder = join(root, L"Diagnostics");
        folders.sessionName = sessionName(m_creationTime);
        folders.sessionFolder = join(folders.diagnosticsFolder, folders.sessionName);
        folders.logFolder = join(folders.sessionFolder, L"logs");
        folders.tracesFolder = join(folders.sessionFolder, L"Traces");
        m_folders = folders;
    };
    if (m_fileSystem->exists(root) && m_fileSystem->exists(configuration))
        layOutSession();
    if (m_folders.root.empty()) {
        writeLoggingProperties(loggingPropertiesText(Common::wideToUtf8(m_applicationName)), root);
        if (m_fileSystem->exists(root) && m_fileSystem->exists(configuration))
            layOutSession();
    }

    ::setenv(Common::wideToUtf8(m_logFolderVariable).c_str(), Common::wideToUtf8(m_folders.logFolder).c_str(), 1);

    const std::string configurationPath = Common::wideToUtf8(configuration);
    std::error_code error;
    if (fs::is_regular_file(fs::u8path(configurationPath), error))
        log4cxx::PropertyConfigurator::configure(log4cxx::File(configurationPath));
    else
        log4cxx::BasicConfigurator::configure();
}

void HalvaneDiagnostics::writeLoggingProperties(const std::string& text, const std::wstring& folder) {
    std::FILE* file = std::fopen(Common::wideToUtf8(join(folder, L"logging.properties")).c_str(), "w");
    if (!file)
        return;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

bool HalvaneDiagnostics::isValid() const {
    return !m_folders.root.empty() && m_fileSystem->exists(m_folders.diagnosticsFolder) &&
           m_fileSystem->exists(m_folders.sessionFolder) && m_fileSystem->exists(m_folders.logFolder) &&
           m_fileSystem->exists(m_folders.tracesFolder);
}

void HalvaneDiagnostics::requireValid() const {
    if (!isValid())
        HALVANE_THROW(HalvaneException, L"Invalid diagnostics");
}

void HalvaneDiagnostics::requireTraces() const {
    if (m_folders.tracesFolder.empty() || !m_fileSystem->exists(m_folders.tracesFolder))
        HALVANE_THROW(HalvaneException, L"Invalid diagnostics");
}

std::wstring HalvaneDiagnostics::getLoggingDirectory() const {
    requireValid();
    return m_folders.logFolder;
}

std::wstring HalvaneDiagnostics::getDiagnosticsDirectory() const {
    requireValid();
    return m_folders.diagnosticsFolder;
}

std::wstring HalvaneDiagnostics::getDatedDirectory() const {
    requireValid();
    return m_folders.sessionFolder;
}

std::wstring HalvaneDiagnostics::traceDataDirectory(const std::string& trace) const {
    return join(join(m_folders.tracesFolder, Common::utf8ToWide(trace)), L"Data");
}

std::wstring HalvaneDiagnostics::getTraceDataDirectory(const std::string& trace) const {
    requireTraces();
    std::lock_guard<std::mutex> lock(m_traceMutex);
    return traceDataDirectory(trace);
}

std::wstring HalvaneDiagnostics::getDataDirectory() const {
    requireValid();
    std::lock_guard<std::mutex> lock(m_traceMutex);
    return m_folders.currentDataFolder;
}

std::string HalvaneDiagnostics::getDefaultTraceName() const {
    return m_folders.defaultTraceName;
}

std::string HalvaneDiagnostics::getCurrentTraceName() const {
    requireValid();
    std::lock_guard<std::mutex> lock(m_traceMutex);
    return m_folders.currentTraceName;
}

void HalvaneDiagnostics::setCurrentTrace(const std::string& trace) {
    const std::wstring data = getTraceDataDirectory(trace);
    std::lock_guard<std::mutex> lock(m_traceMutex);
    m_folders.currentTraceName = trace;
    m_folders.currentDataFolder = data;
}

std::string HalvaneDiagnostics::createTrace(const std::string& prefix) {
    const std::tm now = localTime(std::time(nullptr));
    char stamp[101];
    const std::size_t length = std::strftime(stamp, sizeof stamp, "_%F_%T%z", &now);
    const std::string name =
        std::regex_replace(prefix + std::string(stamp, length), std::regex("\\*|:", std::regex::ECMAScript), "-");
    const std::wstring folder = join(m_folders.tracesFolder, Common::utf8ToWide(name));
    m_fileSystem->createDirectory(folder);
    std::lock_guard<std::mutex> lock(m_traceMutex);
    m_fileSystem->createDirectory(join(folder, L"Data"));
    return name;
}

std::time_t HalvaneDiagnostics::sessionTimeFromName(const std::string& name) {
    const std::size_t dash1 = name.find('-');
    if (dash1 == std::string::npos)
        return 0;
    const std::size_t dash2 = name.find('-', dash1 + 1);
    if (dash2 == std::string::npos)
        return 0;
    const std::size_t underscore = name.find('_', dash2 + 1);
    if (underscore == std::string::npos)
        return 0;
    const std::size_t dash3 = name.find('-', underscore + 1);
    if (dash3 == std::string::npos)
        return 0;
    const std::size_t dash4 = name.find('-', dash3 + 1);
    std::tm t{};
    t.tm_year = std::atoi(name.substr(0, 4).c_str()) - 1900;
    t.tm_mon = std::atoi(name.substr(dash1 + 1, dash2 - dash1 - 1).c_str()) - 1;
    t.tm_mday = std::atoi(name.substr(dash2 + 1, underscore - dash2 - 1).c_str());
    t.tm_hour = std::atoi(name.substr(underscore + 1, dash3 - underscore - 1).c_str());
    t.tm_min = std::atoi(name.c_str() + dash3 + 1);
    t.tm_sec = dash4 == std::string::npos ? 0 : std::atoi(name.c_str() + dash4 + 1);
    t.tm_isdst = 0;
    const std::time_t time = std::mktime(&t);
    return time > 0 ? time : 0;
}

void HalvaneDiagnostics::keepNewestSessions(int count) {
    requireValid();
    const std::size_t keep = static_cast<std::size_t>(std::max(count, 1));
    struct Session {
        std::string name;
        Halvane::FileTime created;
    };
    std::vector<Session> sessions;
    const fs::path folder = pathOf(m_folders.diagnosticsFolder);
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) {
        std::printf("FindFirstFile failed (%d)\n", error.value());
        return;
    }
    const std::string current = Common::wideToUtf8(m_folders.sessionName);
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        std::error_code statusError;
        // Real folders only: a link in the diagnostics folder is never followed or deleted.
        if (!fs::is_directory(entry.symlink_status(statusError)))
            continue;
        if (name.find('-') == std::string::npos || name.size() < 11 || name.size() > 19)
            continue;
        const std::time_t named = sessionTimeFromName(name);
        if (named <= 0)
            continue;
        Halvane::FileTime created{static_cast<std::int64_t>(named), 0};
        if (const std::optional<Halvane::FileTime> birth = Halvane::birthTime(entry.path()))
            created = *birth;
        sessions.push_back({name, created});
    }
    std::sort(sessions.begin(), sessions.end(), [](const Session& a, const Session& b) {
        return a.created == b.created ? a.name < b.name : a.created < b.created;
    });
    // This run's session stays whatever its time says.
    sessions.erase(
        std::remove_if(sessions.begin(), sessions.end(), [&](const Session& s) { return s.name == current; }),
        sessions.end());
    const std::size_t others = keep - 1;
    for (std::size_t i = 0; i + others < sessions.size(); ++i) {
        std::error_code removeError;
        fs::remove_all(folder / sessions[i].name, removeError);
    }
}
