/*
 * Runs a device against a scripted projector on a loopback address and records what passes between
 * them. TestProjector keeps a list of status items and turns it into the answer to 2010 again
 * after each change, so a change reaches a device when it next asks for the list. RecordingTiming
 * shares one locked state with the functions it hands out, which lets a test read back the sleeps
 * and waits. ConnectedDevice joins these with a settings folder and marks where the connection's
 * own requests end.
 */
#include "DeviceFixtures.h"

#include "CoreApplication.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdlib>
#include <fstream>
#include <set>
#include <stdexcept>

namespace KelvraDeviceTest {

namespace fs = std::filesystem;
using LibKelvra::CPqzMessage;
using PlyraTest::FakePqzProjector;

namespace {

// The call is what counts, not the value: it runs during static initialization, ahead of the
// tests.
const bool application = PlyraTest::addCoreApplication("KelvraDeviceTests");

constexpr bool hostsFitTheLoopbackNet() {
    return kHostEnd <= 255;
}
static_assert(hostsFitTheLoopbackNet(), "the device tests' hosts must stay within 127.0.0.0/24");

// The ampersand has to go first: "a<b" becomes "a&lt;b", which a later replacement of '&' would
// turn into "a&amp;lt;b".
QString escaped(QString text) {
    return text.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;");
}

}  // namespace

std::string hostAddress(Host host) {
    return "127.0.0." + std::to_string(static_cast<int>(host));
}

SettingsFolder::SettingsFolder() {
    std::string pattern = (fs::temp_directory_path() / "kelvradevice-settings-XXXXXX").string();
    // mkdtemp writes the folder's final name over the six X's, so it needs a buffer it may change.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_root = pattern;
    fs::create_directories(m_root / "Halvane");
    // Copied before setenv, which may invalidate the pointer from getenv. A variable that is set
    // but empty is kept as an empty string, apart from one that is not set.
    if (const char* previous = std::getenv("XDG_CONFIG_HOME"))
        m_previous = previous;
    ::setenv("XDG_CONFIG_HOME", m_root.c_str(), 1);
    write(std::string("[ServiceAccount]\nuser=") + kUser + "\npassword=" + kPassword + "\n");
}

SettingsFolder::~SettingsFolder() {
    if (m_previous)
        ::setenv("XDG_CONFIG_HOME", m_previous->c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    // The error_code overload reports failure without throwing, as a destructor must not throw.
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
}

void SettingsFolder::write(const std::string& content, mode_t mode) const {
    // The unnamed stream closes at the end of this statement, so the text is written out before
    // the mode changes. chmod then sets exactly the given bits, whatever the umask removed at
    // creation.
    std::ofstream(iniFile(), std::ios::binary | std::ios::trunc) << content;
    ::chmod(iniFile().c_str(), mode);
}

void SettingsFolder::remove() const {
    std::error_code ignored;
    fs::remove(iniFile(), ignored);
}

QString statusListXml(const std::vector<StatusEntry>& items) {
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<StatusItems>\r\n");
    // Each arg() fills the lowest-numbered marker left, so the value goes in last and a "%1"
    // inside it stays as it is. {360, 2, "1"} gives id 360, type 2 and the name "item 360".
    for (const StatusEntry& item : items)
        text += QStringLiteral(
                    "  <StatusItem><id>%1</id><type>%2</type><name>item %1</name><value>%3</value>"
                    "<category>3</category></StatusItem>\r\n")
                    .arg(item.id)
                    .arg(item.type)
                    .arg(escaped(item.value));
    return text + QStringLiteral("</StatusItems>\r\n");
}

QString fileListXml(const std::vector<QString>& names) {
    QString text = QStringLiteral("<?xml version=\"1.0\"?>\n<FileList>\n\t<Version>1.0</Version>\n\t<Url></Url>\n");
    for (const QString& name : names)
        text += QStringLiteral(
                    "\t<File>\n\t\t<Name>%1</Name>\n\t\t<Size>2048</Size>\n\t\t<Date>2024-03-01</Date>\n"
                    "\t\t<Deletable>0</Deletable>\n\t</File>\n")
                    .arg(escaped(name));
    return text + QStringLiteral("</FileList>\n");
}

std::vector<StatusEntry> TestProjector::defaultStatus() {
    return {{0, 1, "4.2.1"},
            {11, 1, "KP-4K"},
            {360, 2, "1"},
            {378, 1, "lens-a"},
            {403, 1, "00:04:a3:12:34:56"},
            {451, 1, ""},
            {452, 2, "1"},
            {453, 2, "1"},
            {455, 2, "0"},
            {456, 0, "24"},
            {457, 2, "1"},
            {701, 0, "1920"},
            {702, 0, "1200"},
            {814, 1, "kp-stage-left"},
            {998, 0, "1"},
            {1000, 0, "1"}};
}

TestProjector::TestProjector(Host host)
    : m_address(hostAddress(host)), m_fake(m_address, 5001), m_status(defaultStatus()) {
    scriptStatus();
    FakePqzProjector::Reply variant;
    variant.fill = [](CPqzMessage& m) { m.setUInt8(0, 0); };
    m_fake.script(4029, variant);
    setTestPatternFiles({});
}

void TestProjector::scriptStatus() {
    std::vector<StatusEntry> items;
    {
        // Only the copy needs the lock; the text is built from it afterwards, and the reply holds
        // that text by value, independent of m_status.
        std::lock_guard<std::mutex> lock(m_mutex);
        items = m_status;
    }
    FakePqzProjector::Reply list;
    const QString xml = statusListXml(items);
    list.fill = [xml](CPqzMessage& m) { m.setXml(0, xml); };
    m_fake.script(2010, list);
}

void TestProjector::setStatus(const StatusEntry& entry) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        bool replaced = false;
        // An item with this id is changed where it stands, a new id goes to the end: {1000, 0,
        // "0"} alters the last default item, {450, 2, "1"} becomes the 17th.
        for (StatusEntry& item : m_status)
            if (item.id == entry.id) {
                item = entry;
                replaced = true;
            }
        if (!replaced)
            m_status.push_back(entry);
    }
    // Called after the block has released m_mutex, because scriptStatus() locks it again and a
    // std::mutex is not recursive.
    scriptStatus();
}

