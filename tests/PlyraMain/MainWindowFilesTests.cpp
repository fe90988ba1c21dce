/*
 * Drives a real Plyra window through its file commands and checks the document, page, title,
 * settings, files on disk and messages each one leaves behind. The fixture writes small XML
 * documents into a temporary folder, backs their projectors with fake device types, and records
 * message boxes in a hook. Dialogs that run modally block the call that opens them, so whatever
 * answers them is set up before the window is told to act. Settings live in a sandbox that is
 * shared between the test and the window, so a test passes options in and reads the recent list
 * back through plain QSettings objects. Fake type defaults outlive a single test, and a test that
 * changes those of FakeQ6M must put them back.
 */
#include "PlyraMain/shell/Plyra.h"
#include "PlyraMain/shell/FileDialogs.h"
#include "PlyraMain/shell/LoadMessages.h"
#include "PlyraMain/shell/PlyraDiagnostics.h"
#include "PlyraMain/dialogs/SetupWizardDialog.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/warp/ForwardMapMesh.h"
#include "PlyraControl/warp/ForwardMapRBF.h"
#include "PlyraMain/canvas/BlendStateManager.h"
#include "PlyraControl/projector/PlyraProjector.h"
#include "Qt/HVLQtGui/HVLApplicationDialog.h"
#include "Testing/FakeCallLog.h"
#include "Testing/FakeDevice.h"
#include "Testing/FakeDeviceManager.h"
#include "Testing/FakeDeviceType.h"
#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include "CanvasWorld.h"
#include "ModalDialogAnswerer.h"
#include "RecordingMessageHook.h"
#include "Screenshot.h"
#include "SettingsSandbox.h"

#include "ui_Plyra.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// The window's documents: open, save, the title, the recent list, the diagnostics copy, the
// save prompt and New.

namespace fs = std::filesystem;

