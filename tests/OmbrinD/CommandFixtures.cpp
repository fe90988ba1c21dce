#include "CommandFixtures.h"

#include "DeviceManager/Ombrin/patterns/OmbrinSpriteProcessor.h"
#include "Devices/PatternInterfaces.h"

namespace OmbrinTest {

void CommandLog::add(const std::string& event) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.push_back(event);
}

std::vector<std::string> CommandLog::events() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}

void CommandLog::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.clear();
    m_waitedMs = 0;
}

int CommandLog::waitedMs() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waitedMs;
}

void CommandLog::addWait(int ms) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waitedMs += ms;
}

namespace {

std::string flag(bool on) {
    return on ? "1" : "0";
}

class RecordingTestPattern : public TestPatternInterface {
public:
    RecordingTestPattern(Device* device, std::shared_ptr<CommandLog> log)
        : TestPatternInterface(device), m_log(std::move(log)) {}
    int getInternalTestPattern() override { return m_shown; }
    void setInternalTestPattern(unsigned number) override {
        m_shown = static_cast<int>(number);
        m_log->add("setInternalTestPattern " + std::to_string(number));
    }
    const std::vector<TestPatternItem>& getInternalTestPatternList() override { return m_internalTestPatterns; }
    void clearPointTestPattern() override {}
    void setPointTestPatternColor(TestPatternColour) override {}
    void enablePointTestPattern(bool) override {}
    void addPointTestPattern(const std::vector<Point<int, 2>>&) override {}
    void setPointTestPattern(const std::vector<Point<int, 2>>&) override {}
    void flushUserTestPattern() override {}
    void clearUserTestPattern() override {}
    void showUserTestPatternGrid(int, int, int, int, int) override {}
    bool isInternalTestPatternShowing() override { return m_shown != 0; }
    void drawBoxes(const std::vector<Point<int, 2>>&, int, int, int, int, int) override {}
    void drawLines(int, int, int, int, int, int, int) override {}

private:
    std::shared_ptr<CommandLog> m_log;
    int m_shown = 0;
};

class RecordingUserTestPattern : public UserTestPatternInterface {
public:
    RecordingUserTestPattern(Device* device, std::shared_ptr<CommandLog> log,
                             std::shared_ptr<OmbrinSpriteProcessor> sprites)
        : UserTestPatternInterface(device), m_log(std::move(log)), m_sprites(std::move(sprites)) {}
    void flushUserTestPattern(bool wait) override {
        m_log->add("flushUserTestPattern " + flag(wait) + " " + m_sprites->defaultWarpLocation());
    }
    void clearUserTestPattern(bool wait) override {
        m_log->add("clearUserTestPattern " + flag(wait) + " " + m_sprites->defaultWarpLocation());
        if (wait)
            m_log->addWait(100);
    }
    void showUserTestPatternGrid(int, int, int, int, int) override {}
    void drawBoxes(const std::vector<Point<int, 2>>& centres, int width, int height, int red, int green,
                   int blue) override {
        m_log->add("drawBoxes " + m_sprites->defaultWarpLocation() + " " + flag(m_sprites->isSubliminalEnabled()) +
                   " " + std::to_string(centres.size()) + " " + std::to_string(width) + " " + std::to_string(height) +
                   " " + std::to_string(red) + " " + std::to_string(green) + " " + std::to_string(blue));
    }
    void drawLines(int, int, int, int, int, int, int) override {}
    bool isUserTestPatternDisplayed() override { return false; }
    unsigned getBoxLimit() const override { return 100; }

private:
    std::shared_ptr<CommandLog> m_log;
    std::shared_ptr<OmbrinSpriteProcessor> m_sprites;
};

class RecordingCheckPattern : public CheckPatternInterface {
public:
    RecordingCheckPattern(Device* device, std::shared_ptr<CommandLog> log)
        : CheckPatternInterface(device), m_log(std::move(log)) {}
    void displayCheckPattern(int, int, int, int, bool, bool, bool) override {}
    void clearCheckPattern(bool sync) override { m_log->add("clearCheckPattern " + flag(sync)); }

private:
    std::shared_ptr<CommandLog> m_log;
};

}  // namespace

RecordingPatterns::RecordingPatterns() : m_log(std::make_shared<CommandLog>()) {
    auto table = std::make_shared<Ombrin::CreationTable>();
    std::shared_ptr<CommandLog> log = m_log;
    (*table)[Ombrin::InterfaceRow::TestPattern] =
        [log](Halvane::DeviceFramework2::OmbrinDevice& device, const std::shared_ptr<Jaydev::JsonInterpreter>&,
              const std::shared_ptr<OmbrinSpriteProcessor>&) { return new RecordingTestPattern(&device, log); };
    (*table)[Ombrin::InterfaceRow::UserTestPattern] = [log](Halvane::DeviceFramework2::OmbrinDevice& device,
                                                            const std::shared_ptr<Jaydev::JsonInterpreter>&,
                                                            const std::shared_ptr<OmbrinSpriteProcessor>& sprites) {
        return new RecordingUserTestPattern(&device, log, sprites);
    };
    (*table)[Ombrin::InterfaceRow::CheckPattern] =
        [log](Halvane::DeviceFramework2::OmbrinDevice& device, const std::shared_ptr<Jaydev::JsonInterpreter>&,
              const std::shared_ptr<OmbrinSpriteProcessor>&) { return new RecordingCheckPattern(&device, log); };
    m_previous = Ombrin::CreationTables::install(std::move(table));
}

RecordingPatterns::~RecordingPatterns() {
    Ombrin::CreationTables::install(m_previous);
}

std::string moduleTable(int geometry, int ssl) {
    std::string text = R"([{"module":"geometry","version":)" + std::to_string(geometry) +
                       R"(},{"module":"sprites","version":3},{"module":"testPattern","version":1},)"
                       R"({"module":"checks","version":1})";
    if (ssl >= 0)
        text += R"(,{"module":"ssl","version":)" + std::to_string(ssl) + "}";
    return text + "]";
}

Halvane::DeviceFramework2::Device::CmdResultCallbacks CallbackRecord::callbacks(bool withFailure) {
    Halvane::DeviceFramework2::Device::CmdResultCallbacks made;
    made.success = [this](std::shared_ptr<Halvane::DeviceFramework2::Device::Cmd> cmd) {
        ++successes;
        lastCommand = std::move(cmd);
    };
    if (withFailure) {
        made.failure = [this](std::shared_ptr<Halvane::DeviceFramework2::Device::Cmd> cmd, const std::exception& e) {
            ++failures;
            failureText = e.what();
            lastCommand = std::move(cmd);
        };
    }
    return made;
}

Json::Value paramsOf(const std::string& requestText) {
    return json(requestText)["params"];
}

}  // namespace OmbrinTest
