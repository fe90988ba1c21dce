#include "OutsideLibraryRules.h"
#include "TsanRules.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace {

const char* const kUsage =
    "\n\nUsage:\n\n"
    "Plyra.exe [plyrafile.plyrax] [-export [warp] [blend] [mask]]\n"
    "  [plyrafile.plyrax] - launch Plyra with specified .plyrax file\n"
    "  [-export [warp] [blend] [mask]] - export PGM files from specified .plyrax file, including warp and/or blend "
    "and/or mask information\n\n"
    "Examples:\n\n"
    "  \"Plyra.exe myfile.plyrax\"\n"
    "  -Launches Plyra and automatically loads myfile.plyrax\n\n"
    "  \"Plyra.exe myfile.plyrax -export blend\"\n"
    "  -Exports blend data for all projectors contained inside myfile.plyrax into individually named PGM files\n\n"
    "  \"Plyra.exe myfile.plyrax -export blend mask\"\n"
    "  -Exports blend and mask data for all projectors contained inside myfile.plyrax into individually named PGM "
    "files\n\n";

/// Runs the program as a user on a machine without display would: in a working folder of its
/// own, with its data and settings folders in a temporary place.
class Launcher : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        QDir(m_home.path()).mkpath("work");
        m_work = m_home.filePath("work");
    }

    int run(const QStringList& arguments, bool display = false) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("QT_QPA_PLATFORM");
        if (display)
            environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("HALVANE_DATA_DIR", m_home.filePath("data"));
        environment.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
        environment.insert("XDG_RUNTIME_DIR", m_home.path());
        // In the sanitizer builds the program gets the rules for the outside libraries it runs.
        writeRules("leak-rules.txt", PlyraTest::kQtOffscreenLeakRule);
        writeRules("thread-rules.txt", PlyraTest::kTsanTbbAndEmbreeRules.data());
        environment.insert("ASAN_OPTIONS", PlyraTest::kOutsideLibraryAsanOptions);
        environment.insert("LSAN_OPTIONS", "suppressions=" + m_home.filePath("leak-rules.txt"));
        environment.insert("TSAN_OPTIONS", "suppressions=" + m_home.filePath("thread-rules.txt"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(m_work);
        process.start(PLYRA_PROGRAM, arguments);
        EXPECT_TRUE(process.waitForFinished(-1));
        m_output = process.readAllStandardOutput().toStdString();
        m_errors = process.readAllStandardError().toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << m_errors;
        return process.exitCode();
    }

    void writeRules(const QString& name, const char* rules) {
        QFile file(m_home.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(rules);
    }

    QStringList workFiles() const { return QDir(m_work).entryList(QDir::Files, QDir::Name); }
    static QString example(const char* name) { return QStringLiteral(PLYRA_EXAMPLES_DIR "/") + name; }

    QTemporaryDir m_home;
    QString m_work;
    std::string m_output;
    std::string m_errors;
};

}  // namespace

TEST_F(Launcher, ABareExportOptionPrintsTheUsage) {
    EXPECT_EQ(run({"hall.plyrax", "-export"}), 255);
    EXPECT_EQ(m_output, std::string("\nInvalid arguments to -export option specified") + kUsage);
    EXPECT_EQ(run({"hall.plyrax", "-export", "colour"}), 255);
    EXPECT_EQ(m_output, std::string("\nInvalid arguments to -export option specified") + kUsage);
}

TEST_F(Launcher, TheDocumentPathComesBeforeTheOption) {
    EXPECT_EQ(run({"-export", "warp", "hall.plyrax"}), 255);
    EXPECT_EQ(m_output, "\nExiting : Specified file does not exist; []");

    // A path split at its blank by the shell is joined again.
    EXPECT_EQ(run({"C:\\My", "Shows\\hall.plyrax", "-export", "warp", "extra"}), 255);
    EXPECT_EQ(m_output, "\nExiting : Specified file does not exist; [C:\\My Shows\\hall.plyrax]");
}

TEST_F(Launcher, AnUnparsableDocumentIsReported) {
    QFile broken(m_work + "/hall.plyrax");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a document");
    broken.close();
    EXPECT_EQ(run({"hall.plyrax", "-export", "mask"}), 255);
    EXPECT_EQ(
        m_output,
        "\nExiting : Caught exception loading PlyraManager for file [hall.plyrax]; expected badly formatted file");
}

TEST_F(Launcher, ExportsTheStageWithoutDisplayAndLogsTheMachine) {
    EXPECT_EQ(run({example("three-projector-stage.plyrax"), "-EXPORT", "Blend", "mask"}), 0) << m_errors;
    EXPECT_EQ(m_output, "\nExporting [blend|mask] PGM files for 3 projectors from Plyra file [" +
                            example("three-projector-stage.plyrax").toStdString() + "]\nExport complete");
    EXPECT_EQ(workFiles(), (QStringList{"Stage centre-blend.pgm", "Stage centre-mask.pgm", "Stage left-blend.pgm",
                                        "Stage left-mask.pgm", "Stage right-blend.pgm", "Stage right-mask.pgm"}));

    // The run had its diagnostics session, and its log holds the machine's lines.
    const QDir sessions(m_home.filePath("data/Halvane/Halvane Plyra 2.11/Diagnostics"));
    const QStringList names = sessions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(names[0].size(), 19);
    QFile log(sessions.filePath(names[0] + "/logs/DEFAULT.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray lines = log.readAll();
    for (const char* line : {"System - Total RAM in System: ", " Version: ", "System - Video Controller Name: ",
                             "System - Video Controller Driver Version: "})
        EXPECT_TRUE(lines.contains(line)) << line << "\n" << lines.toStdString();
    EXPECT_TRUE(QFile::exists(m_home.filePath("data/Halvane/Halvane Plyra 2.11/logging.properties")));
}

TEST_F(Launcher, WarpsComeFromTheControlPointSetsOnly) {
    EXPECT_EQ(run({example("three-projector-stage.plyrax"), "-export", "warp"}), 0) << m_errors;
    EXPECT_EQ(workFiles(), (QStringList{"Stage left-warp.pgm", "Stage right-warp.pgm"}));
    EXPECT_EQ(run({example("two-projector-wall.plyrax"), "-export", "warp", "mask"}), 0) << m_errors;
    EXPECT_EQ(workFiles(), (QStringList{"Left-mask.pgm", "Left-warp.pgm", "Right-mask.pgm", "Right-warp.pgm",
                                        "Stage left-warp.pgm", "Stage right-warp.pgm"}));
}

TEST_F(Launcher, TheWindowRunSaysItIsNotThereYet) {
    EXPECT_EQ(run({}, true), 2);
    EXPECT_NE(m_errors.find("The main window is not part of this build yet"), std::string::npos) << m_errors;
}
