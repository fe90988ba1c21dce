#include "PlyraMain/shell/Plyra.h"
#include "PlyraMain/canvas/CanvasScene.h"
#include "PlyraMain/shell/ProjectorSelection.h"
#include "PlyraControl/projector/PlyraProjector.h"
#include "Qt/HVLQtGui/HVLApplicationDialog.h"
#include "Qt/HVLQtGui/IconHelpers.h"
#include "Device/Commands/DeviceCommands.h"
#include "FakeProjectors.h"
#include "Testing/FakeDevice.h"
#include "Testing/FakeDeviceManager.h"
#include "CanvasWorld.h"
#include "ModalDialogAnswerer.h"
#include "RecordingMessageHook.h"
#include "SettingsSandbox.h"

#include <QColorDialog>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The main window's send commands and its power-on question, on a canvas of two fake projectors.

namespace {

namespace D2 = Halvane::DeviceFramework2::Device;

class PlyraCommands : public testing::Test, private PlyraTest::CanvasApplication {
protected:
    PlyraCommands() {
        manager.install();
        window = std::make_unique<Plyra>();
        for (const wchar_t* uid : {L"P1", L"P2"})
            devices.push_back(&addProjector(uid));
        window->setupGUI();
        for (const wchar_t* uid : {L"P1", L"P2"})
            model()->getProjectorSelection()->changeSelectedProjector(PlyraProjectorUID(uid), true);
        scene = window->findChild<CanvasScene*>();
        EXPECT_NE(scene, nullptr);
        // The fakes hold no memory locations: a send would open the window's properties dialog
        // to ask for them. These tests hold the commands to what they send.
        QObject::disconnect(model(), &PlyraModel::memLocNotSet, window.get(), nullptr);
    }
    ~PlyraCommands() override {
        window.reset();
        HVLApplicationDialog::dialogFlags = m_previousFlags;
    }

