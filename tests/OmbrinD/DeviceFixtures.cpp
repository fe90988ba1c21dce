/*
 * Gives the device tests a scripted projector, a clock they can move, creators that record their
 * calls, and a view of the process's threads. A test starts a TestProjector on a host of its own
 * and passes it to makeDevice(), usually with a FakeTiming whose callbacks then serve the device's
 * polling loop. RecordingCreators acts on the shared creation table instead, so it has to be in
 * place before the device makes its interfaces. The thread helpers read /proc and therefore need
 * Linux.
 */
#include "DeviceFixtures.h"

#include "DeviceManager/Ombrin/device/OmbrinDevice.h"
#include "Common/JsonCompat.h"
#include "Common/Utf.h"
#include "Communicator/DeviceException.h"
#include "Communicator/EthernetCommunicator.h"
#include "DeviceHub/BaseInterface.h"
#include "DeviceHub/Device.h"
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

namespace OmbrinTest {

namespace {

// kHostEnd is one past the last host. A value of 255 still passes, because the highest address in
// use is then 127.0.0.254.
constexpr bool hostsFitTheLoopbackNet() {
    return kHostEnd <= 255;
}
static_assert(hostsFitTheLoopbackNet(), "the device tests' hosts must stay within 127.0.0.0/24");

class FakeInterface : public BaseInterface {
public:
    FakeInterface(Device* device, std::wstring typeName) : BaseInterface(device), m_typeName(std::move(typeName)) {}
    const std::wstring& getInterfaceType() const override { return m_typeName; }

private:
    const std::wstring m_typeName;
};

}  // namespace

std::string hostAddress(Host host) {
    return "127.0.0." + std::to_string(static_cast<int>(host));
}
std::wstring hostAddressW(Host host) {
    return Common::utf8ToWide(hostAddress(host));
}

// Throws on malformed text instead of returning a null value, so a slip in a test's literal stops
// the test with the parser's message.
Json::Value json(const std::string& text) {
    Json::Value value;
    std::string errors;
    if (!Common::JsonCompat::parse(text, value, &errors))
        throw std::runtime_error("test JSON does not parse: " + errors);
    return value;
}

// Only DeviceException is caught; an exception of another type goes on to the caller. After the
// recorded failure an empty string is returned, so the test runs on to its own comparison.
std::string deviceExceptionOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const DeviceException& e) {
        return Common::wideToUtf8(e.getMessage());
    }
    ADD_FAILURE() << "no DeviceException";
    return std::string();
}

// ---- TestProjector ----------------------------------------------------------------------------

const char* const TestProjector::kMac = "00:11:22:33:44:55";
const char* const TestProjector::kHostName = "proj-host";

// The port is the same for every projector, so the host alone keeps two of them apart. It is
// stored as well, because communicator() has to build the same address again.
TestProjector::TestProjector(Host host)
    : m_host(host), m_fake(hostAddress(host), PlyraTest::FakeJsonRpcProjector::kFamilyPort) {
    m_fake.setResult("system:getFamily", Json::Value(58));
    m_fake.setResult("get", "NET+MAC0", Json::Value(kMac));
    m_fake.setResult("get", "NET+HOST", Json::Value(kHostName));
    m_fake.setResult("get", "PWR", Json::Value(1));
    m_fake.setResult("sprites:version", json(R"({"version":3})"));
    m_fake.setResult("removeAllListeners", Json::Value(0));
    m_fake.setResult("status:getItem", "CONF", json(R"([{"value":"Q6M-CONF"}])"));
    m_fake.setResult("status:getItem", "VERS", json(R"([{"value":"2.1.0"}])"));
    setModules(R"([{"module":"geometry","version":3},{"module":"sprites","version":3},)"
               R"({"module":"testPattern","version":1},{"module":"checks","version":1}])");
}

// Each call makes a new object and no pointer to it is kept here, so ownership passes to the
// caller.
Communicator* TestProjector::communicator() const {
    return new EthernetCommunicator(hostAddressW(m_host), PlyraTest::FakeJsonRpcProjector::kFamilyPort, 2000);
}

// The text is parsed before the answer is replaced; if it is malformed, json() throws and the
// previous module list stays.
void TestProjector::setModules(const std::string& text) {
    m_fake.setResult("getModules", json(text));
}

// The method name has to match as a whole: "get" does not bring back "status:getItem" requests.
std::vector<std::string> TestProjector::requestsOf(const std::string& method) const {
    std::vector<std::string> texts;
    for (const auto& request : m_fake.requests()) {
        if (PlyraTest::FakeJsonRpcProjector::methodAndItem(request.text).first == method)
            texts.push_back(request.text);
    }
    return texts;
}

// ---- FakeTiming -------------------------------------------------------------------------------

FakeTiming::FakeTiming() = default;

