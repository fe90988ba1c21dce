#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/projector/PlyraProjector.h"
#include "PlyraControl/PlyraException.h"
#include "Testing/FakeDevice.h"
#include "Common/HalvaneException.h"
#include "Common/ParallelFor.h"
#include "Common/Utf.h"
#include "DocumentTestSupport.h"
#include "document/DocumentTestFiles.h"
#include "TestFiles.h"
#include "LogCapture.h"
#include "MountNamespace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using PlatformTesting::FakeDevice;
using namespace PlyraControlTest;

// What a save leaves behind when something runs short while it makes the text, and what it
// writes through rather than replaces.

namespace {

// A document of two projectors; the first one's device description holds an attribute of
// `characters` characters. The attribute starts with a character beyond the basic plane where
// the writer's pieces meet, and holds characters the writer escapes.
[[maybe_unused]] std::string bigDeviceDocument(std::size_t characters) {
    std::string value(65535, 'x');
    value += "\xF0\x9F\x98\x80&amp;&lt;\xC3\xA9";  // U+1F600, "&<", U+00E9: 4 characters
    value.append(characters - 65535 - 4, 'y');
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PlyraConfiguration version=\"2.10\">"
        "<Projector Width=\"1920\" Height=\"1200\" PortraitMode=\"0\"><device type=\"FakeQ6M\" name=\"big\" "
        "UID=\"FakeQ6M-big\" version=\"1.0\" blob=\"";
    text.reserve(text.size() + value.size() + 400);
    text += value;
    text +=
        "\"><id>1</id></device></Projector>"
        "<Projector Width=\"800\" Height=\"600\" PortraitMode=\"1\"><device type=\"FakeQ6M\" name=\"small\" "
        "UID=\"FakeQ6M-small\" version=\"1.0\"><id>2</id></device></Projector></PlyraConfiguration>";
    return text;
}

// Whether the two documents hold the same projectors with the same devices (the white space
// between the elements of a device description aside, which a save lays out anew).
bool sameProjectors(const PlyraManager& a, const PlyraManager& b) {
    const auto first = a.getProjectors();
    const auto second = b.getProjectors();
    if (first.size() != second.size())
        return false;
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (!(first[i]->getUID() == second[i]->getUID()) ||
            first[i]->getScreenDimensions() != second[i]->getScreenDimensions() ||
            first[i]->getOrientation() != second[i]->getOrientation() || first[i]->toXml() != second[i]->toXml())
            return false;
    }
    return true;
}

// How a save under a memory limit ended, as the child process reports it.
enum Outcome {
    Saved = 0,        // the file reloads to the same projectors and devices
    FileError = 7,    // kind 7, the old file byte for byte as it was
    LoadFailed = 20,  // the source document did not load
    NoLimit,          // the limit could not be set
    SavedWrongly,     // a save that reported success over a file that does not reload the same
    DamagedOldFile,   // kind 7, but the old file changed or a temporary file stayed
    OtherFailure,     // another exception or kind
    PoolNotStarted,   // the start-up call did not start every thread of the parallel loops
    StartedAThread,   // a thread was started after the start-up call
};

const char* const kOldDocument = "old document\r\n";
// A document whose load and save run parallel loops (its blends and warps).
const char* const kParallelDocument = PLYRA_EXAMPLES_DIR "/three-projector-stage.plyrax";
const char* const kRowVariable = "PLYRA_MEMORY_TABLE_ROW";

// (The helpers of the memory table go unused in the sanitizer builds, which skip it.)
// Limits the address space of this process to `kilobytes`; false when the limit cannot be set.
[[maybe_unused]] bool limitAddressSpace(unsigned long kilobytes) {
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = static_cast<rlim_t>(kilobytes) * 1024;  // the hard limit stays: lifted again below
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

[[maybe_unused]] void liftAddressLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_AS, &limit);
}

