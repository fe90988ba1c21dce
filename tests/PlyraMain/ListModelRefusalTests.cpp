#include "PlyraMain/dialogs/KeyValuePairListModel.h"
#include "Qt/HVLQtGui/ToolCombo.h"
#include "DeviceManager/Jaydev/JsonColor.h"
#include "DeviceManager/Jaydev/JsonControl.h"
#include "DeviceManager/Jaydev/JsonTestPattern.h"
#include "DeviceManager/Jaydev/ProcessClock.h"
#include "Testing/ScriptedCommunicator.h"
#include "Common/JsonCompat.h"
#include "LogCapture.h"
#include "ModelTestSupport.h"
#include "RecordingMessageHook.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <gtest/gtest.h>
#include <json/json.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

// The list models of the projector control dialog over JSON devices, which throw parse errors
// for error replies, replies to another request and junk: a refused pick is a warning with the
// device's words, never an exception through the event loop, and a failed read shows nothing.

namespace {

/// How the scripted device answers a request.
enum class Answer { Good, Error, WrongId, Junk };

/// A JSON device over a scripted link: "::get..." requests of one interface answer the current
/// choice 1 and, for lists, the rows 1 "HDMI" and 2 "DVI"; other requests answer success.
/// `reads` and `writes` say how reads and the other requests are answered instead.
class ScriptedJsonDevice {
public:
    ScriptedJsonDevice() {
        m_link.setResponder([this](const std::string& request) { return answer(request); });
    }
    void answerReads(Answer how) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reads = how;
    }
    void answerWrites(Answer how) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_writes = how;
    }
    Communicator* link() { return &m_link; }

private:
    std::string answer(const std::string& request) {
        Json::Value value;
        Common::JsonCompat::parse(request.substr(0, request.find('\n')), value, nullptr);
        const std::string method = value["method"].asString();
        const Json::Int64 id = value["id"].asInt64();
        const bool read = method.find("::get") != std::string::npos;
        Answer how;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            how = read ? m_reads : m_writes;
        }
        std::string reply;
        switch (how) {
        case Answer::Good: {
            const bool list = method.size() > 4 && method.compare(method.size() - 4, 4, "List") == 0;
            const std::string result =
                list ? R"([{"first":1,"second":"HDMI"},{"first":2,"second":"DVI"}])" : (read ? "1" : "true");
            reply = R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"result":)" + result + "}";
            break;
        }
        case Answer::Error:
            reply = R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
                    R"(,"error":{"code":-32000,"message":"Input locked by <b>the operator</b> & co"}})";
            break;
        case Answer::WrongId:
            reply = R"({"jsonrpc":"2.0","id":)" + std::to_string(id + 7) + R"(,"result":true})";
            break;
        case Answer::Junk: reply = "<b>not a reply</b>"; break;
        }
        return reply + std::string(1, '\0');
    }

    ScriptedCommunicator m_link{L"dev:1"};
    Jaydev::ProcessClock::Scope m_clock{[this] { return m_link.nowMs(); }};
    std::mutex m_mutex;  // guards the two answers; the responder runs on the calling thread
    Answer m_reads = Answer::Good;
    Answer m_writes = Answer::Good;
};

struct ListCase {
    const char* model;
    // The model over the device's interface, which it keeps.
    std::function<std::shared_ptr<KeyValuePairListModel>(ToolCombo*, Communicator*)> make;
    const char* shownChoice;  // the text of the device's choice, key 1
    int rowsOfFailedRead;     // the colour list is fixed
};

template <class Model, class Adapter, class... Extra>
std::function<std::shared_ptr<KeyValuePairListModel>(ToolCombo*, Communicator*)> over(Extra... extra) {
    return [extra...](ToolCombo* combo, Communicator* link) -> std::shared_ptr<KeyValuePairListModel> {
        auto adapter = std::make_shared<Adapter>(link, extra...);
        auto model = std::make_shared<Model>(combo, adapter.get(), PowerState(PowerState::kOn));
        // The adapter lives as long as the model.
        return std::shared_ptr<KeyValuePairListModel>(model.get(), [model, adapter](KeyValuePairListModel*) {});
    };
}