namespace {

using PlatformTesting::FakeDevice;
using PlatformTesting::FakeDeviceType;

// The diagnostics of this program land in a folder of its own, unless a test before made them.
struct DataFolder {
    // A value already in the environment wins, and the temporary folder then stays unused. The
    // folder member is constructed before this body runs, so its path is ready here. It is deleted
    // with the object, so the object has to live as long as anything still writes diagnostics.
    DataFolder() {
        if (!std::getenv("HALVANE_DATA_DIR"))
            setenv("HALVANE_DATA_DIR", folder.path().toLocal8Bit().constData(), 1);
    }
    QTemporaryDir folder;
};

// The stream is a temporary that closes at the end of the statement, so the whole text is on disk
// when this returns and the window can open the file at once. Binary mode keeps the line ends as
// they are given.
void writeText(const QString& path, const std::string& text) {
    std::ofstream(path.toStdString(), std::ios::binary) << text;
}

// A projector element of a fake type; `version` is its firmware.
std::string projectorText(const std::string& type, const std::string& uid, const std::string& version = "1.0") {
    // The arguments go into the attributes unescaped, so they must not hold quotes, ampersands or
    // angle brackets.
    return "<Projector Width=\"1920\" Height=\"1200\" PortraitMode=\"0\"><device type=\"" + type +
           "\" name=\"n\" UID=\"" + uid + "\" version=\"" + version + "\"><id>1</id></device></Projector>";
}

// Builds a whole document in which each projector appears twice: as a Projector element and as a
// Set of the one configuration, tied together by the same UID. An empty list still gives
// well-formed XML with an empty Configuration. The warp and blend locations are both 1, which the
// demonstration button test relies on.
std::string documentText(const std::string& version,
                         const std::vector<std::pair<std::string, std::string>>& projectors) {
    std::string children;
    std::string sets;
    for (const auto& [type, uid] : projectors) {
        children += projectorText(type, uid);
        // The Set writes its own XML, so the text follows the program's format. Its 1920 by 1200
        // size repeats the Width and Height in projectorText, and the wide text is turned into
        // UTF-8 to match the declaration at the head of the document.
        sets += Common::wideToUtf8(
            PlyraControl::Set(PlyraProjectorUID(Common::utf8ToWide(uid)), {1920, 1200}, L"S", {3, 3}).toXml());
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PlyraConfiguration version=\"" + version + "\">" + children +
           "<Configuration Name=\"a\" WarpLocation=\"1\" BlendLocation=\"1\">" + sets +
           "</Configuration></PlyraConfiguration>";
}

// Replaces the defaults of the named type as a whole, so calling it again also takes away extra
// interfaces or a log that an earlier caller put there. Devices made before the call keep what
// they were made with.
FakeDeviceType& fakeType(const wchar_t* name) {
    FakeDeviceType& type = FakeDeviceType::named(name);
    FakeDevice::Config defaults;
    defaults.with({PlatformTesting::FakeInterface::Warp, PlatformTesting::FakeInterface::Status,
                   PlatformTesting::FakeInterface::TestPattern});
    type.setDeviceDefaults(defaults);
    return type;
}

// Holds one window and its surroundings for each test. The application base is constructed before
// the members, and the members in the order they are declared, so the settings sandbox and the
// message hook stand before the window is made in the constructor body.
class PlyraFiles : public testing::Test, private PlyraTest::CanvasApplication {
protected:
    PlyraFiles() {
        // Static, so the first test makes it and it lasts until the program ends. It comes before
        // the window so that the data folder variable is set by the time the window exists.
        static DataFolder data;
        manager.install();
        fakeType(L"FakeQ6M");
        // This local hides the sandbox member of the same name. The sandbox is already in place,
        // so the values land there and not in the user's settings, and they are written before the
        // window is constructed.
        QSettings settings;
        settings.setValue(QStringLiteral("search/auto"), false);
        // Off by default so that New does not bring up the wizard's dialogs. The wizard test
        // switches it on again for itself.
        settings.setValue(QStringLiteral("optionShowSetupWizard"), false);
        settings.sync();
        window = std::make_unique<Plyra>();
    }
    ~PlyraFiles() override {
        // The window goes first, while the hook, the device manager and the sandbox still exist.
        // Then the shared dialog flags, which are static and would otherwise carry over into the
        // next test, get back the value they had before this window was made.
        window.reset();
        HVLApplicationDialog::dialogFlags = m_previousFlags;
    }

    // Found among the window's children at each call. The pointer is good for as long as the
    // window lives.
    PlyraModel* model() { return window->findChild<PlyraModel*>(); }
    // Names the page on show by its object name from the form, such as IntroPanel or canvasView.
    QString current() {
        return window->findChild<QStackedWidget*>(QStringLiteral("stackedPanels"))->currentWidget()->objectName();
    }
    // Gives a path inside the temporary folder and creates its parent folders, but not the file
    // itself. A name like b/hall.plyrax therefore can be saved to straight away while still not
    // existing.
    QString path(const QString& name) {
        const QString file = folder.path() + QStringLiteral("/") + name;
        QDir().mkpath(QFileInfo(file).absolutePath());
        return file;
    }
    /// Writes a document of `projectors` (type, uid) of that format version at `name`.
    QString document(const QString& name, const std::string& version = "2.10",
                     std::vector<std::pair<std::string, std::string>> projectors = {{"FakeQ6M", "FakeQ6M-1"},
                                                                                    {"FakeQ6M", "FakeQ6M-2"}}) {
        const QString file = path(name);
        writeText(file, documentText(version, projectors));
        return file;
    }
    // Pushes an undo command that does nothing: the document's content stays the same, but it
    // counts as changed and the title gains its star.
    void makeUnclean() { window->addUndoCommand(new QUndoCommand(QStringLiteral("edit"))); }
    std::vector<QString> texts() { return messages.texts(); }

    PlyraTest::SettingsSandbox settings;
    QTemporaryDir folder;
    PlatformTesting::FakeDeviceManager manager;
    PlyraTest::RecordingMessageHook messages;
    std::unique_ptr<Plyra> window;

private:
    // Initialised before the constructor body runs, so it takes the flags as they were before the
    // window was created.
    std::shared_ptr<IApplicationDialogFlags> m_previousFlags = HVLApplicationDialog::dialogFlags;
};

TEST_F(PlyraFiles, AFileOfReachableFakeProjectorsOpensWithoutADialogAndIsClean) {
    window->openConfiguration(document(QStringLiteral("a/hall.plyrax")));
    EXPECT_TRUE(texts().empty());
    ASSERT_NE(model()->document, nullptr);
    EXPECT_EQ(model()->document->getNumberOfProjectors(), 2);
    EXPECT_EQ(current(), QStringLiteral("canvasView"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Halvane Plyra - hall.plyrax"));
    makeUnclean();
    // The star comes from the undo command alone, which shows that the title follows the undo
    // state without a further call.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Halvane Plyra - hall.plyrax *"));
    EXPECT_EQ(QSettings().value(QStringLiteral("recent0")).toString(), path(QStringLiteral("a/hall.plyrax")));
}

TEST_F(PlyraFiles, AFileThatCannotBeUsedSaysWhyAndKeepsTheOpenDocument) {
    // The older document is well formed and is turned down for its version, 1.0. The malformed one
    // carries the accepted version 2.10 but breaks off inside Projector, so it fails in the parser
    // instead.
    const struct {
        const char* name;
        std::string text;
        QString message;  // the start of the one message
    } cases[] = {
        {"older", documentText("1.0", {}),
         QStringLiteral("<p>This file was created by an earlier version of Plyra and cannot be opened.</p>")},
        {"malformed", "<?xml version=\"1.0\"?><PlyraConfiguration version=\"2.10\"><Projector>",
         QStringLiteral("<p>Failed to load Plyra file.</p>")},
    };
    window->openConfiguration(document(QStringLiteral("kept.plyrax")));
    // Kept for comparing identity: a failed load must leave the very same object in place, not an
    // equal one loaded again.
    PlyraManager* kept = model()->document.get();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // Both cases write to the same name, so the second overwrites the first. The open document
        // has another name, which lets the title check tell the two apart.
        const QString file = path(QStringLiteral("bad.plyrax"));
        writeText(file, c.text);
        window->openConfiguration(file);
        ASSERT_EQ(texts().size(), 1u);
        EXPECT_EQ(messages.messages()[0].kind, 3);
        EXPECT_EQ(messages.messages()[0].title, QStringLiteral("Halvane Plyra"));
        EXPECT_TRUE(texts()[0].startsWith(c.message)) << texts()[0].toStdString();
        // The version message is fixed and must match in full. The parse message has a fixed start
        // followed by the parser's own words, so there the start and a greater length are checked.
        if (std::string(c.name) == "older")
            EXPECT_EQ(texts()[0], c.message);
        else
            EXPECT_GT(texts()[0].size(), c.message.size());  // the parser's words follow
        EXPECT_EQ(model()->document.get(), kept);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Halvane Plyra - kept.plyrax"));
        // Checked after a failure too: a load that gives up early must not leave the blend state
        // manager stopped.
        EXPECT_TRUE(model()->getBlendStateManager()->isRunning());
    }
}

TEST_F(PlyraFiles, ANewerFileOpensOnlyWhenTheMismatchDialogIsAccepted) {
    // Version 2.99 brings up the mismatch dialog, while the 2.10 that the other documents carry
    // opens without one.
    const QString file = document(QStringLiteral("newer.plyrax"), "2.99");
    {
        // The answerer must exist before the open call, because that call does not return until
        // the dialog is closed. The block ends its life before the second answerer for the same
        // dialog is made.
        PlyraTest::ModalDialogAnswerer cancel(QStringLiteral("ObsoletePlyraDialog"),
                                              PlyraTest::clickButton(QStringLiteral("cancelButton")));
        window->openConfiguration(file);
        EXPECT_TRUE(cancel.answered());
    }
    EXPECT_TRUE(texts().empty());
    // Nothing was open before, so cancelling leaves the window on its first page with no document
    // view.
    EXPECT_EQ(current(), QStringLiteral("IntroPanel"));
    EXPECT_TRUE(model()->getBlendStateManager()->isRunning());
    {
        PlyraTest::ModalDialogAnswerer accept(QStringLiteral("ObsoletePlyraDialog"),
                                              PlyraTest::clickButton(QStringLiteral("okButton")));
        window->openConfiguration(file);
        EXPECT_TRUE(accept.answered());
    }
    EXPECT_TRUE(texts().empty());
    ASSERT_NE(model()->document, nullptr);
    EXPECT_EQ(model()->document->getNumberOfProjectors(), 2);
    EXPECT_EQ(current(), QStringLiteral("canvasView"));
}

TEST_F(PlyraFiles, UnsupportedFirmwareIsNamedEscapedAndCancellingTheReplacementKeepsTheOldDocument) {
    // The fixture sets up FakeQ6M alone, so this type needs its interfaces before the document
    // naming it is opened.
    fakeType(L"V-Line");
    window->openConfiguration(document(QStringLiteral("kept.plyrax")));
    PlyraManager* kept = model()->document.get();
    messages.clear();
    // The 2.10 here is the format version of the document. The firmware stays at projectorText's
    // default of 1.0, the same as in the FakeQ6M documents that open without a message, so the
    // refusal goes with the V-Line type.
    const QString file = document(QStringLiteral("old-firmware.plyrax"), "2.10", {{"V-Line", "V-1"}});
    // Rejecting this dialog abandons the load as a whole, so the document that was open before
    // must still be there.
    PlyraTest::ModalDialogAnswerer cancel(QStringLiteral("ProjectorRemoveReplaceDialog"), PlyraTest::rejectDialog());
    window->openConfiguration(file);
    EXPECT_TRUE(cancel.answered());
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_TRUE(texts()[0].startsWith(QStringLiteral(
        "<p>The following projectors could not be added because the firmware version is not supported.</p><p> ")))
        << texts()[0].toStdString();
    // Each listed projector is followed by a line break, the last one as well, which is why the
    // list ends in a break, a space and the closing tag.
    EXPECT_TRUE(texts()[0].contains(QStringLiteral("<br> </p>"))) << texts()[0].toStdString();
    EXPECT_EQ(model()->document.get(), kept);
}

TEST_F(PlyraFiles, SavingClearsTheMarkPutsTheFileFirstInTheRecentListAndKeepsOneDiagnosticsCopy) {
    // The list starts as zero, one, target, three. Opening a/hall.plyrax puts that in front and
    // pushes three out: a, zero, one, target. Saving to target moves it from last to first without
    // a second entry: target, a, zero, one. These values are written after the window exists, so
    // the test also needs the list to be read from the settings when a file is opened.
    QSettings preset;
    const QString other[] = {QStringLiteral("/r/zero.plyrax"), QStringLiteral("/r/one.plyrax")};
    const QString target = path(QStringLiteral("b/hall.plyrax"));
    preset.setValue(QStringLiteral("recent0"), other[0]);
    preset.setValue(QStringLiteral("recent1"), other[1]);
    preset.setValue(QStringLiteral("recent2"), target);
    preset.setValue(QStringLiteral("recent3"), QStringLiteral("/r/three.plyrax"));
    preset.sync();

    window->openConfiguration(document(QStringLiteral("a/hall.plyrax")));
    makeUnclean();
    // Giving the document another name makes the plain Save write there, with no Save As dialog to
    // answer. Both files are called hall.plyrax, so the title alone would not show which one was
    // written.
    model()->document->setFilename(target.toStdWString());
    window->on_btnFileFileSave_clicked();
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Halvane Plyra - hall.plyrax"));
    EXPECT_TRUE(QFileInfo::exists(target));
    const QString ini = settings.iniText();
    const QSettings after;
    EXPECT_EQ(after.value(QStringLiteral("recent0")).toString(), target) << ini.toStdString();
    EXPECT_EQ(after.value(QStringLiteral("recent1")).toString(), path(QStringLiteral("a/hall.plyrax")));
    EXPECT_EQ(after.value(QStringLiteral("recent2")).toString(), other[0]);
    EXPECT_EQ(after.value(QStringLiteral("recent3")).toString(), other[1]);
    // The data folder holds one document: b's copy, not a's of the same name.
    const fs::path data(PlyraDiagnostics::getDataSubDirectory());
    // Collects file names with this extension. The order of a directory walk is not fixed, which
    // does not matter here because the results are compared with lists of one name.
    auto documentsIn = [](const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".plyrax")
                names.push_back(entry.path().filename().string());
        return names;
    };
    EXPECT_EQ(documentsIn(data), std::vector<std::string>{"hall.plyrax"});
    // Reads the raw bytes through a stream buffer iterator, which skips no white space, so two
    // files compare exactly.
    auto bytes = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(bytes(data / "hall.plyrax"), bytes(target.toStdString()));
    // The hand-written source in a differs from what Save writes, so this shows that the copy made
    // on opening a was replaced by the copy of b.
    EXPECT_NE(bytes(data / "hall.plyrax"), bytes(path(QStringLiteral("a/hall.plyrax")).toStdString()));

    // A fifth name drops the oldest.
    const QString fifth = path(QStringLiteral("c/fifth.plyrax"));
    // From target, a, zero, one the list becomes fifth, target, a, zero, so the last place now
    // holds zero.
    model()->document->setFilename(fifth.toStdWString());
    window->on_btnFileFileSave_clicked();
    const QSettings last;
    EXPECT_EQ(last.value(QStringLiteral("recent0")).toString(), fifth);
    EXPECT_EQ(last.value(QStringLiteral("recent3")).toString(), other[0]);

    // The data folder holds the last document only; opening that copy keeps it.
    EXPECT_EQ(documentsIn(data), std::vector<std::string>{"fifth.plyrax"});
    const QString copy = QString::fromStdString((data / "fifth.plyrax").string());
    // Here the opened file already lies where its diagnostics copy would go. Clearing out the old
    // copies before copying would delete the very document being opened.
    window->openConfiguration(copy);
    EXPECT_TRUE(fs::exists(data / "fifth.plyrax"));
}

TEST_F(PlyraFiles, YesInTheSavePromptGoesOnOnlyWhenTheSaveSucceeded) {
    window->openConfiguration(document(QStringLiteral("a/hall.plyrax")));
    PlyraManager* kept = model()->document.get();
    makeUnclean();
    // The path helper creates the parent of x but not x, so the folder x/missing does not exist
    // and the save has to fail. Using a missing folder avoids relying on file permissions.
    model()->document->setFilename(path(QStringLiteral("x")).toStdWString() + L"/missing/hall.plyrax");
    QDir(folder.path()).remove(QStringLiteral("x"));
    // The answer is queued before the click because the prompt is shown and answered inside it.
    // Two messages follow: the prompt itself, then the report that saving failed.
    messages.answerNext(QMessageBox::Yes);
    window->on_btnFileFileNew_clicked();
    ASSERT_EQ(texts().size(), 2u);
    EXPECT_EQ(messages.messages()[0].kind, 4);
    EXPECT_EQ(messages.messages()[0].title, QStringLiteral("Save Changes?"));
    EXPECT_EQ(texts()[1],
              QStringLiteral("There was a problem saving your file. Please ensure the file is not read-only "
                             "and not in use by another application and try again."));
    // A failed save must stop New, or the unsaved changes would be lost. The document is the same
    // object and its star is still there.
    EXPECT_EQ(model()->document.get(), kept);
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" *")));

    // Cancel keeps everything too.
    messages.clear();
    messages.answerNext(QMessageBox::Cancel);
    window->on_btnFileFileNew_clicked();
    // One message this time: after Cancel no save is tried, so the failure report does not appear.
    EXPECT_EQ(texts().size(), 1u);
    EXPECT_EQ(model()->document.get(), kept);
}