// The callbacks capture this object by pointer, so the FakeTiming has to outlive the device that
// polls through them.
Ombrin::PollingTiming FakeTiming::timing() {
    Ombrin::PollingTiming timing;
    timing.tickCountMs = [this] {
        // exchange() reads and clears the flag in one step, so one read throws and the next one
        // works again, even when two threads ask at once.
        if (m_throwOnce.exchange(false))
            throw std::runtime_error("the tick count failed");
        return m_tick.load();
    };
    timing.steadyNow = [this] { return now(); };
    timing.sleepFor = [this](std::chrono::steady_clock::duration duration) { sleep(duration); };
    return timing;
}

// The fake clock starts at zero nanoseconds and advances only through sleeps of threads that are
// not polling threads.
std::chrono::steady_clock::time_point FakeTiming::now() const {
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(m_steadyNs.load()));
}

void FakeTiming::sleep(std::chrono::steady_clock::duration duration) {
    // Linux limits a thread name to 15 characters and a terminating zero, which is what this
    // buffer holds.
    char name[16] = {};
    ::pthread_getname_np(::pthread_self(), name, sizeof name);
    // rfind() with position 0 tests for the prefix only. The name decides which kind of sleep this
    // is, so renaming the polling threads would send them down the branch that does not really
    // sleep.
    if (std::string(name).rfind("Poll Device: ", 0) != 0) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Notes the duration asked for, not the shortened one that wakeEarly() may produce.
            m_sleeps.push_back(duration);
        }
        auto moved = std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count();
        // A request of 10 ns moves the clock by 6 ns. The added 1 makes even a request of 1 ns
        // advance it, so a caller that sleeps again until a deadline still reaches it.
        if (m_wakeEarly)
            moved = moved / 2 + 1;
        m_steadyNs += moved;
        return;
    }
    // Thread ids are reused once a thread is joined; serials are not.
    static std::atomic<long> serials{0};
    // Set at a thread's first turn and kept for its lifetime. The counter is shared by all
    // FakeTiming objects, so serials can be compared with each other but do not start at 1 in each
    // test.
    thread_local const long serial = ++serials;
    // A short real pause keeps the polling loop from spinning. It comes before the lock, so a test
    // that reads the records is not held up by it.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only a change of thread is noted: turns by 5, 5, 6, 5 are stored as 5, 6, 5.
        if (m_turnThreads.empty() || m_turnThreads.back() != serial)
            m_turnThreads.push_back(serial);
        // Raised under the mutex although it is atomic; otherwise a turn could fall between the
        // check and the wait in waitForTurns() and its notification would be lost.
        ++m_turns;
    }
    m_turned.notify_all();
}

bool FakeTiming::waitForTurns(long count) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Counted from the moment of the call: with 7 turns made and a count of 3, it waits for the
    // tenth.
    const long target = m_turns + count;
    return m_turned.wait_for(lock, std::chrono::seconds(10), [&] { return m_turns >= target; });
}

std::vector<long> FakeTiming::turnThreads() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_turnThreads;
}

std::vector<std::chrono::steady_clock::duration> FakeTiming::sleeps() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sleeps;
}

// ---- devices and creators ---------------------------------------------------------------------

std::unique_ptr<Halvane::DeviceFramework2::OmbrinDevice> makeDevice(const TestProjector& projector, FakeTiming* timing,
                                                                    const std::wstring& name, const std::wstring& id,
                                                                    bool derivedInstallsInterfaces) {
    // Without a FakeTiming the device runs on the system clock. The communicator is made anew for
    // each device.
    return std::make_unique<Halvane::DeviceFramework2::OmbrinDevice>(
        name, projector.communicator(), id, nullptr, derivedInstallsInterfaces,
        timing ? timing->timing() : Ombrin::PollingTiming::system());
}

BaseInterface* makeFakeInterface(Device* device, const std::wstring& interfaceTypeName) {
    return new FakeInterface(device, interfaceTypeName);
}

// Held by shared pointer so that the creators in the installed table can refer to it weakly.
struct RecordingCreators::State {
    std::mutex mutex;  // guards both members
    std::vector<Call> calls;
    std::set<Ombrin::InterfaceRow> throwing;
};