// In a child process: saves `document` over `target` under a limit of the address space to
// `kilobytes` (set here unless `limited` says it holds already) and checks what the save left.
// Runs no test macro: it answers with its exit code.
[[maybe_unused]] Outcome saveUnderLimit(PlyraManager* document, const std::filesystem::path& target,
                                        unsigned long kilobytes, bool limited) {
    if (!document)
        return LoadFailed;
    document->setClock(fixedTime);
    if (!limited && !limitAddressSpace(kilobytes))
        return NoLimit;
    int kind = -1;
    bool other = false;
    try {
        document->save(wide(target), L"Plyra");
    } catch (const PlyraException& e) {
        kind = e.getExceptionType();
    } catch (...) {
        other = true;
    }
    liftAddressLimit();
    if (other)
        return OtherFailure;
    if (kind == PlyraException::FileError) {
        const bool untouched = readFile(target) == kOldDocument &&
                               entriesOf(target.parent_path()) == std::set<std::string>{target.filename().string()};
        return untouched ? FileError : DamagedOldFile;
    }
    if (kind != -1)
        return OtherFailure;
    try {
        const auto reloaded = PlyraManager::load(wide(target), 3);
        return sameProjectors(*document, *reloaded) ? Saved : SavedWrongly;
    } catch (...) {
        return SavedWrongly;
    }
}

[[maybe_unused]] const char* outcomeName(int status) {
    if (!WIFEXITED(status))
        return "killed";
    switch (WEXITSTATUS(status)) {
    case Saved: return "saved";
    case FileError: return "kind 7";
    case LoadFailed: return "the source did not load";
    case NoLimit: return "no limit";
    case SavedWrongly: return "SAVED A BROKEN FILE";
    case DamagedOldFile: return "kind 7 OVER A CHANGED FILE";
    case PoolNotStarted: return "THE THREADS DID NOT START";
    case StartedAThread: return "A THREAD STARTED DURING THE LOAD OR THE SAVE";
    default: return "another failure";
    }
}

// The threads of this process, as the system lists them.
[[maybe_unused]] int threadCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

struct LimitRow {
    std::size_t characters;  // of the device attribute; 0: the example document of parallel loops
    unsigned long kilobytes;
    bool fromTheStart;  // the limit holds for the whole process, not only for the save
};

}  // namespace

// One row of the table below, in the process the table starts for it: the row is given in
// the environment as the source, the target, the limit in KB and whether the limit holds from
// the start, as `ulimit -v` gives it to a program (1), or only while the document is saved (0),
// one a line.
TEST(DocumentSave, ARowOfTheMemoryTable) {
    const char* row = std::getenv(kRowVariable);
    if (!row)
        GTEST_SKIP() << "the memory table runs each of its rows in a process of its own";
    std::istringstream lines(row);
    std::string source, target, kilobytes, fromTheStart;
    std::getline(lines, source);
    std::getline(lines, target);
    std::getline(lines, kilobytes);
    std::getline(lines, fromTheStart);
    const bool limited = fromTheStart == "1";
    if (limited && !limitAddressSpace(std::stoul(kilobytes)))
        std::_Exit(NoLimit);
    // As the program does at start-up: every thread of the parallel loops starts before the
    // document is read, so that none has to start later, when memory may run short (where a
    // failed start ends the process).
    if (!Common::startParallelWorkers(std::chrono::minutes(1)).complete())
        std::_Exit(PoolNotStarted);
    const int threads = threadCount();
    std::unique_ptr<PlyraManager> document;
    try {
        document = PlyraManager::load(wide(source), 3);
    } catch (...) {
    }
    const Outcome outcome = saveUnderLimit(document.get(), target, std::stoul(kilobytes), limited);
    std::_Exit(threadCount() != threads ? StartedAThread : outcome);
}