TEST_F(PlyraFiles, NewWithoutAProjectorGoesBackToTheIntroPanel) {
    window->openConfiguration(document(QStringLiteral("a/hall.plyrax")));
    // The document is unchanged since it was opened, so New shows no save prompt and goes straight
    // to the search dialog.
    PlyraTest::ModalDialogAnswerer search(QStringLiteral("ProjectorSearchDialog"), PlyraTest::rejectDialog());
    window->on_btnFileFileNew_clicked();
    EXPECT_TRUE(search.answered());
    EXPECT_EQ(current(), QStringLiteral("IntroPanel"));
    // The old document is gone, but there is still a document object, now with no projectors. The
    // page follows the lack of projectors, not a null document.
    ASSERT_NE(model()->document, nullptr);
    EXPECT_EQ(model()->document->getNumberOfProjectors(), 0);
    EXPECT_TRUE(texts().empty());
}

TEST_F(PlyraFiles, NewWithAProjectorAppliesTheNewFileOptions) {
    QSettings options;
    options.setValue(QStringLiteral("optionTestPatternGridDensity"), 2);
    options.setValue(QStringLiteral("optionShowTestPattern"), false);
    // Five and four differ on purpose, so that swapped columns and rows would show in the grid
    // check below.
    options.setValue(QStringLiteral("optionWarpResolutionX"), 5);
    options.setValue(QStringLiteral("optionWarpResolutionY"), 4);
    options.sync();
    PlatformTesting::FakeDevice::Config config;
    config.uid = config.name = config.mac = L"P1";
    config.with({PlatformTesting::FakeInterface::Warp, PlatformTesting::FakeInterface::Status,
                 PlatformTesting::FakeInterface::TestPattern});
    // Registers the device under this location text and hands over its ownership. The dialog
    // answer below has to ask createDevice for exactly the same text.
    manager.scriptCreate(L"<device UID=\"P1\"/>", std::make_unique<FakeDevice>(config));
    // The search hands a projector over, as a chosen row does.
    PlyraTest::ModalDialogAnswerer search(QStringLiteral("ProjectorSearchDialog"), [this](QWidget* dialog) {
        Device* device = manager.createDevice(L"<device UID=\"P1\"/>", true, L"");
        // Runs inside the click, while the search dialog is modal. The model is looked up at this
        // point, so the projector goes into the new document rather than the one from before New.
        // Closing the dialog afterwards lets the click handler carry on.
        model()->addProjector(new PlyraProjector(device, &manager));
        dialog->close();
    });
    window->on_btnFileFileNew_clicked();
    EXPECT_TRUE(search.answered());
    EXPECT_EQ(current(), QStringLiteral("canvasView"));
    EXPECT_EQ(window->findChild<ToolCombo*>(QStringLiteral("cmbPlanarTestPatternGridDensity"))->currentIndex(), 2);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Halvane Plyra - Untitled"));
    const PlyraControl::Set* set = model()->document->getConfiguration()->getSet(PlyraProjectorUID(L"P1"));
    ASSERT_NE(set, nullptr);
    Point<int, 2> grid;
    // The set may hold its forward map as a mesh or as an RBF. Both give a resolution, so the
    // check does not depend on which kind a new file starts with.
    if (const auto* mesh = set->getForwardMapMesh())
        grid = mesh->getResolution();
    else if (const auto* rbf = set->getForwardMapRBF())
        grid = rbf->getResolution();
    EXPECT_EQ(grid, (Point<int, 2>(5, 4)));  // columns, rows
    EXPECT_TRUE(model()->getBlendStateManager()->isRunning());
}

