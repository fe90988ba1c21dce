#include "PlyraMain/dialogs/EditPropertiesDialog.h"
#include "PlyraMain/dialogs/MemoryLocationNameValidator.h"
#include "PlyraMain/dialogs/OptionsDialog.h"
#include "PlyraMain/shell/PlyraUiConstants.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/MemoryLocation.h"
#include "Qt/HVLQtGui/ToolCombo.h"
#include "LogCapture.h"
#include "ModalDialogAnswerer.h"
#include "MemorySlotWorld.h"
#include "Screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

// The new-file wizard: the step captions, the file-properties step over fake projectors, the
// options step over a settings store of its own, and the two steps run as the main window runs
// them, Back included.

namespace {

using PlyraControl::MemoryLocation;

const MemoryLocation kHall(3, 2, -2, L"Hall");
const QString kWizardTitle = QStringLiteral("File Setup Wizard");

/// The wizard as the main window runs it: step 1, then step 2 as long as it answers Back, with
/// the document's location invalid after each Back until step 1 is accepted again.
void runSetupWizard(PlyraModel& model) {
    EditPropertiesDialog properties(&model);
    while (properties.execAsWizardStep(kWizardTitle) == 1) {
        OptionsDialog options;
        if (options.execAsWizardStep(kWizardTitle) != SetupWizardDialog::kBack)
            return;
        model.document->getConfiguration()->setMemoryLocation(MemoryLocation::kInvalidMemoryLocation);
    }
}

class SetupWizardTest : public PlyraMainTest::MemorySlotWorld {
protected:
    SetupWizardTest() : m_previousCount(SetupWizardDialog::m_stepCount) { SetupWizardDialog::m_stepCount = 2; }
    ~SetupWizardTest() override { SetupWizardDialog::m_stepCount = m_previousCount; }

    template <class T>
    static T* child(QObject* parent, const char* name) {
        T* found = parent->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QStringList offered(QWidget* dialog, const char* comboName) {
        QStringList texts;
        auto* combo = child<QComboBox>(dialog, comboName);
        for (int row = 0; row < combo->count(); ++row)
            texts << combo->itemText(row);
        return texts;
    }
    /// A click on the box itself, which a stretched box's middle may miss.
    static void tick(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }
    static QPushButton* okOf(QWidget* dialog) {
        return child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok);
    }
    /// The options as a fresh reader of the settings file finds them.
    QVariant stored(const QString& key) const {
        QSettings written(settings.iniPath(), QSettings::IniFormat);
        written.sync();
        return written.value(key);
    }

private:
    uint64_t m_previousCount;
};

}  // namespace

TEST_F(SetupWizardTest, StepsAreNumberedByTheStepsAliveWhenTheyAreMade) {
    auto first = std::make_unique<EditPropertiesDialog>(&model);
    EXPECT_EQ(first->stepText(), "Step 1 of 2");
    auto second = std::make_unique<OptionsDialog>();
    EXPECT_EQ(second->stepText(), "Step 2 of 2");
    second.reset();
    second = std::make_unique<OptionsDialog>();
    EXPECT_EQ(second->stepText(), "Step 2 of 2");
    second.reset();
    first.reset();
    EXPECT_EQ(OptionsDialog().stepText(), "Step 1 of 2");
}

TEST_F(SetupWizardTest, StandaloneStepsShowNoCaptionAndNoBack) {
    EditPropertiesDialog properties(&model);
    properties.show();
    EXPECT_EQ(properties.windowTitle(), "File Properties");
    EXPECT_TRUE(child<QLabel>(&properties, "labelInstructions")->isHidden());
    EXPECT_EQ(okOf(&properties)->text(), "OK");
    OptionsDialog options;
    options.show();
    EXPECT_EQ(options.windowTitle(), "Options");
    EXPECT_TRUE(child<QPushButton>(&options, "previousStepButton")->isHidden());
    EXPECT_TRUE(child<QCheckBox>(&options, "checkBoxDoNotShowSetupWizard")->isHidden());
    EXPECT_FALSE(child<QCheckBox>(&options, "checkBoxShowWizard")->isHidden());
    EXPECT_EQ(child<QLabel>(&options, "labelInstructions")->text(),
              "These settings are saved and applied to each new file.");
    EXPECT_EQ(child<QPushButton>(&options, "okButton")->text(), "OK");
}