TEST(DocumentSave, UnderEveryMemoryLimitASaveWritesTheWholeDocumentOrLeavesTheOldFile) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a limit on the address space does not go with the sanitizers' shadow memory";
#else
    const TempDir dir;
    const std::size_t sizes[] = {20'000'000, 200'000'000};
    const unsigned long limits[] = {500000, 600000, 700000, 800000, 4000000};
    std::vector<LimitRow> rows;
    for (const std::size_t size : sizes)
        for (const unsigned long limit : limits)
            rows.push_back({size, limit, false});
    // A program under `ulimit -v` that reads and saves a document of parallel loops: where the
    // threads of the loops started one another while the document was saved, one that found no
    // room for its stack ended the program.
    for (unsigned long limit = 450000; limit <= 760000; limit += 10000)
        rows.push_back({0, limit, true});
    rows.push_back({0, 4000000, true});
    std::vector<int> statuses(rows.size(), -1);
    // Each row in a process of its own, several at a time, but no more than three of the large
    // ones: each holds a few gigabytes while it loads, and one of them while it saves, reloads
    // and compares.
    const auto weight = [&](std::size_t row) { return rows[row].characters > 100'000'000 ? 4 : 1; };
    const int kBudget = 13;
    for (const std::size_t size : sizes)
        writeFile(dir / ("source-" + std::to_string(size) + ".plyrax"), bigDeviceDocument(size));
    int running = 0;
    std::map<pid_t, std::size_t> children;
    const auto waitForOne = [&] {
        int status = 0;
        const pid_t child = ::waitpid(-1, &status, 0);
        ASSERT_TRUE(children.count(child));
        const std::size_t row = children[child];
        children.erase(child);
        running -= weight(row);
        statuses[row] = status;
        // The saved files are large; what is checked below is only an old one.
        if (WIFEXITED(status) && WEXITSTATUS(status) == Saved)
            std::filesystem::remove(dir / ("row" + std::to_string(row)) / "show.plyrax");
    };
    // The longest rows first: the large document with the most memory saves, reloads and compares.
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = order.size() - 1 - i;
    for (const std::size_t i : order) {
        while (running + weight(i) > kBudget)
            waitForOne();
        const auto folder = dir / ("row" + std::to_string(i));
        std::filesystem::create_directory(folder);
        writeFile(folder / "show.plyrax", kOldDocument);
        const std::string source = rows[i].characters == 0
                                       ? std::string(kParallelDocument)
                                       : (dir / ("source-" + std::to_string(rows[i].characters) + ".plyrax")).string();
        const std::string row = source + "\n" + (folder / "show.plyrax").string() + "\n" +
                                std::to_string(rows[i].kilobytes) + (rows[i].fromTheStart ? "\n1" : "\n0");
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A new process of this program runs the row: its address space holds nothing of
            // what the tests before have left in this one.
            ::setenv(kRowVariable, row.c_str(), 1);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            char program[] = "PlyraControlTests";
            char filter[] = "--gtest_filter=DocumentSave.ARowOfTheMemoryTable";
            char* arguments[] = {program, filter, nullptr};
            ::execv("/proc/self/exe", arguments);
            std::_Exit(OtherFailure);
        }
        children[child] = i;
        running += weight(i);
    }
    while (!children.empty())
        waitForOne();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE((rows[i].characters == 0 ? std::string("example") : std::to_string(rows[i].characters)) +
                     " characters under " + std::to_string(rows[i].kilobytes) + " KB: " + outcomeName(statuses[i]));
        std::printf("[ row      ] %9s characters, %7lu KB: %s\n",
                    rows[i].characters == 0 ? "example" : std::to_string(rows[i].characters).c_str(), rows[i].kilobytes,
                    outcomeName(statuses[i]));
        EXPECT_TRUE(WIFEXITED(statuses[i]));  // no row ends by a signal
        if (!WIFEXITED(statuses[i]))
            continue;
        const int code = WEXITSTATUS(statuses[i]);
        EXPECT_TRUE(code == Saved || code == FileError);
        if (code == FileError) {
            EXPECT_EQ(readFile(dir / ("row" + std::to_string(i)) / "show.plyrax"), kOldDocument);
        }
        // With memory enough, also the largest document is saved.
        if (rows[i].kilobytes == 4000000) {
            EXPECT_EQ(code, Saved);
        }
    }
