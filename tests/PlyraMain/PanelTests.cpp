#include "PlyraMain/dialogs/EmptyPanel.h"
#include "PlyraMain/dialogs/EnterToolButton.h"
#include "PlyraMain/dialogs/IntroPanel.h"
#include "DialogTestSupport.h"
#include "SettingsSandbox.h"
#include "WaitUntil.h"

#include <QCommandLinkButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

// The start page with its recent documents, the empty page's add button and the tool button
// that clicks on Return and Enter.

namespace {

using DialogTest::DialogWorld;

class Panels : public DialogWorld {
protected:
    Panels() { EXPECT_TRUE(sandbox.isValid()); }

    /// Stores `paths` under their keys ("recent0" ...), in a file of the sandbox.
    void storeRecent(const std::vector<std::pair<int, QString>>& paths) {
        QSettings settings;
        for (const auto& [slot, path] : paths)
            settings.setValue(QStringLiteral("recent%1").arg(slot), path);
    }

    QCommandLinkButton* link(IntroPanel& panel, int slot) {
        return child<QCommandLinkButton>(&panel, QStringLiteral("commandIntroRecent%1").arg(slot).toLatin1());
    }

    /// Records the panel's signals in `heard` in the order they come: "clean", "new",
    /// "open:<name>" ("open:null" for a null name).
    void connect(IntroPanel& panel) {
        QObject::connect(&panel, &IntroPanel::cleanFileOpened, [this] { heard.push_back("clean"); });
        QObject::connect(&panel, &IntroPanel::newConfigurationClicked, [this] { heard.push_back("new"); });
        QObject::connect(&panel, &IntroPanel::openConfigurationClicked, [this](const QString& name) {
            heard.push_back(name.isNull() ? QStringLiteral("open:null") : "open:" + name);
        });
    }

    PlyraTest::SettingsSandbox sandbox;
    QTemporaryDir files;
    std::vector<QString> heard;
};

bool makeFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("<PlyraConfiguration/>") > 0;
}

}  // namespace

TEST_F(Panels, WithoutRecentKeysTheLinksHideAndTheEmptyTextShows) {
    IntroPanel panel;
    panel.show();
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_FALSE(link(panel, slot)->isVisible()) << slot;
    auto* empty = child<QLabel>(&panel, "lblRecentDocumentsEmpty");
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), "There are no recent documents.");
    auto* heading = child<QLabel>(&panel, "lblRecentDocuments");
    EXPECT_TRUE(heading->font().bold());
    EXPECT_EQ(heading->font().pointSize(), 9);
    EXPECT_EQ(heading->margin(), 5);
}

TEST_F(Panels, EachStoredKeyShowsItsLinkWhetherOrNotTheFileExists) {
    const QString kept = files.filePath("kept.plyrax");
    const QString gone = files.filePath("deleted.plyrax");
    ASSERT_TRUE(makeFile(kept));
    storeRecent({{0, kept}, {2, gone}});
    IntroPanel panel;
    panel.resize(1200, 600);
    panel.updateRecentFiles();  // the width the texts are elided to
    panel.show();
    EXPECT_TRUE(link(panel, 0)->isVisible());
    EXPECT_FALSE(link(panel, 1)->isVisible());
    EXPECT_TRUE(link(panel, 2)->isVisible());
    EXPECT_FALSE(link(panel, 3)->isVisible());
    EXPECT_FALSE(child<QLabel>(&panel, "lblRecentDocumentsEmpty")->isVisible());
    EXPECT_EQ(link(panel, 2)->text(), "deleted.plyrax");
    EXPECT_EQ(link(panel, 2)->description(), QDir::toNativeSeparators(gone));
    EXPECT_EQ(link(panel, 2)->toolTip(), QDir::toNativeSeparators(gone));
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(link(panel, slot)->shortcut(), QKeySequence(QString::number(slot + 1))) << slot;

    // A narrow page elides the name and path; the tool tip keeps the whole path.
    panel.resize(520, 600);
    panel.updateRecentFiles();
    EXPECT_NE(link(panel, 2)->description(), QDir::toNativeSeparators(gone));
    EXPECT_TRUE(link(panel, 2)->description().endsWith(QChar(0x2026)));
    EXPECT_EQ(link(panel, 2)->toolTip(), QDir::toNativeSeparators(gone));
}

TEST_F(Panels, TheKeyOfAStoredLinkOpensItsPathAfterTheCleanSignal) {
    const QString gone = files.filePath("only/recent2.plyrax");
    storeRecent({{2, gone}});
    IntroPanel panel;
    connect(panel);
    panel.show();
    QApplication::setActiveWindow(&panel);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(link(panel, slot)->isVisible(), slot == 2) << slot;
    // Hidden links take no key: only the third answers.
    // Keys go the way the window system hands them in, through the shortcut map.
    QTest::keyClick(panel.windowHandle(), Qt::Key_1);
    QTest::keyClick(panel.windowHandle(), Qt::Key_4);
    QTest::keyClick(panel.windowHandle(), Qt::Key_3);
    // A shortcut clicks the button the animated way, a moment later.
    ASSERT_TRUE(PlyraTest::waitUntil([&] { return heard.size() >= 2; }, "the third link's click"));
    EXPECT_EQ(heard, (std::vector<QString>{"clean", "open:" + gone}));
}

TEST_F(Panels, TheCommandsOfTheStartPage) {
    struct Case {
        const char* button;
        std::vector<QString> heard;
    };
    const QString path = files.filePath("a.plyrax");
    const Case cases[] = {
        {"commandIntroNew", {"clean", "new"}},
        {"commandIntroOpen", {"clean", "open:null"}},
        {"commandIntroRecent1", {"clean", "open:" + path}},
    };
    storeRecent({{1, path}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        IntroPanel panel;
        heard.clear();
        connect(panel);
        child<QCommandLinkButton>(&panel, c.button)->click();
        EXPECT_EQ(heard, c.heard);
    }
    // A link whose key went away since the page was filled only reports the clean file.
    IntroPanel panel;
    heard.clear();
    connect(panel);
    QSettings().remove("recent1");
    link(panel, 1)->click();
    EXPECT_EQ(heard, std::vector<QString>{"clean"});
}

TEST_F(Panels, TheAddButtonClicksOnReturnAndEnterButNotOnCopyOrPaste) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int adds;
    };
    const Case cases[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, 1}, {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 1},
        {"Space", Qt::Key_Space, Qt::NoModifier, 1},  // the tool button's own click
        {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, 0}, {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, 0},
        {"A", Qt::Key_A, Qt::NoModifier, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmptyPanel panel(nullptr);
        EXPECT_EQ(panel.parent(), nullptr);
        QSignalSpy adds(&panel, &EmptyPanel::addProjector);
        panel.show();
        QApplication::setActiveWindow(&panel);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
        auto* add = child<EnterToolButton>(&panel, "btnProjectorAdd");
        add->setFocus();
        QTest::keyClick(add, c.key, c.modifiers);
        EXPECT_EQ(adds.count(), c.adds);
    }
    EmptyPanel panel(nullptr);
    auto* add = child<EnterToolButton>(&panel, "btnProjectorAdd");
    EXPECT_EQ(add->text(), "ADD");
    EXPECT_FALSE(add->autoRaise());
    EXPECT_EQ(child<QLabel>(&panel, "label")->text(), "To begin, add a projector.");
}