TEST_F(SetupWizardTest, TheNameRuleTakesLettersDigitsUnderscoresAndHyphensOnly) {
    struct Case {
        const char* text;
        QValidator::State state;
    };
    const Case cases[] = {{"Slot_1-a", QValidator::Acceptable}, {"Slöt", QValidator::Acceptable},
                          {"", QValidator::Acceptable},         {"Slot 1", QValidator::Invalid},
                          {"Slot.1", QValidator::Invalid},      {"\xe5\x8d\x81\xe4\xba\x8c", QValidator::Acceptable}};
    MemoryLocationNameValidator validator;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QString text = QString::fromUtf8(c.text);
        int position = 3;
        EXPECT_EQ(validator.validate(text, position), c.state);
        EXPECT_EQ(position, 3);
        EXPECT_EQ(text, QString::fromUtf8(c.text));
    }
}

TEST_F(SetupWizardTest, PropertiesOfferTheCommonSlotsAndNextStoresTheChoice) {
    addProjector(L"A", {1, 4});
    addProjector(L"B", {1, 4});
    setLocation(kHall);
    EditPropertiesDialog dialog(&model);
    EXPECT_EQ(offered(&dialog, "comboBoxWarpMemoryLoc"), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(offered(&dialog, "comboBoxBlendMemoryLoc"), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(child<QComboBox>(&dialog, "comboBoxWarpMemoryLoc")->currentText(), "3");
    EXPECT_EQ(child<QComboBox>(&dialog, "comboBoxBlendMemoryLoc")->currentText(), "2");
    EXPECT_EQ(child<QLineEdit>(&dialog, "lineEditWarpBlendName")->text(), "Hall");
    EXPECT_TRUE(child<QLabel>(&dialog, "labelMessage")->isHidden());
    EXPECT_TRUE(child<QLabel>(&dialog, "labelSaveWarningText")->isHidden());
    setLocation(MemoryLocation::kInvalidMemoryLocation);
    PlyraTest::ModalDialogAnswerer answer("EditPropertiesDialog", [](QWidget* shown) {
        EXPECT_EQ(shown->windowTitle(), kWizardTitle);
        EXPECT_EQ(child<QLabel>(shown, "labelInstructions")->text(), "Step 1 of 2: Define File Properties");
        EXPECT_TRUE(child<QLabel>(shown, "labelInstructions")->isVisible());
        EXPECT_EQ(okOf(shown)->text(), "Next");
        QTest::mouseClick(okOf(shown), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.execAsWizardStep(kWizardTitle), 1);
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(location(), kHall);
}

TEST_F(SetupWizardTest, TheNameFieldKeepsFifteenAllowedCharactersAndNeedsOne) {
    addProjector(L"A", {1, 4});
    setLocation(MemoryLocation(1, 1, -2, L"ABCDEFGHIJKLMNOPQRST"));
    EditPropertiesDialog dialog(&model);
    dialog.show();
    auto* name = child<QLineEdit>(&dialog, "lineEditWarpBlendName");
    EXPECT_EQ(name->text(), "ABCDEFGHIJKLMNO");
    name->clear();
    QTest::keyClicks(name, "a b.c_1-");
    EXPECT_EQ(name->text(), "abc_1-");
    auto* warning = child<QLabel>(&dialog, "labelEmptyNameText");
    EXPECT_FALSE(warning->isVisible());
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_TRUE(warning->isVisible());
    EXPECT_TRUE(child<QLabel>(&dialog, "labelEmptyTextImage")->isVisible());
    EXPECT_EQ(warning->text(), "Please enter a name");
    QTest::mouseClick(okOf(&dialog), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(location(), MemoryLocation(1, 1, -2, L"ABCDEFGHIJKLMNOPQRST"));
    QTest::keyClicks(name, "Z");
    EXPECT_FALSE(warning->isVisible());
    QTest::mouseClick(okOf(&dialog), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(location(), MemoryLocation(1, 1, -2, L"Z"));
}

TEST_F(SetupWizardTest, WithoutACommonSlotTheInputsAreOffAndNextStoresTheInvalidSlots) {
    struct Case {
        const char* name;
        bool silent;
    };
    for (const Case& c : {Case{"disjoint ranges", false}, Case{"a device that cannot answer", true}}) {
        SCOPED_TRACE(c.name);
        model.clear();
        PlyraTest::LogCapture capture("Plyra.PlyraMain.EditPropertiesDialog");
        const std::wstring prefix = c.silent ? L"S" : L"D";
        addProjector(prefix + L"1", {1, 2}, false, c.silent);
        addProjector(prefix + L"2", {3, 4});
        setLocation(kHall);
        std::unique_ptr<EditPropertiesDialog> dialog;
        ASSERT_NO_THROW(dialog = std::make_unique<EditPropertiesDialog>(&model));
        dialog->show();
        EXPECT_TRUE(child<QLabel>(dialog.get(), "labelMessage")->isVisible());
        EXPECT_TRUE(child<QLabel>(dialog.get(), "labelExclamation")->isVisible());
        EXPECT_EQ(child<QLabel>(dialog.get(), "labelMessage")->text(),
                  "The Projectors in the current configuration have no common warp/blend memory location");
        for (const char* input : {"labelWarpBlendName", "lineEditWarpBlendName", "labelWarpMemLoc",
                                  "comboBoxWarpMemoryLoc", "labelBlendMemLoc", "comboBoxBlendMemoryLoc"})
            EXPECT_FALSE(child<QWidget>(dialog.get(), input)->isEnabled()) << input;
        EXPECT_TRUE(okOf(dialog.get())->isEnabled());
        EXPECT_FALSE(child<QLabel>(dialog.get(), "labelSaveWarningText")->isVisible());
        EXPECT_EQ(capture.contains("memory slots of the projectors could not be read"), c.silent);
        QTest::mouseClick(okOf(dialog.get()), Qt::LeftButton);
        EXPECT_EQ(dialog->result(), 1);
        EXPECT_EQ(location(), MemoryLocation(-1, -1, -2, L"Hall"));
    }
}

TEST_F(SetupWizardTest, AnEmptyDocumentOffersSlotOne) {
    EditPropertiesDialog dialog(&model);
    EXPECT_EQ(offered(&dialog, "comboBoxWarpMemoryLoc"), QStringList{"1"});
    EXPECT_EQ(offered(&dialog, "comboBoxBlendMemoryLoc"), QStringList{"1"});
    EXPECT_TRUE(child<QComboBox>(&dialog, "comboBoxWarpMemoryLoc")->isEnabled());
}

TEST_F(SetupWizardTest, BackLeavesTheLocationInvalidAndShowsStepOneAsEntered) {
    addProjector(L"A", {1, 4});
    addProjector(L"B", {1, 4});
    setLocation(kHall);
    std::vector<std::unique_ptr<PlyraTest::ModalDialogAnswerer>> answers;
    std::vector<std::string> seen;
    auto nextAnswer = [&](const char* name, std::function<void(QWidget*)> answer) {
        answers.push_back(std::make_unique<PlyraTest::ModalDialogAnswerer>(name, std::move(answer)));
    };
    nextAnswer("EditPropertiesDialog", [&](QWidget* step1) {
        auto* name = child<QLineEdit>(step1, "lineEditWarpBlendName");
        name->setText("Stage-2");
        child<QComboBox>(step1, "comboBoxWarpMemoryLoc")->setCurrentText("4");
        nextAnswer("OptionsDialog", [&](QWidget* step2) {
            seen.push_back(child<QLabel>(step2, "labelInstructions")->text().toStdString());
            EXPECT_TRUE(child<QPushButton>(step2, "previousStepButton")->isVisible());
            nextAnswer("EditPropertiesDialog", [&](QWidget* again) {
                EXPECT_EQ(location(), MemoryLocation::kInvalidMemoryLocation);
                EXPECT_EQ(child<QLineEdit>(again, "lineEditWarpBlendName")->text(), "Stage-2");
                EXPECT_EQ(child<QComboBox>(again, "comboBoxWarpMemoryLoc")->currentText(), "4");
                child<QDialogButtonBox>(again, "buttonBox")->button(QDialogButtonBox::Cancel)->click();
            });
            QTest::mouseClick(child<QPushButton>(step2, "previousStepButton"), Qt::LeftButton);
        });
        QTest::mouseClick(okOf(step1), Qt::LeftButton);
    });
    runSetupWizard(model);
    ASSERT_EQ(answers.size(), 3u);
    for (const auto& answer : answers)
        EXPECT_TRUE(answer->answered());
    EXPECT_EQ(seen, std::vector<std::string>{"Step 2 of 2: Set New File Options"});
    EXPECT_EQ(location(), MemoryLocation::kInvalidMemoryLocation);
    EXPECT_TRUE(settings.iniText().isEmpty()) << "Back writes no option";
}

TEST_F(SetupWizardTest, OptionsReadTheirDefaultsAndOkWritesAllEight) {
    using namespace PlyraUiConstants;
    OptionsDialog dialog;
    dialog.show();
    EXPECT_EQ(child<QSpinBox>(&dialog, "spinBoxWarpResolutionX")->value(), 3);
    EXPECT_EQ(child<QSpinBox>(&dialog, "spinBoxWarpResolutionY")->value(), 3);
    const std::pair<const char*, bool> ticks[] = {
        {"checkBoxSpringMode", false}, {"checkBoxOffsetLabels", false}, {"checkBoxSelectedPoints", true},
        {"checkBoxTestPattern", true}, {"checkBoxShowWizard", true},    {"checkBoxDoNotShowSetupWizard", false}};
    for (const auto& tick : ticks)
        EXPECT_EQ(child<QCheckBox>(&dialog, tick.first)->isChecked(), tick.second) << tick.first;
    auto* density = child<ToolCombo>(&dialog, "comboBoxGridDensity");
    EXPECT_EQ(density->currentIndex(), 4);
    EXPECT_EQ(density->text(), "Grid Lines");
    EXPECT_TRUE(density->isEnabled());
    tick(child<QCheckBox>(&dialog, "checkBoxOffsetLabels"));
    QTest::mouseClick(child<QPushButton>(&dialog, "okButton"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), 1);
    const std::pair<QString, QVariant> expected[] = {
        {optionWarpResolutionX, 3},        {optionWarpResolutionY, 3},       {optionEnableSpringMode, false},
        {optionEnableOffsetLabels, true},  {optionShowSelectedPoints, true}, {optionShowTestPattern, true},
        {optionTestPatternGridDensity, 4}, {optionShowSetupWizard, true}};
    for (const auto& option : expected) {
        SCOPED_TRACE(option.first.toStdString());
        EXPECT_EQ(stored(option.first).toString(), option.second.toString());
    }
}

TEST_F(SetupWizardTest, FinishWithDoNotShowStoresTheWizardOff) {
    OptionsDialog dialog;
    PlyraTest::ModalDialogAnswerer answer("OptionsDialog", [](QWidget* shown) {
        EXPECT_EQ(child<QPushButton>(shown, "okButton")->text(), "Finish");
        EXPECT_TRUE(child<QCheckBox>(shown, "checkBoxShowWizard")->isHidden());
        auto* doNotShow = child<QCheckBox>(shown, "checkBoxDoNotShowSetupWizard");
        EXPECT_TRUE(doNotShow->isVisible());
        tick(doNotShow);
        QTest::mouseClick(child<QPushButton>(shown, "okButton"), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.execAsWizardStep(kWizardTitle), 1);
    EXPECT_EQ(stored(PlyraUiConstants::optionShowSetupWizard).toString(), "false");
}

TEST_F(SetupWizardTest, AStoredDensityOutsideTheListSelectsNoRowAndIsWrittenClamped) {
    struct Case {
        int stored;
        int written;
    };
    for (const Case& c : {Case{7, 4}, Case{-3, 0}, Case{2, 2}}) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(
            settings.writeIniText(QStringLiteral("[General]\noptionTestPatternGridDensity=%1\n").arg(c.stored)));
        OptionsDialog dialog;
        auto* density = child<ToolCombo>(&dialog, "comboBoxGridDensity");
        EXPECT_EQ(density->text(), c.stored == c.written ? "Medium" : "...");
        QTest::mouseClick(child<QPushButton>(&dialog, "okButton"), Qt::LeftButton);
        EXPECT_EQ(stored(PlyraUiConstants::optionTestPatternGridDensity).toInt(), c.written);
    }
}

TEST_F(SetupWizardTest, OptionWidgetsKeepTheirRulesAndCancelWritesNothing) {
    ASSERT_TRUE(settings.writeIniText(QStringLiteral("[General]\noptionWarpResolutionX=9\noptionWarpResolutionY=2\n")));
    const QString before = settings.iniText();
    OptionsDialog dialog;
    dialog.show();
    auto* columns = child<QSpinBox>(&dialog, "spinBoxWarpResolutionX");
    auto* rows = child<QSpinBox>(&dialog, "spinBoxWarpResolutionY");
    EXPECT_EQ(columns->value(), 9);
    EXPECT_EQ(rows->value(), 2);
    QTest::keyClick(columns, Qt::Key_Up);
    QTest::keyClick(rows, Qt::Key_Down);
    EXPECT_EQ(columns->value(), 9);
    EXPECT_EQ(rows->value(), 2);
    auto* pattern = child<QCheckBox>(&dialog, "checkBoxTestPattern");
    tick(pattern);
    EXPECT_FALSE(child<ToolCombo>(&dialog, "comboBoxGridDensity")->isEnabled());
    tick(pattern);
    EXPECT_TRUE(child<ToolCombo>(&dialog, "comboBoxGridDensity")->isEnabled());
    QTest::mouseClick(child<QPushButton>(&dialog, "cancelButton"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(settings.iniText(), before);
}

TEST_F(SetupWizardTest, Screenshot) {
    const QString folder = PlyraTest::screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "the screenshot entry sets the folder";
    addProjector(L"A", {1, 8});
    setLocation(kHall);
    EditPropertiesDialog properties(&model);
    PlyraTest::ModalDialogAnswerer answerProperties("EditPropertiesDialog", [&](QWidget* shown) {
        EXPECT_FALSE(PlyraTest::takeScreenshot(shown, folder, "EditPropertiesDialog",
                                               {"labelInstructions", "lineEditWarpBlendName", "comboBoxWarpMemoryLoc",
                                                "comboBoxBlendMemoryLoc", "buttonBox"})
                         .isNull());
        QTest::mouseClick(okOf(shown), Qt::LeftButton);
    });
    ASSERT_EQ(properties.execAsWizardStep(kWizardTitle), 1);
    OptionsDialog options;
    PlyraTest::ModalDialogAnswerer answerOptions("OptionsDialog", [&](QWidget* shown) {
        EXPECT_FALSE(PlyraTest::takeScreenshot(shown, folder, "OptionsDialog",
                                               {"labelInstructions", "spinBoxWarpResolutionX", "comboBoxGridDensity",
                                                "checkBoxDoNotShowSetupWizard", "previousStepButton", "okButton"})
                         .isNull());
        QTest::mouseClick(child<QPushButton>(shown, "cancelButton"), Qt::LeftButton);
    });
    EXPECT_EQ(options.execAsWizardStep(kWizardTitle), 0);
}