#endif
}

namespace {

// Who saves in a row of the write-through table.
enum class Saver {
    Root,    // root; in the folder row without the right to write anywhere
    Nobody,  // uid 65534
};

// Gives up root's right to write and search where the permissions say no, keeping uid 0.
bool dropFileOverride() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        const unsigned bit = 1u << (capability % 32);
        data[capability / 32].effective &= ~bit;
        data[capability / 32].permitted &= ~bit;
        data[capability / 32].inheritable &= ~bit;
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

// Runs `body` in a child process as `saver` and expects it to answer true.
void expectAs(Saver saver, bool withoutOverride, const std::function<bool()>& body) {
    GTEST_FLAG_SET(death_test_style, "fast");  // the child works on this very folder
    EXPECT_EXIT(
        {
            if (saver == Saver::Nobody && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                std::_Exit(2);
            if (saver == Saver::Root && withoutOverride && !dropFileOverride())
                std::_Exit(3);
            std::_Exit(body() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

struct stat statOf(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status;
}

// A projector made here, bound to a device the test gives it.
class BoundProjector : public PlyraProjector {
public:
    explicit BoundProjector(Device* device) : PlyraProjector(L"", {640, 480}) { setDevice(device, nullptr); }
};

// A device whose description cannot be written: as when a thread it needs cannot start (a
// std::thread, or one of oneTBB's, which says so in a std::runtime_error), or as when the
// stream that takes it cannot grow.
class FailingDevice : public FakeDevice {
public:
    enum class Failure { ThreadStart, PoolThreadStart, FullStream };
    explicit FailingDevice(Failure failure) : FakeDevice(config()), m_failure(failure) {}

    void toXml(std::wostream& out, int indent) const override {
        FakeDevice::toXml(out, indent);
        if (m_failure == Failure::ThreadStart)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        if (m_failure == Failure::PoolThreadStart)
            throw std::runtime_error("pthread_create has failed: Resource temporarily unavailable");
        out.setstate(std::ios::badbit);
    }

private:
    static Config config() {
        Config config;
        config.uid = L"Dev-1";
        config.xml = L"<device type=\"T\" UID=\"Dev-1\">\n\t<id>2</id>\n</device>";
        return config;
    }
    Failure m_failure;
};

}  // namespace

TEST(DocumentSave, WritesThroughWhatARenameWouldReplace) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the table makes device nodes and saves as root and as another user";
    PlyraManager document;
    document.setClock(fixedTime);

    enum class Target { CharacterDevice, SecondName, FolderWithoutWriteAccess, PlainFile };
    struct Row {
        const char* name;
        Target target;
        Saver saver;
    };
    const Row rows[] = {
        {"character device, root", Target::CharacterDevice, Saver::Root},
        {"character device, nobody", Target::CharacterDevice, Saver::Nobody},
        {"second hard link, root", Target::SecondName, Saver::Root},
        {"second hard link, nobody", Target::SecondName, Saver::Nobody},
        {"folder refuses new files, root", Target::FolderWithoutWriteAccess, Saver::Root},
        {"folder refuses new files, nobody", Target::FolderWithoutWriteAccess, Saver::Nobody},
        {"plain file, root", Target::PlainFile, Saver::Root},
        {"plain file, nobody", Target::PlainFile, Saver::Nobody},
    };
    const TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
    document.save(wide(dir / "reference.plyrax"), L"Plyra");
    const std::string saved = readFile(dir / "reference.plyrax");
    ASSERT_EQ(saved.rfind("<?xml", 0), 0u);

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto folder = dir / row.name;
        std::filesystem::create_directory(folder);
        const auto path = folder / "show.plyrax";
        const uid_t owner = row.saver == Saver::Nobody ? 65534 : 0;
        if (row.target == Target::CharacterDevice) {
            // The numbers of the null device: what is written goes nowhere.
            ASSERT_EQ(::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
            ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
        } else {
            writeFile(path, kOldDocument);
            ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
        }
        if (row.target == Target::SecondName)
            std::filesystem::create_hard_link(path, folder / "other.plyrax");
        std::filesystem::permissions(
            folder, std::filesystem::perms(row.target == Target::FolderWithoutWriteAccess ? 0555 : 0777));
        const std::set<std::string> entries = entriesOf(folder);
        const struct stat before = statOf(path);

        expectAs(row.saver, row.target == Target::FolderWithoutWriteAccess, [&] {
            document.save(wide(path), L"Plyra");
            return true;
        });

        const struct stat after = statOf(path);
        EXPECT_EQ(entriesOf(folder), entries);  // no temporary file stayed, none replaced a name
        if (row.target == Target::CharacterDevice) {
            EXPECT_TRUE(S_ISCHR(after.st_mode));
            EXPECT_EQ(after.st_rdev, before.st_rdev);
            EXPECT_EQ(after.st_ino, before.st_ino);
            continue;
        }
        EXPECT_EQ(readFile(path), saved);
        EXPECT_EQ(after.st_uid, owner);
        if (row.target == Target::PlainFile) {
            EXPECT_NE(after.st_ino, before.st_ino);  // a new file renamed over the old one
            continue;
        }
        EXPECT_EQ(after.st_ino, before.st_ino);  // written in place
        if (row.target == Target::SecondName) {
            EXPECT_EQ(after.st_nlink, 2u);
            EXPECT_EQ(readFile(folder / "other.plyrax"), saved);
        }
        std::filesystem::permissions(folder, std::filesystem::perms(0755));
    }
}

TEST(DocumentSave, APipeIsWrittenThroughWhenItHasAReaderAndRefusedWithout) {
    const TempDir dir;
    const auto path = dir / "show.plyrax";
    ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
    PlyraManager document;
    document.setClock(fixedTime);
    document.save(wide(dir / "reference.plyrax"), L"Plyra");
    const std::string saved = readFile(dir / "reference.plyrax");
    ASSERT_LT(saved.size(), 4096u);  // it fits into the pipe: the save never waits for the reader

    // Nobody reads: refused at once, and the pipe stays a pipe.
    EXPECT_EQ(kindOf([&] { document.save(wide(path), L"Plyra"); }), PlyraException::FileError);
    EXPECT_TRUE(std::filesystem::is_fifo(path));

    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    document.save(wide(path), L"Plyra");
    std::string received(8192, '\0');
    const ssize_t length = ::read(reader, received.data(), received.size());
    ::close(reader);
    ASSERT_GE(length, 0);
    received.resize(static_cast<std::size_t>(length));
    EXPECT_EQ(received, saved);
    EXPECT_TRUE(std::filesystem::is_fifo(path));
    EXPECT_EQ(entriesOf(dir.path()), (std::set<std::string>{"reference.plyrax", "show.plyrax"}));
}

TEST(DocumentSave, APipeWhoseReaderLeavesIsAFileErrorAndTheProgramLives) {
    const TempDir dir;
    const auto path = dir / "show.plyrax";
    ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
    GTEST_FLAG_SET(death_test_style, "fast");  // the child works on this very pipe
    const auto saveToALeavingReader = [&] {
        PlyraManager document;
        document.setClock(fixedTime);
        document.getConfiguration()->setQXRAddress(std::wstring(1'000'000, L'q'));  // far more than a pipe holds
        const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        if (reader < 0)
            return 2;
        // The reader takes the first 100 bytes and leaves while the save writes on.
        std::thread leaving([reader] {
            char received[100];
            std::size_t got = 0;
            while (got < sizeof received) {
                pollfd entry{reader, POLLIN, 0};
                ::poll(&entry, 1, -1);
                const ssize_t length = ::read(reader, received + got, sizeof received - got);
                if (length == 0)
                    break;
                if (length > 0)
                    got += static_cast<std::size_t>(length);
            }
            ::close(reader);
        });
        const int kind = kindOf([&] { document.save(wide(path), L"Plyra"); });
        leaving.join();
        // Nothing is left of the signal, and the thread's signals are as they were.
        sigset_t pending, blocked;
        sigemptyset(&blocked);
        ::sigpending(&pending);
        ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
        if (sigismember(&pending, SIGPIPE) || sigismember(&blocked, SIGPIPE))
            return 3;
        return kind == PlyraException::FileError ? 0 : 4;
    };
    EXPECT_EXIT(std::_Exit(saveToALeavingReader()), testing::ExitedWithCode(0), "");
    EXPECT_TRUE(std::filesystem::is_fifo(path));
    EXPECT_EQ(entriesOf(dir.path()), std::set<std::string>{"show.plyrax"});
}

namespace {

// A document whose text is longer than `characters`: its web service address makes it so.
void lengthen(PlyraManager& document, std::size_t characters) {
    document.setClock(fixedTime);
    document.getConfiguration()->setQXRAddress(std::wstring(characters, L'q'));
}

// Whether every one of `names` holds `bytes`.
bool allHold(const std::vector<std::filesystem::path>& names, const std::string& bytes) {
    for (const auto& name : names)
        if (readFile(name) != bytes)
            return false;
    return true;
}

}  // namespace

TEST(DocumentSave, UnderAFileSizeLimitASaveIsRefusedBeforeItWritesAndEveryNameKeepsTheOldBytes) {
    // A replacement and a write in place (the file has a second name).
    for (const bool secondName : {false, true}) {
        SCOPED_TRACE(secondName ? "second hard link" : "plain file");
        const TempDir dir;
        const auto path = dir / "show.plyrax";
        writeFile(path, kOldDocument);
        std::vector<std::filesystem::path> names{path};
        if (secondName) {
            std::filesystem::create_hard_link(path, dir / "other.plyrax");
            names.push_back(dir / "other.plyrax");
        }
        const std::set<std::string> entries = entriesOf(dir.path());
        GTEST_FLAG_SET(death_test_style, "fast");  // the child works on this very folder
        const auto saveBeyondTheLimit = [&] {
            // A write past the limit raises SIGXFSZ, which ends the process as it stands.
            std::signal(SIGXFSZ, SIG_DFL);
            sigset_t signals;
            sigemptyset(&signals);
            sigaddset(&signals, SIGXFSZ);
            ::pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
            const rlimit limit{4096, 4096};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 2;
            PlyraManager document;
            lengthen(document, 20000);
            return kindOf([&] { document.save(wide(path), L"Plyra"); }) == PlyraException::FileError ? 0 : 3;
        };
        EXPECT_EXIT(std::_Exit(saveBeyondTheLimit()), testing::ExitedWithCode(0), "");
        EXPECT_TRUE(allHold(names, kOldDocument));
        EXPECT_EQ(entriesOf(dir.path()), entries);
    }
}

// A tmpfs of 256 KB filled up, and a ramfs, which cannot reserve room and tells no free space.
TEST(DocumentSave, OnAFullFileSystemASecondNameKeepsItsOldBytes) {
    std::string why;
    if (!PlyraTest::mountNamespacesAvailable(why))
        GTEST_SKIP() << "the full file system is a tmpfs of a mount namespace of the test's own: " << why;
    const TempDir dir;
    std::filesystem::create_directory(dir / "disk");
    std::filesystem::create_directory(dir / "memory");
    GTEST_FLAG_SET(death_test_style, "fast");  // a forked child of one thread may enter a namespace
    const auto saveOnAFullDisk = [&] {
        PlyraManager longer, shorter;
        lengthen(longer, 20000);
        lengthen(shorter, 0);
        longer.save(wide(dir / "longer.plyrax"), L"Plyra");
        shorter.save(wide(dir / "shorter.plyrax"), L"Plyra");
        std::string failure;
        if (!PlyraTest::enterPrivateMountNamespace(failure))
            return 2;
        const auto disk = dir / "disk";
        if (::mount("plyra-full", disk.c_str(), "tmpfs", 0, "size=256k") != 0)
            return 3;
        const std::vector<std::filesystem::path> names{disk / "show.plyrax", disk / "other.plyrax"};
        writeFile(names[0], kOldDocument);
        std::filesystem::create_hard_link(names[0], names[1]);
        // Fills what is left.
        const int filler = ::open((disk / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        const std::string block(4096, 'f');
        while (::write(filler, block.data(), block.size()) > 0) {
        }
        ::close(filler);
        if (kindOf([&] { longer.save(wide(names[0]), L"Plyra"); }) != PlyraException::FileError)
            return 4;
        if (!allHold(names, kOldDocument))
            return 5;  // the old text is gone
        // With room again, the document is written through both names, and a shorter one
        // after it leaves nothing of the longer one.
        std::filesystem::remove(disk / "filler");
        longer.save(wide(names[0]), L"Plyra");
        if (!allHold(names, readFile(dir / "longer.plyrax")))
            return 6;
        shorter.save(wide(names[0]), L"Plyra");
        if (!allHold(names, readFile(dir / "shorter.plyrax")))
            return 7;
        if (entriesOf(disk) != std::set<std::string>{"show.plyrax", "other.plyrax"})
            return 8;

        const auto memory = dir / "memory";
        if (::mount("plyra-memory", memory.c_str(), "ramfs", 0, nullptr) != 0)
            return 9;
        const std::vector<std::filesystem::path> inMemory{memory / "show.plyrax", memory / "other.plyrax"};
        writeFile(inMemory[0], kOldDocument);
        std::filesystem::create_hard_link(inMemory[0], inMemory[1]);
        longer.save(wide(inMemory[0]), L"Plyra");
        return allHold(inMemory, readFile(dir / "longer.plyrax")) ? 0 : 10;
    };
    EXPECT_EXIT(std::_Exit(saveOnAFullDisk()), testing::ExitedWithCode(0), "");
}

// A document file mounted over its name (a bind mount, as a container gets a file of its host)
// cannot be replaced by a rename: it is written through and stays mounted.
TEST(DocumentSave, AFileMountedOverItsNameIsWrittenThroughAndStaysMounted) {
    std::string why;
    if (!PlyraTest::mountNamespacesAvailable(why))
        GTEST_SKIP() << "the bind mount is made in a mount namespace of the test's own: " << why;
    const TempDir dir;
    const auto host = dir / "host.plyrax";
    const auto path = dir / "show.plyrax";
    writeFile(host, kOldDocument);
    writeFile(path, "");
    GTEST_FLAG_SET(death_test_style, "fast");  // a forked child of one thread may enter a namespace
    const auto saveOverTheMount = [&] {
        PlyraManager document;
        lengthen(document, 20000);
        document.save(wide(dir / "reference.plyrax"), L"Plyra");
        const std::string saved = readFile(dir / "reference.plyrax");
        std::filesystem::remove(dir / "reference.plyrax");
        std::string failure;
        if (!PlyraTest::enterPrivateMountNamespace(failure))
            return 2;
        if (::mount(host.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return 3;
        if (kindOf([&] { document.save(wide(path), L"Plyra"); }) != -1)
            return 4;
        // Through the mount into the file mounted, which is still there under the name.
        if (readFile(path) != saved || readFile(host) != saved)
            return 5;
        struct stat mounted {
        }, original{};
        if (::stat(path.c_str(), &mounted) != 0 || ::stat(host.c_str(), &original) != 0 ||
            mounted.st_ino != original.st_ino || mounted.st_dev != original.st_dev)
            return 6;
        const std::string mounts = readFile("/proc/self/mountinfo");
        if (mounts.find(" " + path.string() + " ") == std::string::npos)
            return 7;
        return entriesOf(dir.path()) == std::set<std::string>{"host.plyrax", "show.plyrax"} ? 0 : 8;
    };
    EXPECT_EXIT(std::_Exit(saveOverTheMount()), testing::ExitedWithCode(0), "");
}

TEST(DocumentSave, AWriteThroughThatCannotOpenTheTargetIsAFileError) {
    const TempDir dir;
    // A folder is not written through: the open refuses it, and it stays a folder.
    std::filesystem::create_directory(dir / "show.plyrax");
    PlyraManager document;
    document.setClock(fixedTime);
    EXPECT_EQ(kindOf([&] { document.save(wide(dir / "show.plyrax"), L"Plyra"); }), PlyraException::FileError);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "show.plyrax"));
    EXPECT_EQ(entriesOf(dir.path()), std::set<std::string>{"show.plyrax"});
}

TEST(DocumentSave, APartThatCannotBeWrittenIsAFileErrorAndLeavesTheOldFile) {
    struct Case {
        const char* name;
        FailingDevice::Failure failure;
        const char* logged;  // the reason the log gives
    };
    const Case cases[] = {
        {"thread start", FailingDevice::Failure::ThreadStart, "Resource temporarily unavailable"},
        {"pool thread start", FailingDevice::Failure::PoolThreadStart, "pthread_create has failed"},
        {"full stream", FailingDevice::Failure::FullStream, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        const auto path = dir / "show.plyrax";
        writeFile(path, kOldDocument);
        FailingDevice device(c.failure);
        PlyraManager document;
        document.setClock(fixedTime);
        document.addProjector(std::make_unique<BoundProjector>(&device));
        const PlyraTest::LogCapture log("Plyra.PlyraControl.PlyraManager");
        EXPECT_EQ(kindOf([&] { document.save(wide(path), L"Plyra"); }), PlyraException::FileError);
        EXPECT_EQ(readFile(path), kOldDocument);
        EXPECT_EQ(entriesOf(dir.path()), std::set<std::string>{"show.plyrax"});
        if (*c.logged) {
            EXPECT_TRUE(log.contains("Cannot save " + path.string() + ": ") && log.contains(c.logged))
                << testing::PrintToString(log.messages());
        }
    }
}

TEST(DocumentSave, AKillDuringASaveLeavesTheOldOrTheNewDocument) {
    const TempDir dir;
    const auto path = dir / "show.plyrax";
    // Two documents that differ in a long value, so that each save writes for a while.
    PlyraManager documents[2];
    std::string bytes[2];
    for (int i = 0; i < 2; ++i) {
        documents[i].setClock(fixedTime);
        documents[i].getConfiguration()->setQXRAddress(std::wstring(2'000'000, i == 0 ? L'a' : L'b'));
        documents[i].save(wide(path), L"Plyra");
        bytes[i] = readFile(path);
    }
    ASSERT_NE(bytes[0], bytes[1]);

    // The child saves the two in turn without end; the parent kills it while a new file is
    // being written or renamed: on the n-th time it sees the new file beside the document.
    // (A kill during a write in place is not covered: that write goes through the one file.)
    for (int round = 1; round <= 6; ++round) {
        SCOPED_TRACE(round);
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path() != path)
                std::filesystem::remove(entry.path());
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 1;; ++i)
                documents[i % 2].save(wide(path), L"Plyra");
        }
        // A document of another size counts too: a write in place would show so.
        int seen = 0;
        while (seen < round) {
            std::error_code error;
            const auto size = std::filesystem::file_size(path, error);
            if (entriesOf(dir.path()).size() > 1 || (!error && size != bytes[0].size() && size != bytes[1].size()))
                ++seen;
        }
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        const std::string left = readFile(path);
        EXPECT_TRUE(left == bytes[0] || left == bytes[1]) << left.size() << " bytes";
    }
}