TEST_F(PlyraFiles, TheWizardRunsItsTwoStepsAfterTheSearch) {
    QSettings options;
    options.setValue(QStringLiteral("optionShowSetupWizard"), true);
    options.sync();
    // The counter is static and keeps its value between tests, so it is set to zero before the
    // steps are counted.
    SetupWizardDialog::m_stepCount = 0;
    PlatformTesting::FakeDevice::Config config;
    config.uid = config.name = config.mac = L"P1";
    config.with({PlatformTesting::FakeInterface::Warp, PlatformTesting::FakeInterface::Status});
    manager.scriptCreate(L"<device UID=\"P1\"/>", std::make_unique<FakeDevice>(config));
    PlyraTest::ModalDialogAnswerer search(QStringLiteral("ProjectorSearchDialog"), [this](QWidget* dialog) {
        Device* device = manager.createDevice(L"<device UID=\"P1\"/>", true, L"");
        model()->addProjector(new PlyraProjector(device, &manager));
        dialog->close();
    });
    // Both answerers stand before the click because both dialogs open within that one call.
    // Rejecting the properties dialog does not break the wizard off: the count still reaches two
    // and the canvas is shown.
    PlyraTest::ModalDialogAnswerer properties(QStringLiteral("EditPropertiesDialog"), PlyraTest::rejectDialog());
    window->on_btnFileFileNew_clicked();
    EXPECT_TRUE(search.answered());
    EXPECT_TRUE(properties.answered());
    EXPECT_EQ(SetupWizardDialog::m_stepCount, 2u);
    EXPECT_EQ(current(), QStringLiteral("canvasView"));
}