void TestProjector::removeStatus(int id) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<StatusEntry> kept;
        for (const StatusEntry& item : m_status)
            if (item.id != id)
                kept.push_back(item);
        m_status = kept;
    }
    scriptStatus();
}

void TestProjector::setTestPatternFiles(const std::vector<QString>& names) {
    FakePqzProjector::Reply files;
    const QString xml = fileListXml(names);
    files.fill = [xml](CPqzMessage& m) { m.setXml(0, xml); };
    m_fake.script(1020, files);
}

std::vector<int> TestProjector::oids() const {
    std::vector<int> list;
    for (const CPqzMessage& request : requests())
        list.push_back(request.oid());
    return list;
}

std::vector<CPqzMessage> TestProjector::requestsOf(int oid) const {
    std::vector<CPqzMessage> list;
    for (const CPqzMessage& request : requests())
        if (request.oid() == oid)
            list.push_back(request);
    return list;
}

// Owned jointly by the recorder and the functions it hands out, so a device can still sleep or
// wait after the recorder is gone.
struct RecordingTiming::State {
    mutable std::mutex mutex;  // guards everything below
    std::vector<std::chrono::milliseconds> sleeps;
    std::vector<Wait> waits;
    std::set<int> shortened;
    int httpPort = 80;  // set at construction, then only read
};

RecordingTiming::RecordingTiming(int httpPort) : m_state(std::make_shared<State>()) {
    m_state->httpPort = httpPort;
}

