/*
 * Opens the dialogs with fixed inputs, compares their texts and flags, and leaves them by button,
 * key or window close to check the number that comes back. Modal calls block, so a
 * ModalDialogAnswerer is set up before each of them and does the pressing while the dialog is up.
 * The about box also depends on state shared by the whole process, namely the application's name
 * and version and the licence resource; helpers change these for a while and put them back.
 */
#include "PlyraMain/dialogs/AboutDialog.h"
#include "PlyraMain/dialogs/KeystonePointsNotification.h"
#include "PlyraMain/dialogs/SaveGeometryBeforeContinuingDialog.h"
#include "DialogTestSupport.h"
#include "ModalDialogAnswerer.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <functional>

// The keystone notice, the unsaved-geometry question and the about box: their texts and what
// each way out of them answers.

// Runs `body` while this program's licence text ":/about/EULA" (AboutTestResources.qrc) is
// away. Outside any namespace: the resource functions are global.
static void withoutTestLicence(const std::function<void()>& body) {
    Q_CLEANUP_RESOURCE(AboutTestResources);
    body();
    // Reached even when an ASSERT in the body fails, because that returns from the body alone; so
    // the licence is back for whatever runs next.
    Q_INIT_RESOURCE(AboutTestResources);
}

namespace {

using DialogTest::DialogWorld;

class Notices : public DialogWorld {};

using Answer = std::function<void(QWidget*)>;

void pressEscape(QWidget* shown) {
    QTest::keyClick(shown, Qt::Key_Escape);
}

// QWidget::close sends the dialog a close event, as the title bar's button does.
void closeWindow(QWidget* shown) {
    shown->close();
}

/// The application's name and version for a test's lifetime.
class ScopedApplicationNames {
public:
    // Saves the old names in the initialiser list, before the body overwrites them, so that the
    // destructor can restore them.
    ScopedApplicationNames(const QString& name, const QString& version)
        : m_name(QCoreApplication::applicationName()), m_version(QCoreApplication::applicationVersion()) {
        QCoreApplication::setApplicationName(name);
        QCoreApplication::setApplicationVersion(version);
    }
    ~ScopedApplicationNames() {
        QCoreApplication::setApplicationName(m_name);
        QCoreApplication::setApplicationVersion(m_version);
    }

private:
    QString m_name, m_version;
};

}  // namespace