struct AnswerCase {
    const char* name;
    Answer answer;
    const char* deviceText;  // what the device's words contain
};

class ListModelRefusal : public testing::Test {
protected:
    PlyraMainTest::ApplicationScope application;
};

}  // namespace

TEST_F(ListModelRefusal, ARefusedPickIsWarnedOnceAndTheNextReadShowsTheDevicesChoice) {
    const ListCase lists[] = {
        {"input", over<InputSelectModel, Jaydev::JsonControl>(), "HDMI", 0},
        {"test pattern", over<InternalTestPatternModel, Jaydev::JsonTestPattern>(nullptr), "HDMI", 0},
        // The colours are the model's own list: key 1 is "Red", row 1.
        {"colour enable", over<ColorEnableModel, JsonColor>(), "Red", 7},
    };
    const AnswerCase answers[] = {
        {"error reply", Answer::Error, "Input locked by <b>the operator</b> & co"},
        {"wrong id", Answer::WrongId, "JSON response id didn't match"},
        {"junk", Answer::Junk, "<b>not a reply</b>"},
    };
    for (const ListCase& list : lists) {
        for (const AnswerCase& refusal : answers) {
            SCOPED_TRACE(std::string(list.model) + ", " + refusal.name);
            ScriptedJsonDevice device;
            ToolCombo combo;
            combo.setDisplayMode(2);
            std::shared_ptr<KeyValuePairListModel> model = list.make(&combo, device.link());
            combo.setModel(model.get());
            const int deviceRow = std::string(list.model) == "colour enable" ? 1 : 0;
            const int otherRow = 1 - deviceRow;

            ASSERT_NO_THROW(model->syncWithDevice());
            ASSERT_TRUE(model->updateUI());
            ASSERT_EQ(model->selectedKey(), 1);
            ASSERT_EQ(combo.currentIndex(), deviceRow);
            EXPECT_EQ(combo.text(), list.shownChoice);
            EXPECT_TRUE(combo.isEnabled());

            // The user picks the other row; the device refuses it.
            device.answerWrites(refusal.answer);
            PlyraTest::RecordingMessageHook messages;
            PlyraTest::LogCapture capture("Plyra.PlyraMain.KeyValuePairListModel");
            ASSERT_NE(combo.menu(), nullptr);
            EXPECT_NO_THROW(combo.menu()->actions().at(otherRow)->trigger());
            ASSERT_EQ(messages.messages().size(), 1u);
            EXPECT_EQ(messages.messages()[0].kind, int(HVLWarningMessage));
            EXPECT_EQ(messages.messages()[0].title, "Projector Properties");
            const QString box = messages.messages()[0].shownText();
            EXPECT_TRUE(box.startsWith(QStringLiteral("The projector refused the %1 \"").arg(list.model)))
                << box.toStdString();
            EXPECT_TRUE(box.contains(refusal.deviceText)) << box.toStdString();
            ASSERT_EQ(capture.entries().size(), 1u);
            EXPECT_EQ(capture.entries()[0].level, "WARN");
            EXPECT_NE(capture.entries()[0].message.find(refusal.deviceText), std::string::npos)
                << capture.entries()[0].message;

            // The next read puts the device's choice back, though the device says what it said.
            device.answerWrites(Answer::Good);
            ASSERT_NO_THROW(model->syncWithDevice());
            EXPECT_TRUE(model->isUpdatePending());
            ASSERT_TRUE(model->updateUI());
            EXPECT_EQ(model->selectedKey(), 1);
            EXPECT_EQ(combo.currentIndex(), deviceRow);
            EXPECT_EQ(combo.text(), list.shownChoice);
            EXPECT_EQ(combo.toolTip(), list.shownChoice);

            // Reads so answered show no choice and no rows, and raise no box.
            device.answerReads(refusal.answer);
            EXPECT_NO_THROW(model->syncWithDevice());
            ASSERT_TRUE(model->updateUI());
            EXPECT_EQ(model->selectedKey(), KeyValuePairListModel::kInvalidItem);
            EXPECT_EQ(model->rowCount(), list.rowsOfFailedRead);
            EXPECT_EQ(combo.currentIndex(), -1);
            EXPECT_EQ(messages.messages().size(), 1u);
        }
    }
}