std::function<int(const CPqzMessage&, int)> RecordingTiming::answerWait() const {
    const std::shared_ptr<State> state = m_state;
    return [state](const CPqzMessage& request, int requestedMs) {
        std::lock_guard<std::mutex> lock(state->mutex);
        // The requested limit is noted even when a shorter one is returned: after shorten(2010), a
        // wait of 5000 ms is listed as 5000 but lasts 20.
        state->waits.push_back({request.oid(), requestedMs});
        return state->shortened.count(request.oid()) ? kShortMs : requestedMs;
    };
}

Halvane::KelvraDevice::DeviceTiming RecordingTiming::timing() const {
    Halvane::KelvraDevice::DeviceTiming timing;
    const std::shared_ptr<State> state = m_state;
    timing.sleep = [state](std::chrono::milliseconds duration) {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->sleeps.push_back(duration);
    };
    timing.answerWait = answerWait();
    timing.httpPort = state->httpPort;
    return timing;
}

// Also affects functions handed out earlier, since they look the OID up at each wait.
void RecordingTiming::shorten(int oid) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->shortened.insert(oid);
}

std::vector<std::chrono::milliseconds> RecordingTiming::sleeps() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->sleeps;
}

std::vector<RecordingTiming::Wait> RecordingTiming::waits() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->waits;
}

std::vector<RecordingTiming::Wait> RecordingTiming::waitsOf(int oid) const {
    std::vector<Wait> list;
    for (const Wait& wait : waits())
        if (wait.oid == oid)
            list.push_back(wait);
    return list;
}

bool TestDevice::connectTo(Host host, int port) {
    return connectToDevice(QString::fromStdString(KelvraDeviceTest::hostAddress(host) + ":" + std::to_string(port)));
}

bool boolAt(CPqzMessage message, std::uint32_t index) {
    bool value = false;
    EXPECT_TRUE(message.getBool(index, value)) << "no flag at " << index << " of " << message.oid();
    return value;
}

std::int32_t intAt(CPqzMessage message, std::uint32_t index) {
    std::int32_t value = 0;
    EXPECT_TRUE(message.getInt32(index, value)) << "no integer at " << index << " of " << message.oid();
    return value;
}

std::uint32_t uintAt(CPqzMessage message, std::uint32_t index) {
    std::int32_t value = 0;  // 32-bit integers of either sign read alike
    EXPECT_TRUE(message.getInt32(index, value)) << "no 32-bit integer at " << index << " of " << message.oid();
    // The conversion is modulo 2^32, so a value read as -1 comes back as 4294967295.
    return static_cast<std::uint32_t>(value);
}

QString textAt(CPqzMessage message, std::uint32_t index) {
    QString value;
    EXPECT_TRUE(message.getText(index, value)) << "no text at " << index << " of " << message.oid();
    return value;
}

std::string bytesAt(CPqzMessage message, std::uint32_t index) {
    QByteArray value;
    EXPECT_TRUE(message.getBytes(index, value)) << "no parameter at " << index << " of " << message.oid();
    return value.toStdString();
}

// Members are built in the order of their declaration, so the settings folder and the projector
// are there before the device connects, and the device is destroyed before them. A failed
// connection is recorded as a test failure, but construction goes on.
ConnectedDevice::ConnectedDevice(Host host, int httpPort)
    : projector(host), timing(httpPort), device(timing), m_host(host) {
    EXPECT_TRUE(reconnect());
}

bool ConnectedDevice::reconnect() {
    const bool connected = device.connectTo(m_host);
    // Moves the mark past everything received so far, so commands sent before a reconnect no
    // longer show up in commandRequests().
    m_connectionRequests = projector.requests().size();
    return connected;
}

std::vector<LibKelvra::CPqzMessage> ConnectedDevice::commandRequests() const {
    // requests() returns a new vector at each call, and both iterators must come from the same
    // one.
    const auto all = projector.requests();
    return std::vector<LibKelvra::CPqzMessage>(all.begin() + static_cast<std::ptrdiff_t>(m_connectionRequests),
                                               all.end());
}

}  // namespace KelvraDeviceTest