TEST_F(PlyraFiles, LocationsAndTheReadersWordsShowAsTextInTheLoadMessages) {
    // Calls the reporting functions directly, with no file involved. Each special character is
    // escaped once, so <a&b> becomes &lt;a&amp;b&gt;, while the line breaks the function adds
    // itself stay markup.
    reportUnsupportedFirmwareProjectors({L"10.0.0.1 <a&b>", L"10.0.0.2"});
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_TRUE(texts()[0].contains(QStringLiteral("<p> 10.0.0.1 &lt;a&amp;b&gt;<br>10.0.0.2<br> </p>")))
        << texts()[0].toStdString();
    reportLoadFailure(HalvaneParseException(L"expected </Projector> & more"));
    ASSERT_EQ(texts().size(), 2u);
    EXPECT_EQ(texts()[1], QStringLiteral("<p>Failed to load Plyra file.</p>expected &lt;/Projector&gt; &amp; more"));
}

TEST_F(PlyraFiles, SaveAsAsksInTheDefaultFolderAndANameTypedWithoutTheExtensionGetsIt) {
    window->openConfiguration(document(QStringLiteral("a/hall.plyrax")));
    // The file x is never made, but its folder start is. Remembering the path of a file stores its
    // folder, and that is where the dialog should open.
    const QString start = path(QStringLiteral("start/x"));
    rememberDefaultFolder(start);
    QString shownFolder;
    // A start value that no dialog would show, so a name field that was not found cannot pass for
    // one that was empty.
    QString shownName = QStringLiteral("<none>");
    bool answered = false;
    // The dialog is Qt's own here; it is answered once it is the modal widget.
    QTimer poll;
    // The timer fires on each pass of the event loop, including the dialog's own loop inside the
    // click. Ticks that find no file dialog return at once, and the flag stops a later tick from
    // answering a second time.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || answered)
            return;
        answered = true;
        shownFolder = dialog->directory().absolutePath();
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            shownName = name->text();
        // The name is given without its extension: show must be saved as show.plyrax.
        dialog->selectFile(QFileInfo(start).absolutePath() + QStringLiteral("/show"));
        // The cast is needed because accept is protected in QFileDialog but public in QDialog. The
        // call is virtual, so the file dialog's version still runs.
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, which takes the chosen name
    });
    poll.start(0);
    window->on_btnFileFileSaveAs_clicked();
    poll.stop();
    ASSERT_TRUE(answered);
    EXPECT_EQ(shownFolder, QFileInfo(start).absolutePath());
    EXPECT_EQ(shownName, QString());
    const QString saved = QFileInfo(start).absolutePath() + QStringLiteral("/show.plyrax");
    EXPECT_TRUE(QFileInfo::exists(saved));
    EXPECT_EQ(QString::fromStdWString(model()->document->getFilename()), saved);
    EXPECT_EQ(QSettings().value(QStringLiteral("recent0")).toString(), saved);
}