RecordingCreators::RecordingCreators() : m_state(std::make_shared<State>()) {
    auto table = std::make_shared<Ombrin::CreationTable>();
    // The table may be kept by others after this object has gone. With a weak reference the
    // creators then find no state and return null, instead of touching a destroyed mutex.
    std::weak_ptr<State> weak = m_state;
    table->warpImpl = [weak](Halvane::DeviceFramework2::OmbrinDevice& device,
                             const std::shared_ptr<Jaydev::JsonInterpreter>& interpreter,
                             const std::shared_ptr<OmbrinSpriteProcessor>& sprites) {
        if (auto state = weak.lock()) {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->calls.push_back({"OmbrinWarpImpl", &device, interpreter.get(), sprites.get(), nullptr});
        }
        return std::shared_ptr<OmbrinWarpImpl>();
    };
    for (std::size_t i = 0; i < Ombrin::kInterfaceRowCount; ++i) {
        // Captured by value in the creator below, since this variable ends with its round of the
        // loop.
        const auto row = static_cast<Ombrin::InterfaceRow>(i);
        (*table)[row] = [weak, row](Halvane::DeviceFramework2::OmbrinDevice& device,
                                    const std::shared_ptr<Jaydev::JsonInterpreter>& interpreter,
                                    const std::shared_ptr<OmbrinSpriteProcessor>& sprites) -> BaseInterface* {
            auto state = weak.lock();
            if (!state)
                return nullptr;
            bool fail = false;
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                // The answer is copied out so that the throw happens without the lock. A call that
                // throws is not recorded, so calls() lists only creators that returned an
                // interface, plus the warp calls.
                fail = state->throwing.count(row) != 0;
            }
            if (fail)
                throw std::runtime_error(std::string("creator of ") + Ombrin::interfaceRowName(row) + " failed");
            BaseInterface* made = makeFakeInterface(&device, Ombrin::interfaceRowTypeName(row));
            std::lock_guard<std::mutex> lock(state->mutex);
            state->calls.push_back({Ombrin::interfaceRowName(row), &device, interpreter.get(), sprites.get(), made});
            return made;
        };
    }
    // Installed last, when every row has its creator, because from here on devices can use the
    // table.
    m_previous = Ombrin::CreationTables::install(std::move(table));
}

RecordingCreators::~RecordingCreators() {
    // Puts back what was in use at construction, so nested recorders have to end in the reverse
    // order of their making.
    Ombrin::CreationTables::install(m_previous);
}

std::vector<RecordingCreators::Call> RecordingCreators::calls() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->calls;
}

std::vector<std::string> RecordingCreators::rows() const {
    std::vector<std::string> names;
    for (const Call& call : calls())
        names.push_back(call.row);
    return names;
}

// Stays in force for the recorder's lifetime; naming the same row twice changes nothing.
void RecordingCreators::throwAt(Ombrin::InterfaceRow row) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->throwing.insert(row);
}

// ---- threads ----------------------------------------------------------------------------------

namespace {
// Whether a task is on its way out. A joined thread can stay in /proc/self/task for a moment
// after pthread_join returns (the kernel wakes the joiner from the middle of the thread's exit),
// but by then the kernel has marked it exiting (PF_EXITING in the flags of its stat line).
bool isExiting(const std::filesystem::path& task) {
    constexpr unsigned long kExitingFlag = 0x4;
    std::ifstream statFile(task / "stat");
    std::string line;
    if (!std::getline(statFile, line))
        return true;  // gone already
    // The name in parentheses may hold blanks: the fields start after the last ')'.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream fields(line.substr(close + 1));
    // Read as text because they are only skipped on the way to the flags, and tpgid is -1 for a
    // process without a terminal.
    std::string state, ppid, pgrp, session, tty, tpgid;
    unsigned long flags = 0;
    if (!(fields >> state >> ppid >> pgrp >> session >> tty >> tpgid >> flags))
        return false;
    // Z is a zombie and X a dead task. The flag catches a thread that is still on its way to one
    // of these states.
    return state == "Z" || state == "X" || (flags & kExitingFlag) != 0;
}

// (thread id, name) of every thread of the process that is not exiting.
std::vector<std::pair<std::string, std::string>> threads() {
    std::vector<std::pair<std::string, std::string>> found;
    std::error_code error;
    // With the error code, a directory that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
        if (isExiting(entry.path()))
            continue;
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        // A thread may end between the listing and this read; it is then left out.
        if (std::getline(comm, name))
            found.emplace_back(entry.path().filename().string(), name);
    }
    return found;
}
}  // namespace

std::vector<std::string> threadNames() {
    std::vector<std::string> names;
    for (const auto& thread : threads())
        names.push_back(thread.second);
    return names;
}

int pollingThreadCount() {
    int count = 0;
    // "Poll Device: " takes 13 of the 15 characters a thread name can have, so "Q6M" is cut to
    // "Q6". Other device names that begin with Q6 are counted too.
    for (const std::string& name : threadNames())
        count += name == "Poll Device: Q6" ? 1 : 0;
    return count;
}

int niceOfThreadNamed(const std::string& name) {
    for (const auto& thread : threads()) {
        if (thread.second != name)
            continue;
        // getpriority() can return -1 as a real nice value, so only errno tells a failure, and it
        // has to be cleared first. Linux accepts a thread id here.
        errno = 0;
        const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(std::stoi(thread.first)));
        if (errno == 0)
            return nice;
    }
    // Nice values run from -20 to 19, so 100 cannot be mistaken for one.
    return 100;
}

}  // namespace OmbrinTest