// The answers are QDialog's own results: 1 for accepted, and 0 for rejected, which the cancel
// button, Escape and closing the window share.
TEST_F(Notices, TheKeystoneNoticeContinuesWithOneAndOtherwiseAnswersZero) {
    struct Case {
        const char* name;
        Answer answer;
        int result;
    };
    const Case cases[] = {
        {"continue", PlyraTest::clickButton("btnContinue"), 1},
        {"cancel", PlyraTest::clickButton("btnCancel"), 0},
        {"escape", pressEscape, 0},
        {"close button", closeWindow, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        KeystonePointsNotification notice(&parent);
        EXPECT_EQ(notice.windowTitle(), "Keystone Points");
        EXPECT_EQ(child<QLabel>(&notice, "lblKeystonePointsNotification")->text(),
                  "One or more projectors has fewer than 25 grid points.");
        EXPECT_EQ(child<QLabel>(&notice, "label_2")->text(),
                  "Keystone mode may cause undesired distortion. Consider increasing grid size before keystoning. ");
        EXPECT_FALSE(child<QLabel>(&notice, "label")->pixmap(Qt::ReturnByValue).isNull());
        EXPECT_TRUE(notice.windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
        PlyraTest::ModalDialogAnswerer answerer("KeystonePointsNotification", c.answer);
        EXPECT_EQ(notice.exec(), c.result);
        EXPECT_TRUE(answerer.answered());
    }
}

TEST_F(Notices, TheUnsavedGeometryQuestionAnswersSaveDiscardOrCancel) {
    struct Case {
        const char* name;
        Answer answer;
        // Three outcomes, so accepted or rejected alone would not do: 1 saves, 2 discards and 0
        // cancels. Escape and closing the window count as cancel, not as discard. Return without a
        // click gives 1, as the save button is the default.
        int result;
    };
    const Case cases[] = {
        {"save", PlyraTest::clickButton("saveButton"), 1},
        {"discard", PlyraTest::clickButton("discardButton"), 2},
        {"cancel", PlyraTest::clickButton("cancelButton"), 0},
        {"escape", pressEscape, 0},
        {"close button", closeWindow, 0},
        {"return on the default button", [](QWidget* shown) { QTest::keyClick(shown, Qt::Key_Return); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool looked = false;
        // ask() makes the dialog itself and returns only a number, so the texts can be read only
        // in here, while the dialog is up.
        PlyraTest::ModalDialogAnswerer answerer("SaveGeometryBeforeContinuingDialog", [&](QWidget* shown) {
            looked = true;
            EXPECT_EQ(shown->windowTitle(), " Unsaved Warps and Blends ");
            EXPECT_EQ(shown->parent(), nullptr);
            EXPECT_EQ(shown->findChild<QPushButton*>("discardButton")->text(), " Discard Changes  ");
            EXPECT_EQ(shown->findChild<QLabel*>("label_2")->text(),
                      "The current warp and blend are not saved. Proceeding with this operation may cause data to "
                      "be lost.");
            // Comes last, because it closes the dialog that the checks above read from.
            c.answer(shown);
        });
        EXPECT_EQ(SaveGeometryBeforeContinuingDialog::ask(), c.result);
        EXPECT_TRUE(looked);
    }
}

TEST_F(Notices, TheAboutBoxShowsNameVersionBuildAndTheNoticeYears) {
    // Set before any box is made; the main label joins the two as "Halvane Plyra 2.11".
    ScopedApplicationNames names("Halvane Plyra", "2.11");
    // `details` is the build text without its leading "Build ", and `notice` the line with the
    // range of years. A null `notice` stands for a build text without a date, where the range ends
    // in the compile year. "Build " alone leaves no details, so that row is hidden.
    struct Case {
        const char* build;
        bool buildShown;
        const char* details;
        const char* notice;
    };
    // __DATE__ has the form "Jan  5 2024", so the last four characters are the year.
    const QString compiledYear = QStringLiteral(__DATE__).right(4);
    const Case cases[] = {
        {"Build 1.2.3.4 Jan  5 2024", true, "1.2.3.4 Jan  5 2024", "Copyright 2012-2024"},
        {"Build 2.11.0.4 Dec 19 2026", true, "2.11.0.4 Dec 19 2026", "Copyright 2012-2026"},
        {"Build ", false, "", nullptr},
        {"Build 3.0", true, "3.0", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.build);
        AboutDialog about(c.build, "2012", Qt::Dialog | Qt::WindowContextHelpButtonHint);
        // Shown before the checks, since isVisible is false for a child of a hidden window.
        about.show();
        EXPECT_EQ(about.windowTitle(), "About");
        EXPECT_EQ(about.parent(), nullptr);
        EXPECT_FALSE(about.windowFlags() & Qt::WindowContextHelpButtonHint);
        EXPECT_EQ(child<QLabel>(&about, "mainLabel")->text(), "Halvane Plyra 2.11");
        auto* details = child<QLabel>(&about, "buildDetails");
        EXPECT_EQ(details->isVisible(), c.buildShown);
        EXPECT_EQ(child<QLabel>(&about, "label_3")->isVisible(), c.buildShown);
        if (c.buildShown) {
            EXPECT_EQ(details->text(), c.details);
        }
        // No patent address to give: the row is hidden.
        EXPECT_FALSE(child<QLabel>(&about, "labelPatent")->isVisible());
        EXPECT_FALSE(child<QLabel>(&about, "labelPatentList")->isVisible());
        const QString notice = c.notice ? QString(c.notice) : "Copyright 2012-" + compiledYear;
        EXPECT_EQ(child<QLabel>(&about, "labelNotice")->text(), notice);
        auto* logo = child<QLabel>(&about, "logoLabel");
        ASSERT_FALSE(logo->pixmap(Qt::ReturnByValue).isNull());
        EXPECT_EQ(logo->size(), logo->pixmap(Qt::ReturnByValue).size());
        EXPECT_EQ(about.minimumSize(), about.maximumSize());  // fixed
    }
    // Close rejects.
    AboutDialog about("Build 1.2.3.4 Jan  5 2024", "2012", Qt::Dialog);
    PlyraTest::ModalDialogAnswerer answerer("AboutDialog", [](QWidget* shown) {
        shown->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Close)->click();
    });
    EXPECT_EQ(about.exec(), 0);
    EXPECT_TRUE(answerer.answered());
}

TEST_F(Notices, TheAboutBoxShowsTheLicenceAsPlainTextAndNoBoxWithoutOne) {
    {
        // The inner scope destroys this box before the licence is taken away below.
        AboutDialog about("Build 1.2.3.4 Jan  5 2024", "2012", Qt::Dialog);
        about.show();
        auto* licence = child<QPlainTextEdit>(&about, "licenceText");
        ASSERT_NE(licence, nullptr);
        EXPECT_TRUE(licence->isVisible());
        EXPECT_TRUE(licence->isReadOnly());
        EXPECT_NE(licence->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // The markup stays text.
        EXPECT_EQ(licence->toPlainText(), "Licence line 1\n<b>not bold</b>");
        // The newline splits the text into two blocks; begin().next() is the second, the one with
        // the tags, and its format must not be bold.
        EXPECT_EQ(licence->document()->blockCount(), 2);
        EXPECT_FALSE(licence->document()->begin().next().charFormat().font().bold());
    }
    withoutTestLicence([&] {
        // Makes sure that the resource is really gone, or the hidden text box below would prove
        // nothing. A failure leaves the lambda only.
        ASSERT_FALSE(QFile::exists(":/about/EULA"));
        AboutDialog about("Build 1.2.3.4 Jan  5 2024", "2012", Qt::Dialog);
        about.show();
        auto* licence = child<QPlainTextEdit>(&about, "licenceText");
        ASSERT_NE(licence, nullptr);
        // The widget is still made, only hidden.
        EXPECT_FALSE(licence->isVisible());
        EXPECT_EQ(about.minimumSize(), about.maximumSize());  // still fixed, without the box
    });
    EXPECT_TRUE(QFile::exists(":/about/EULA"));
}