// Clicks the four demonstration buttons and compares the slot calls that reach each projector. The
// blend interface logs the disabled slot as -2, while the warp interface logs the same value as an
// unsigned 32-bit number, 4294967296 - 2 = 4294967294.
TEST_F(PlyraFiles, TheDemonstrationButtonsShowTheDocumentsSlotsOrTheDisabledOnes) {
    // The disabled slot is -2; the warp interface takes its slot unsigned.
    const std::wstring kDisabledWarp = L"WarpInterface::selectWarp(4294967294)";
    const struct {
        const char* button;
        std::vector<std::wstring> calls;  // of each projector, in order; the document's slots are 1
    } cases[] = {
        {"btnTestPatternDemoNative", {kDisabledWarp, L"BlendingInterface::selectBlend(-2)"}},
        {"btnTestPatternDemoWarpsOnly", {L"WarpInterface::selectWarp(1)", L"BlendingInterface::selectBlend(-2)"}},
        {"btnTestPatternDemoBlendsOnly", {kDisabledWarp, L"BlendingInterface::selectBlend(1)"}},
        {"btnTestPatternDemoWarpsAndBlends", {L"WarpInterface::selectWarp(1)", L"BlendingInterface::selectBlend(1)"}},
    };
    auto log = std::make_shared<PlatformTesting::FakeCallLog>();
    // Starts from the type's present defaults, so the warp interface stays and blending is added
    // to it. The log must be in the defaults before the document is opened, since the devices are
    // made from them then.
    FakeDevice::Config defaults = FakeDeviceType::named(L"FakeQ6M").deviceDefaults();
    defaults.with({PlatformTesting::FakeInterface::Blending});
    defaults.log = log;
    FakeDeviceType::named(L"FakeQ6M").setDeviceDefaults(defaults);
    window->openConfiguration(document(QStringLiteral("demo.plyrax")));
    // The two devices are already open and go on writing to the shared log after the type's
    // defaults are put back.
    fakeType(L"FakeQ6M");  // the later tests' devices log nowhere
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Emptied before each click, so calls made while opening or by an earlier button are not
        // counted.
        log->clear();
        QTest::mouseClick(window->findChild<QWidget*>(QString::fromLatin1(c.button)), Qt::LeftButton);
        for (const wchar_t* uid : {L"FakeQ6M-1", L"FakeQ6M-2"}) {
            std::vector<std::wstring> calls;
            // Both devices write to one log, so it is filtered by UID. Other operations are left
            // out, but the order of the two select calls is kept and compared: warp first, then
            // blend.
            for (const auto& call : log->calls())
                if (call.device == uid && (call.operation == L"selectWarp" || call.operation == L"selectBlend"))
                    calls.push_back(call.interface + L"::" + call.operation + L"(" + call.arguments + L")");
            EXPECT_EQ(calls, c.calls);
        }
    }
    EXPECT_TRUE(texts().empty());
}

