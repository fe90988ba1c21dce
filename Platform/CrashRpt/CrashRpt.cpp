#include "CrashRpt/CrashRpt.h"

#include "Common/Utf.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
constexpr std::size_t kAltStackSize = 64 * 1024;
constexpr int kMaxFrames = 128;

// What the handler reads. Everything is prepared at install, so the handler allocates nothing
// and calls only functions that are safe in a signal handler.
struct HandlerState {
    std::string folder;   // UTF-8, no trailing "/"
    std::string name;     // UTF-8
    std::string version;  // UTF-8
    bool withMemoryMap = false;
    std::vector<char> pathBuffer;  // folder + "/crash-<pid>-<epoch>.txt"
    struct sigaction previous[kSignalCount] {};
    bool installed = false;
};

HandlerState g_state;
volatile sig_atomic_t g_handling = 0;
std::unique_ptr<char[]> g_altStack;

// The test view of the calls, guarded by g_recordMutex.
struct Record {
    CrashInstallInfo info{};
    std::wstring appName, appVersion, emailTo, emailSubject, url, senderFolder, privacyPolicyUrl, debugHelpLibrary,
        reportFolder, restartCommandLine, languageFile;
    bool nullFields[11] = {};
};
std::mutex g_recordMutex;
std::optional<Record> g_record;
std::optional<std::pair<int, int>> g_script;
std::pair<int, int> g_lastSetup{-1, -1};
int g_uninstalls = 0;

void writeAll(int fd, const char* text, std::size_t length) {
    while (length > 0) {
        const ssize_t written = write(fd, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

void writeText(int fd, const char* text) {
    writeAll(fd, text, std::strlen(text));
}

// Decimal digits of `value` into `out` (at least 21 bytes); answers the length.
std::size_t formatUnsigned(unsigned long long value, char* out) {
    char reversed[24];
    std::size_t count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = reversed[count - 1 - i];
    return count;
}

void writeNumber(int fd, long long value) {
    char digits[24];
    if (value < 0) {
        writeAll(fd, "-", 1);
        value = -value;
    }
    writeAll(fd, digits, formatUnsigned(static_cast<unsigned long long>(value), digits));
}

void copyMemoryMap(int fd) {
    const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0)
        return;
    writeText(fd, "\nMemory map:\n");
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(maps, buffer, sizeof buffer);
        if (count <= 0)
            break;
        writeAll(fd, buffer, static_cast<std::size_t>(count));
    }
    close(maps);
}

void crashHandler(int signalNumber) {
    if (!g_handling) {
        g_handling = 1;
        char* path = g_state.pathBuffer.data();
        std::size_t at = g_state.folder.size();
        std::memcpy(path + at, "/crash-", 7);
        at += 7;
        at += formatUnsigned(static_cast<unsigned long long>(getpid()), path + at);
        path[at++] = '-';
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        at += formatUnsigned(static_cast<unsigned long long>(now.tv_sec < 0 ? 0 : now.tv_sec), path + at);
        std::memcpy(path + at, ".txt", 5);
        const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            writeText(fd, "Signal: ");
            writeNumber(fd, signalNumber);
            writeText(fd, "\nApplication: ");
            writeText(fd, g_state.name.c_str());
            writeText(fd, "\nVersion: ");
            writeText(fd, g_state.version.c_str());
            writeText(fd, "\nProcess: ");
            writeNumber(fd, getpid());
            writeText(fd, "\n\nCall stack:\n");
            void* frames[kMaxFrames];
            const int count = backtrace(frames, kMaxFrames);
            backtrace_symbols_fd(frames, count, fd);
            if (g_state.withMemoryMap)
                copyMemoryMap(fd);
            close(fd);
        }
    }
    // Let the signal take its default course (end the process, with a core where enabled).
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signalNumber, &fallback, nullptr);
    raise(signalNumber);
}

std::wstring copyText(const wchar_t* text, bool& isNull) {
    isNull = text == nullptr;
    return text ? std::wstring(text) : std::wstring();
}