    PlatformTesting::FakeDevice& addProjector(const std::wstring& uid) {
        PlatformTesting::FakeDevice::Config config = PlyraTest::fakeProjectorConfig(uid, uid, log);
        const std::wstring description = L"<device UID=\"" + uid + L"\"/>";
        manager.scriptCreate(description, std::make_unique<PlatformTesting::FakeDevice>(config));
        auto& device = dynamic_cast<PlatformTesting::FakeDevice&>(*manager.createDevice(description, true, L""));
        EXPECT_TRUE(model()->addProjector(new PlyraProjector(&device, &manager)));
        return device;
    }
    PlyraModel* model() { return window->findChild<PlyraModel*>(); }
    QToolButton* button(const char* name) {
        auto* found = window->findChild<QToolButton*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    std::vector<bool> sendToggles() {
        std::vector<bool> checked;
        for (const char* name :
             {"btnBlendSendable", "btnBrightnessSendable", "btnMaskSendable", "btnScreenMaskSendable"})
            checked.push_back(button(name)->isChecked());
        return checked;
    }

    PlyraTest::SettingsSandbox settings;
    std::shared_ptr<PlatformTesting::FakeCallLog> log = std::make_shared<PlatformTesting::FakeCallLog>();
    PlatformTesting::FakeDeviceManager manager;
    PlyraTest::RecordingMessageHook messages;
    std::unique_ptr<Plyra> window;
    std::vector<PlatformTesting::FakeDevice*> devices;
    CanvasScene* scene = nullptr;

private:
    std::shared_ptr<IApplicationDialogFlags> m_previousFlags = HVLApplicationDialog::dialogFlags;
};

TEST_F(PlyraCommands, SendAllAsksToEnableTheSwitchedOffLayersFirst) {
    const struct {
        const char* name;
        std::vector<const char*> switchedOff;  // send toggles checked before the click
        QMessageBox::StandardButton answer;
        const char* text;                // empty: no question
        int sent;                        // the layers the model was asked for (1: only the warp send before)
        std::vector<bool> togglesAfter;  // blend, brightness, mask, screen mask
    } cases[] = {
        {"cancelled",
         {"btnMaskSendable", "btnBrightnessSendable"},
         QMessageBox::Cancel,
         "To send all, Plyra needs to enable sending to mask and brightness uniformity.",
         1,
         {false, true, true, false}},
        {"every layer on", {}, QMessageBox::Ok, "", 143, {false, false, false, false}},
        {"mask and brightness uniformity off",
         {"btnMaskSendable", "btnBrightnessSendable"},
         QMessageBox::Ok,
         "To send all, Plyra needs to enable sending to mask and brightness uniformity.",
         143,
         {false, false, false, false}},
        {"blend alone off",
         {"btnBlendSendable"},
         QMessageBox::Ok,
         "To send all, Plyra needs to enable sending to blend.",
         143,
         {false, false, false, false}},
        {"blend, mask and screen mask off",
         {"btnBlendSendable", "btnMaskSendable", "btnScreenMaskSendable"},
         QMessageBox::Ok,
         "To send all, Plyra needs to enable sending to blend, mask and screen mask.",
         143,
         {false, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A warp send first: it is what the model last heard unless Send All sends.
        model()->sendToSelectedProjectors(1);
        ASSERT_EQ(model()->lastSendLayers(), 1);
        for (const char* name :
             {"btnBlendSendable", "btnBrightnessSendable", "btnMaskSendable", "btnScreenMaskSendable"})
            button(name)->setChecked(false);
        for (const char* name : c.switchedOff)
            button(name)->setChecked(true);
        messages.clear();
        if (*c.text)
            messages.answerNext(c.answer);
        button("btnHomeSendAll")->click();
        if (*c.text) {
            ASSERT_EQ(messages.messages().size(), 1u);
            EXPECT_EQ(messages.messages()[0].kind, 0);
            EXPECT_EQ(messages.messages()[0].title, QStringLiteral("Halvane Plyra"));
            EXPECT_EQ(messages.messages()[0].text, QString::fromUtf8(c.text));
        } else {
            EXPECT_TRUE(messages.messages().empty());
        }
        EXPECT_EQ(model()->lastSendLayers(), c.sent);
        EXPECT_EQ(sendToggles(), c.togglesAfter);
        EXPECT_EQ(messages.pendingAnswers(), 0);
    }
}

TEST_F(PlyraCommands, TheSendButtonsSendTheirLayers) {
    const struct {
        const char* layerButton;  // the layer edited first; none for the ribbon buttons
        const char* sendButton;
        int sent;
    } cases[] = {
        {nullptr, "btnHomeSendWarp", 1},
        {nullptr, "btnHomeSendBlend", 142},
        {"btnWarpLayer", "btnSideFixedSend", 1},
        {"btnMapperMaskingLayer", "btnSideFixedSend", 64},
        {"btnBlendMaskingLayer", "btnSideFixedSend", 142},
        {"btnMaskingLayer", "btnSideFixedSend", 142},
        {"btnBrightnessLayer", "btnSideFixedSend", 142},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sendButton);
        if (c.layerButton)
            button(c.layerButton)->click();
        QMetaObject::invokeMethod(window.get(), (std::string("on_") + c.sendButton + "_clicked").c_str());
        EXPECT_EQ(model()->lastSendLayers(), c.sent);
    }
}

TEST_F(PlyraCommands, ThePowerOnQuestionComesOnlyForProjectorsThatAreOff) {
    const QString question = QStringLiteral(
        "This operation requires the projector(s) to be powered on.<br><br>Would you like to power on the "
        "projector(s) now?");
    const struct {
        const char* name;
        std::vector<int> secondStates;  // P2's power states in the order they are asked for
        QMessageBox::StandardButton answer;
        bool asked;
        int continued;
        int cancelled;
        int switchedOn;
    } cases[] = {
        {"all on", {0}, QMessageBox::NoButton, false, 1, 0, 0},
        {"one off, declined", {2}, QMessageBox::No, true, 0, 1, 0},
        {"one off, powered on", {2, 2, 0}, QMessageBox::Yes, true, 1, 0, 1},
        {"one off, default answer", {2, 2, 0}, QMessageBox::NoButton, true, 1, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        devices[0]->command<D2::GetEPowerState>().returns(0);
        devices[1]->command<D2::GetEPowerState>().reset();
        for (int state : c.secondStates)
            devices[1]->command<D2::GetEPowerState>().returns(state);
        devices[1]->command<D2::SetEPowerState>();
        messages.clear();
        log->clear();
        if (c.asked)
            messages.answerNext(c.answer);
        int continued = 0, cancelled = 0;
        window->handlePowerOnProjectorsIfRequired(
            model()->getProjectorList(), PlyraModel::UserResponseCallbacks{[&] { ++continued; }, [&] { ++cancelled; }});
        std::vector<QString> expected;
        if (c.asked)
            expected.push_back(question);
        EXPECT_EQ(messages.texts(), expected);
        if (c.asked) {
            EXPECT_EQ(messages.messages()[0].title, QStringLiteral("Halvane Plyra"));
        }
        EXPECT_EQ(continued, c.continued);
        EXPECT_EQ(cancelled, c.cancelled);
        EXPECT_EQ(log->count(L"Cmd", L"SetEPowerState"), c.switchedOn);
    }
}

QImage iconImage(const QIcon& icon) {
    return icon.pixmap(QSize(16, 16)).toImage();
}

TEST_F(PlyraCommands, AColourButtonKeepsTheChosenColourOnItsIcon) {
    const struct {
        const char* button;
        QColor initial;
    } cases[] = {
        {"btnSphericalTestPattern1Degrees", QColor("#FFFFFF")},
        {"btnSphericalTestPattern5Degrees", QColor("#FF0000")},
        {"btnSphericalTestPattern90Degrees", QColor("#00FF00")},
        {"btnProjectorCentricTestPatternMajor", QColor("#00FF00")},
        {"btnProjectorCentricTestPatternMinor", QColor("#FFFFFF")},
    };
    const QString square = QStringLiteral(":/Plyra/Resources/bullet_square.png");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        QToolButton* colourButton = button(c.button);
        EXPECT_EQ(iconImage(colourButton->icon()), iconImage(recolorIcon(square, c.initial)));
        QColor offered;
        const auto answerWith = [&offered](QColor colour) {
            return [&offered, colour](QWidget* widget) {
                auto* dialog = qobject_cast<QColorDialog*>(widget);
                ASSERT_NE(dialog, nullptr);
                offered = dialog->currentColor();
                dialog->setCurrentColor(colour);
                dialog->accept();
            };
        };
        {
            // The same colour again changes nothing.
            PlyraTest::ModalDialogAnswerer same(QString(), answerWith(c.initial));
            colourButton->click();
            EXPECT_TRUE(same.answered());
            EXPECT_EQ(offered, c.initial);
            EXPECT_EQ(iconImage(colourButton->icon()), iconImage(recolorIcon(square, c.initial)));
        }
        {
            PlyraTest::ModalDialogAnswerer other(QString(), answerWith(QColor("#123456")));
            colourButton->click();
            EXPECT_TRUE(other.answered());
            EXPECT_EQ(iconImage(colourButton->icon()), iconImage(recolorIcon(square, QColor("#123456"))));
        }
        {
            // The next question starts at the stored colour.
            PlyraTest::ModalDialogAnswerer again(QString(), answerWith(QColor("#654321")));
            offered = QColor();
            colourButton->click();
            EXPECT_TRUE(again.answered());
            EXPECT_EQ(offered, QColor("#123456"));
        }
        {
            // A closed dialog keeps the colour.
            PlyraTest::ModalDialogAnswerer closed(QString(), PlyraTest::rejectDialog());
            colourButton->click();
            EXPECT_TRUE(closed.answered());
            EXPECT_EQ(iconImage(colourButton->icon()), iconImage(recolorIcon(square, QColor("#654321"))));
        }
        {
            PlyraTest::ModalDialogAnswerer back(QString(), answerWith(QColor("#123456")));
            colourButton->click();
            EXPECT_TRUE(back.answered());
            EXPECT_EQ(iconImage(colourButton->icon()), iconImage(recolorIcon(square, QColor("#123456"))));
        }
    }
}

}  // namespace