// The comparison is case-sensitive, so hall.PLYRAX gets a second ending and becomes
// hall.PLYRAX.plyrax. An empty suffix leaves the name alone.
TEST(PlyraFileDialogs, ANameWithoutTheExtensionGetsIt) {
    EXPECT_EQ(withSuffix(QStringLiteral("/a/hall"), QStringLiteral(".plyrax")), QStringLiteral("/a/hall.plyrax"));
    EXPECT_EQ(withSuffix(QStringLiteral("/a/hall.plyrax"), QStringLiteral(".plyrax")),
              QStringLiteral("/a/hall.plyrax"));
    EXPECT_EQ(withSuffix(QStringLiteral("/a/hall.PLYRAX"), QStringLiteral(".plyrax")),
              QStringLiteral("/a/hall.PLYRAX.plyrax"));
    EXPECT_EQ(withSuffix(QStringLiteral("/a/hall"), QString()), QStringLiteral("/a/hall"));
}

TEST_F(PlyraFiles, TheDefaultFolderIsTheRememberedOneElseTheDesktopOrHome) {
    // Nothing has been remembered yet, and the fallback depends on the machine, so the check is
    // just that there is one.
    const QString start = getDefaultFolder();
    EXPECT_FALSE(start.isEmpty());
    const QString file = document(QStringLiteral("d/hall.plyrax"));
    rememberDefaultFolder(file);
    EXPECT_EQ(getDefaultFolder(), QFileInfo(file).absolutePath());
    // A path that is itself a folder is kept as it is, while a file path such as d/hall.plyrax
    // gives the folder it lies in. An empty path is ignored, so the last folder remains.
    rememberDefaultFolder(folder.path());
    EXPECT_EQ(getDefaultFolder(), folder.path());
    rememberDefaultFolder(QString());
    EXPECT_EQ(getDefaultFolder(), folder.path());
}

// Skipped unless a screenshot folder is set, so an ordinary run needs no visible window.
TEST_F(PlyraFiles, Screenshot) {
    const QString shots = PlyraTest::screenshotFolder();
    if (shots.isEmpty())
        GTEST_SKIP() << "the screenshot entry sets the folder";
    window->openConfiguration(document(QStringLiteral("hall.plyrax")));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(PlyraTest::waitForSettledLayout(window.get(), "the window"));
    // Zooming to fit comes after the layout has settled, because the fit depends on the final size
    // of the canvas.
    window->on_btnViewZoomFit_clicked();
    EXPECT_FALSE(PlyraTest::takeScreenshot(window.get(), shots, "Plyra-document",
                                           {"tabWidget", "frameModeRibbon", "canvasView", "statusBar"})
                     .isNull());
}

}  // namespace