void keepRecord(const CrashInstallInfo& info) {
    Record record;
    record.info = info;
    const wchar_t* CrashInstallInfo::*fields[] = {&CrashInstallInfo::appName,
                                                  &CrashInstallInfo::appVersion,
                                                  &CrashInstallInfo::emailTo,
                                                  &CrashInstallInfo::emailSubject,
                                                  &CrashInstallInfo::url,
                                                  &CrashInstallInfo::senderFolder,
                                                  &CrashInstallInfo::privacyPolicyUrl,
                                                  &CrashInstallInfo::debugHelpLibrary,
                                                  &CrashInstallInfo::reportFolder,
                                                  &CrashInstallInfo::restartCommandLine,
                                                  &CrashInstallInfo::languageFile};
    std::wstring* copies[] = {
        &record.appName,      &record.appVersion,         &record.emailTo,          &record.emailSubject,
        &record.url,          &record.senderFolder,       &record.privacyPolicyUrl, &record.debugHelpLibrary,
        &record.reportFolder, &record.restartCommandLine, &record.languageFile};
    for (int i = 0; i < 11; ++i)
        *copies[i] = copyText(info.*fields[i], record.nullFields[i]);
    g_record = std::move(record);
    // The texts point into the stored copy; a null stays null.
    Record& stored = *g_record;
    std::wstring* storedCopies[] = {
        &stored.appName,      &stored.appVersion,         &stored.emailTo,          &stored.emailSubject,
        &stored.url,          &stored.senderFolder,       &stored.privacyPolicyUrl, &stored.debugHelpLibrary,
        &stored.reportFolder, &stored.restartCommandLine, &stored.languageFile};
    for (int i = 0; i < 11; ++i)
        stored.info.*fields[i] = stored.nullFields[i] ? nullptr : storedCopies[i]->c_str();
}

void uninstallHandlers() {
    if (!g_state.installed)
        return;
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &g_state.previous[i], nullptr);
    g_state.installed = false;
}

int installHandlers(const CrashInstallInfo& info) {
    std::error_code error;
    const std::string folder = Common::wideToUtf8(info.reportFolder);
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error))
        return 3;

    uninstallHandlers();
    g_state.folder = folder;
    while (g_state.folder.size() > 1 && g_state.folder.back() == '/')
        g_state.folder.pop_back();
    g_state.name = Common::wideToUtf8(info.appName);
    g_state.version = info.appVersion ? Common::wideToUtf8(info.appVersion) : std::string();
    g_state.withMemoryMap = (info.flags & CrashFlagNoMemoryMap) == 0;
    g_state.pathBuffer.assign(g_state.folder.size() + 64, '\0');
    std::memcpy(g_state.pathBuffer.data(), g_state.folder.data(), g_state.folder.size());

    // The first backtrace() loads the unwinder, which allocates: do it now, not in the handler.
    void* frames[4];
    backtrace(frames, 4);

    if (!g_altStack) {
        g_altStack.reset(new char[kAltStackSize]);
        stack_t stack{};
        stack.ss_sp = g_altStack.get();
        stack.ss_size = kAltStackSize;
        stack.ss_flags = 0;
        if (sigaltstack(&stack, nullptr) != 0) {
            g_altStack.reset();
            return 4;
        }
    }
    struct sigaction action {};
    action.sa_handler = crashHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK;
    for (int i = 0; i < kSignalCount; ++i) {
        if (sigaction(kSignals[i], &action, &g_state.previous[i]) != 0) {
            for (int j = 0; j < i; ++j)
                sigaction(kSignals[j], &g_state.previous[j], nullptr);
            return 5;
        }
    }
    g_handling = 0;
    g_state.installed = true;
    return 0;
}

}  // namespace

extern "C" int crashInstall(const CrashInstallInfo* info) {
    std::lock_guard<std::mutex> lock(g_recordMutex);
    if (!info || info->size != sizeof(CrashInstallInfo))
        return 1;
    keepRecord(*info);
    if (!info->reportFolder || !*info->reportFolder || !info->appName || !*info->appName)
        return 2;
    if (g_script)
        return g_script->first;
    return installHandlers(*info);
}

extern "C" int crashSetupStep(int a, int b) {
    std::lock_guard<std::mutex> lock(g_recordMutex);
    g_lastSetup = {a, b};
    return g_script ? g_script->second : 0;
}

extern "C" int crashUninstall() {
    std::lock_guard<std::mutex> lock(g_recordMutex);
    ++g_uninstalls;
    if (!g_state.installed)
        return 1;
    uninstallHandlers();
    return 0;
}

namespace CrashRptTesting {

void scriptResults(int install, int setup) {
    std::lock_guard<std::mutex> lock(g_recordMutex);
    g_script = std::make_pair(install, setup);
}

const CrashInstallInfo* lastInstall() {
    std::lock_guard<std::mutex> lock(g_recordMutex);
    return g_record ? &g_record->info : nullptr;
}

std::pair<int, int> lastSetupStep() {
    std::lock_guard<std::mutex> lock(g_recordMutex);
    return g_lastSetup;
}

int uninstallCount() {
    std::lock_guard<std::mutex> lock(g_recordMutex);
    return g_uninstalls;
}

bool isInstalled() {
    std::lock_guard<std::mutex> lock(g_recordMutex);
    return g_state.installed;
}

void reset() {
    std::lock_guard<std::mutex> lock(g_recordMutex);
    g_record.reset();
    g_script.reset();
    g_lastSetup = {-1, -1};
    g_uninstalls = 0;
}

}  // namespace CrashRptTesting
