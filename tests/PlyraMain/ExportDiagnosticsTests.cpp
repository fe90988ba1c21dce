/*
 * Tests the diagnostic export from folder scan to finished zip. Each test gets a fresh temporary
 * folder of sessions, which is read into a list, shown through a table model and exported by the
 * dialog. The save-file question is answered from a field, message boxes are recorded instead of
 * shown, and settings go through a sandbox, so no test waits for a user. Results are checked in
 * the dialog state, the recorded messages, the stored settings and the zip's own listing.
 */
#include "PlyraMain/dialogs/ExportDiagnosticsDialog.h"
#include "PlyraMain/shell/DiagnosticSessionsModel.h"
#include "DialogTestSupport.h"
#include "Devices/IDiagnostics.h"
#include "Qt/HVLQtGui/TimeSource.h"
#include "RecordingMessageHook.h"
#include "Screenshot.h"
#include "SettingsSandbox.h"

#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QPalette>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

// The diagnostic bundle export over a fixture folder of sessions: what the table shows, the
// bundle's suggested name and contents, and failures.

namespace {

namespace fs = std::filesystem;

/// Answers a fixed diagnostics folder, or throws like a service that was never set up.
class FixtureDiagnostics : public Halvane::IDiagnostics {
public:
    explicit FixtureDiagnostics(std::wstring folder) : m_folder(std::move(folder)) {}
    // An empty folder selects the throwing case; any other text is returned unchanged, even if no
    // such folder exists.
    std::wstring getDiagnosticsDirectory() const override {
        if (m_folder.empty())
            throw std::runtime_error("Invalid diagnostics");
        return m_folder;
    }
    std::wstring getDatedDirectory() const override { return {}; }
    std::wstring getTraceDataDirectory(const std::string&) const override { return {}; }
    std::wstring getDataDirectory() const override { return {}; }
    std::string getDefaultTraceName() const override { return {}; }
    std::string getCurrentTraceName() const override { return {}; }
    void setCurrentTrace(const std::string&) override {}
    std::string createTrace(const std::string&) override { return {}; }

private:
    std::wstring m_folder;
};

/// The dialog with the save-file question answered by the test.
class AnsweredExportDialog : public ExportDiagnosticsDialog {
public:
    using ExportDiagnosticsDialog::ExportDiagnosticsDialog;
    // Must be set before the export starts, because it is read while the export button's handler
    // runs. Left unset, it acts as a cancelled question.
    QString answer;
    QString askedStart;

protected:
    QString askBundlePath(const QString& startPath) override {
        askedStart = startPath;
        return answer;
    }
};

// Creates missing parent folders and writes exactly the given number of bytes, so session sizes
// can be predicted. The file closes on return, before a later setTime call. A failed open records
// a failure and leaves just this helper; the caller goes on.
void writeFile(const fs::path& path, std::size_t bytes) {
    fs::create_directories(path.parent_path());
    QFile file(QString::fromStdString(path.string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(static_cast<int>(bytes), 'x'));
}

// A larger number means an older file. Call it after the file is written, since writing would
// replace the time.
void setTime(const fs::path& path, int secondsAgo) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}

class DiagnosticsExport : public DialogTest::DialogWorld {
protected:
    // The initializers depend on the member order below: the temporary folder must exist before
    // root is taken from it, and root before diagnostics.
    DiagnosticsExport() : root(m_folder.path().toStdString()), diagnostics(root.wstring()) {
        // Three sessions: one without a document, one named without a date, one whose folder
        // name holds a dot and whose data folder holds two documents and another file.
        writeFile(root / "2019-05-03_10-22-41" / "logs" / "Plyra.log", 1000);
        // With the log this makes 1000 + 536 = 1536 bytes, exactly one and a half kilobytes.
        writeFile(root / "2019-05-03_10-22-41" / "Data" / "notes.txt", 536);
        // One byte short of a kilobyte.
        writeFile(root / "Old" / "logs" / "Plyra.log", 1023);
        const fs::path dotted = root / "2020-01-02_03-04-05.1";
        // The four files of this session add up to 2048 + 3 * 10 = 2078 bytes.
        writeFile(dotted / "logs" / "Plyra.log", 2048);
        writeFile(dotted / "Data" / "older.plyrax", 10);
        writeFile(dotted / "Data" / "newer.plyrax", 10);
        writeFile(dotted / "Data" / "newest.txt", 10);
        setTime(dotted / "Data" / "older.plyrax", 500);
        setTime(dotted / "Data" / "newer.plyrax", 100);
        // The most recent file has another extension, so the session's document must be picked by
        // extension first and by time second, giving newer.plyrax.
        setTime(dotted / "Data" / "newest.txt", 0);
        // A plain file beside the session folders must not be counted as a session.
        writeFile(root / "stray.txt", 5);
    }
    QString outputPath(const char* name) const { return QDir(m_output.path()).filePath(name); }
    static QTableView* table(QWidget* dialog) { return dialog->findChild<QTableView*>("tableSessions"); }
    // Adds to the current selection instead of replacing it, so calling with {2} and later with
    // {1} leaves both rows selected.
    void selectRows(QWidget* dialog, std::initializer_list<int> rows) {
        QTableView* view = table(dialog);
        for (int row : rows)
            view->selectionModel()->select(view->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Lists the entry names one per line with the unzip tool, which must be on the path. Sorting
    // makes the result independent of the order in the archive, and duplicate names are kept.
    static QStringList zipEntries(const QString& archive) {
        QProcess unzip;
        unzip.start("unzip", {"-Z1", archive});
        EXPECT_TRUE(unzip.waitForFinished(-1));
        EXPECT_EQ(unzip.exitCode(), 0);
        QStringList entries = QString::fromUtf8(unzip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        entries.sort();
        return entries;
    }

    QTemporaryDir m_folder;
    QTemporaryDir m_output;
    fs::path root;
    FixtureDiagnostics diagnostics;
    PlyraTest::SettingsSandbox settings;
    PlyraTest::RecordingMessageHook messages;
    // The progress dialog's grace delay never runs out: a job that ends keeps it hidden.
    ScopedTimeSource time{std::make_shared<VirtualTimeSource>()};
};

}  // namespace

TEST_F(DiagnosticsExport, ReadsEachSessionNewestFirst) {
    // The undated session comes first, then the dated ones from later to earlier.
    const auto sessions = readDiagnosticSessions(root.wstring(), L".plyrax");
    ASSERT_EQ(sessions.size(), 3u);
    struct Expected {
        const wchar_t *name, *date, *document, *folder;
        std::int64_t size;
    };
    // The name and date drop the ".1" suffix while the folder keeps it, so the folder is what
    // locates the session on disk. A name that is not a date is shown as its own date, and seconds
    // are left out of the dates.
    const Expected expected[] = {
        {L"Old", L"Old", L"", L"Old", 1023},
        {L"2020-01-02_03-04-05", L"2020/01/02 03:04", L"newer.plyrax", L"2020-01-02_03-04-05.1", 2078},
        {L"2019-05-03_10-22-41", L"2019/05/03 10:22", L"", L"2019-05-03_10-22-41", 1536},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sessions[i].name, expected[i].name);
        EXPECT_EQ(sessions[i].date, expected[i].date);
        EXPECT_EQ(sessions[i].document, expected[i].document);
        EXPECT_EQ(sessions[i].folder, expected[i].folder);
        EXPECT_EQ(sessions[i].sizeBytes, expected[i].size);
    }
    // A folder that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(readDiagnosticSessions((root / "missing").wstring(), L".plyrax").empty());
}

TEST_F(DiagnosticsExport, TableShowsDateDocumentAndKilobytes) {
    // Sizes are chosen around the rounding: 1536 / 1024 gives 1 and 1023 / 1024 gives 0, so
    // kilobytes are cut off, not rounded. The last size, 5 * 2^30 bytes, does not fit in 32 bits
    // and must come out as 5242880 KB, grouped as the locale does.
    DiagnosticSessionsModel model({{L"a", L"2019/05/03 10:22", L"", 1536, L"a"},
                                   {L"b", L"Old", L"show.plyrax", 1023, L"b"},
                                   {L"c", L"c", L"", std::int64_t(5) << 30, L"c"}});
    ASSERT_EQ(model.rowCount(), 3);
    ASSERT_EQ(model.columnCount(), 3);
    const auto text = [&](int row, int column) { return model.data(model.index(row, column), Qt::DisplayRole); };
    EXPECT_EQ(text(0, 0).toString(), "2019/05/03 10:22");
    EXPECT_EQ(text(1, 0).toString(), "Old");
    EXPECT_EQ(text(0, 1).toString(), "None");
    EXPECT_EQ(text(1, 1).toString(), "show.plyrax");
    EXPECT_EQ(text(0, 2).toString(), "1 KB");
    EXPECT_EQ(text(1, 2).toString(), "0 KB");
    EXPECT_EQ(text(2, 2).toString(), QLocale().toString(5 * 1024 * 1024) + " KB");
    // The "None" placeholder uses the disabled text colour to set it apart from a real document
    // name; a real name returns no colour and leaves the choice to the view.
    EXPECT_EQ(model.data(model.index(0, 1), Qt::ForegroundRole).value<QColor>(),
              QApplication::palette().color(QPalette::Disabled, QPalette::Text));
    EXPECT_FALSE(model.data(model.index(1, 1), Qt::ForegroundRole).isValid());
    // Row 3 is one past the end and must give an empty value.
    EXPECT_FALSE(model.data(model.index(3, 0), Qt::DisplayRole).isValid());
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Document");
    EXPECT_EQ(model.flags(model.index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

TEST_F(DiagnosticsExport, ExportsTheChosenSessionsIntoOneZip) {
    AnsweredExportDialog dialog(nullptr, L"Plyra", L".plyrax", &diagnostics);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Export Diagnostic Bundle");
    auto* exportButton = child<QPushButton>(&dialog, "btnExport");
    EXPECT_FALSE(exportButton->isEnabled());
    // Row 2 is the 2019 session, which has no document, so the suggested name carries "None" in
    // its place.
    selectRows(&dialog, {2});
    EXPECT_TRUE(exportButton->isEnabled());
    EXPECT_EQ(dialog.suggestedBundleName(), "PlyraDiagnostics_None_2019-05-03_10-22-41.zip");
    // Both sessions are now selected, yet the path asked for below is still named after row 2.
    selectRows(&dialog, {1});

    dialog.answer = outputPath("bundle.zip");
    QTest::mouseClick(exportButton, Qt::LeftButton);
    // With no export folder remembered yet, the question starts in the home folder.
    EXPECT_EQ(dialog.askedStart, QDir::homePath() + "/PlyraDiagnostics_None_2019-05-03_10-22-41.zip");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Two entries come from the 2019 session and four from the 2020 one. Names carry no folder
    // part, so both logs appear as Plyra.log and neither replaces the other. Files with other
    // extensions are included too.
    EXPECT_EQ(zipEntries(dialog.answer),
              (QStringList{"Plyra.log", "Plyra.log", "newer.plyrax", "newest.txt", "notes.txt", "older.plyrax"}));
    EXPECT_TRUE(messages.messages().empty());
    // The folder of the chosen file is remembered, not the file's full path.
    EXPECT_EQ(QSettings().value("exportDiagnosticsPath").toString(), m_output.path());
    EXPECT_TRUE(settings.iniText().contains("exportDiagnosticsPath=" + m_output.path()));

    // The next export starts in the folder chosen last; a cancelled question writes nothing.
    AnsweredExportDialog again(nullptr, L"Plyra", L".plyrax", &diagnostics);
    selectRows(&again, {1});
    EXPECT_EQ(again.suggestedBundleName(), "PlyraDiagnostics_newer.plyrax_2020-01-02_03-04-05.zip");
    // Calls the slot directly, so the dialog need not be shown.
    again.on_btnExport_clicked();
    EXPECT_EQ(again.askedStart, m_output.path() + "/PlyraDiagnostics_newer.plyrax_2020-01-02_03-04-05.zip");
    EXPECT_NE(again.result(), QDialog::Accepted);
}

TEST_F(DiagnosticsExport, AFailedExportRemovesTheZipAndSaysSo) {
    AnsweredExportDialog dialog(nullptr, L"Plyra", L".plyrax", &diagnostics);
    // Row 0 is the undated "Old" session.
    selectRows(&dialog, {0});
    // The session disappears after the list was read.
    fs::remove_all(root / "Old");
    dialog.answer = outputPath("bundle.zip");
    dialog.on_btnExport_clicked();
    // No partial archive may remain at the chosen path.
    EXPECT_FALSE(QFile::exists(dialog.answer));
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].kind, HVLCriticalMessage);
    EXPECT_EQ(messages.messages()[0].text, "The diagnostic bundle could not be exported.");
    // The dialog closes as accepted even after a failure; the single critical message is what
    // tells the user.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(DiagnosticsExport, WithoutDiagnosticsTheTableIsEmpty) {
    FixtureDiagnostics invalid(L"");
    const FixtureDiagnostics missing((root / "missing").wstring());
    // Three ways to have no sessions: a service that throws, a folder that does not exist and no
    // service at all. The dialog must open in each case, with nothing to export.
    const Halvane::IDiagnostics* cases[] = {&invalid, &missing, nullptr};
    for (const Halvane::IDiagnostics* c : cases) {
        AnsweredExportDialog dialog(nullptr, L"Plyra", L".plyrax", c);
        EXPECT_EQ(table(&dialog)->model()->rowCount(), 0);
        EXPECT_FALSE(child<QPushButton>(&dialog, "btnExport")->isEnabled());
    }
}

TEST_F(DiagnosticsExport, Screenshot) {
    // An empty folder name skips the test, so ordinary runs take no picture.
    const QString folder = PlyraTest::screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "the screenshot entry sets the folder";
    AnsweredExportDialog dialog(nullptr, L"Plyra", L".plyrax", &diagnostics);
    // Row 1 has a document, so the picture shows a real name in the selected row and an enabled
    // export button.
    selectRows(&dialog, {1});
    dialog.show();
    EXPECT_FALSE(
        PlyraTest::takeScreenshot(&dialog, folder, "ExportDiagnosticsDialog", {"tableSessions", "btnExport"}).isNull());
}
