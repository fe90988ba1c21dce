#include "FakeXServer.h"
#include "OutsideLibraryRules.h"
#include "TsanRules.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kUsage =
    "\n\nUsage:\n\n"
    "Plyra [plyrafile.plyrax] [-export [warp] [blend] [mask]]\n"
    "  [plyrafile.plyrax] - launch Plyra with specified .plyrax file\n"
    "  [-export [warp] [blend] [mask]] - export PGM files from specified .plyrax file, including warp and/or blend "
    "and/or mask information\n\n"
    "Examples:\n\n"
    "  \"Plyra myfile.plyrax\"\n"
    "  -Launches Plyra and automatically loads myfile.plyrax\n\n"
    "  \"Plyra myfile.plyrax -export blend\"\n"
    "  -Exports blend data for all projectors contained inside myfile.plyrax into individually named PGM files\n\n"
    "  \"Plyra myfile.plyrax -export blend mask\"\n"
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
        QProcessEnvironment variables;
        if (display)
            variables.insert("QT_QPA_PLATFORM", "offscreen");
        return runWith(PLYRA_PROGRAM, arguments, variables);
    }

    // This machine's environment without any display variable, then with `variables` set, in the
    // test's own home; in the sanitizer builds with the rules for the outside libraries it runs.
    QProcessEnvironment childEnvironment(const QProcessEnvironment& variables) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE",
                                 "HALVANE_DEVICE_PLUGIN_DIR", "BUILD_DIR"})
            environment.remove(name);
        for (const QString& name : variables.keys())
            environment.insert(name, variables.value(name));
        environment.insert("HALVANE_DATA_DIR", m_home.filePath("data"));
        environment.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
        environment.insert("XDG_RUNTIME_DIR", m_home.path());
        writeRules("leak-rules.txt", PlyraTest::kQtOffscreenLeakRule);
        writeRules("thread-rules.txt", PlyraTest::kTsanRules.data());
        environment.insert("ASAN_OPTIONS", PlyraTest::kOutsideLibraryAsanOptions);
        environment.insert("LSAN_OPTIONS", "suppressions=" + m_home.filePath("leak-rules.txt"));
        environment.insert("TSAN_OPTIONS", "suppressions=" + m_home.filePath("thread-rules.txt"));
        return environment;
    }

    // Runs `program` without any display variable, then with `variables` set.
    int runWith(const QString& program, const QStringList& arguments, const QProcessEnvironment& variables) {
        QProcess process;
        process.setProcessEnvironment(childEnvironment(variables));
        process.setWorkingDirectory(m_work);
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(-1));
        m_output = process.readAllStandardOutput().toStdString();
        m_errors = process.readAllStandardError().toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << m_errors;
        return process.exitCode();
    }

    /// Starts a window run of the program with `variables` set, waits until its device log is
    /// `ready`, ends the run (which would wait for its user) and answers the log. Empty when
    /// the run ended by itself.
    QString windowRunDeviceLog(const QStringList& arguments, const QProcessEnvironment& variables,
                               const std::function<bool(const QString&)>& ready) {
        QProcess process;
        process.setProcessEnvironment(childEnvironment(variables));
        process.setWorkingDirectory(m_work);
        process.start(PLYRA_PROGRAM, arguments);
        EXPECT_TRUE(process.waitForStarted(-1));
        // Polls the device log of the run until it is ready; the bound only keeps a broken run
        // from hanging the test.
        QString lines;
        QElapsedTimer bound;
        bound.start();
        while (!ready(lines) && !process.waitForFinished(50) && bound.elapsed() < 120000)
            lines = deviceLog();
        const bool running = process.state() == QProcess::Running;
        process.kill();
        process.waitForFinished(-1);
        m_errors = process.readAllStandardError().toStdString();
        return running ? deviceLog() : QString();
    }
    /// The device log of the latest diagnostics session.
    QString deviceLog() const {
        const QDir sessions(m_home.filePath("data/Halvane/Halvane Plyra 2.11/Diagnostics"));
        const QStringList names = sessions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        return names.isEmpty() ? QString() : readText(sessions.filePath(names.last() + "/logs/DEVICE.log"));
    }
    void writeRules(const QString& name, const char* rules) {
        QFile file(m_home.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(rules);
    }

    static bool writeScript(const QString& path, const char* text) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) == qint64(std::strlen(text)) &&
               file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }

    static QString readText(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The grey values of a plain PGM in the working folder; empty unless it has that size.
    std::vector<int> greyValues(const QString& name, int width, int height) const {
        QFile file(m_work + "/" + name);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        std::istringstream in(file.readAll().toStdString());
        std::string magic;
        int w = 0;
        int h = 0;
        int maximum = 0;
        in >> magic >> w >> h >> maximum;
        if (magic != "P2" || w != width || h != height || maximum != 255)
            return {};
        std::vector<int> values(static_cast<std::size_t>(w) * h);
        for (int& v : values)
            in >> v;
        return in ? values : std::vector<int>();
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

// The export draws offscreen whatever the display variables say: a display that is not there,
// a platform named outright without its display, a session that names another platform.
TEST_F(Launcher, TheExportRunsWhateverTheDisplayVariablesSay) {
    const std::vector<std::vector<std::pair<const char*, const char*>>> environments = {
        {{"DISPLAY", ":987"}},
        {{"QT_QPA_PLATFORM", "xcb"}},
        {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "nowhere"}},
        {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "nowhere"}, {"DISPLAY", ":987"}},
    };
    for (const auto& environment : environments) {
        QProcessEnvironment variables;
        std::string trace;
        for (const auto& [name, value] : environment) {
            variables.insert(name, value);
            trace += std::string(name) + "=" + value + " ";
        }
        SCOPED_TRACE(trace);
        QDir(m_work).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_work));
        EXPECT_EQ(runWith(PLYRA_PROGRAM, {example("two-projector-wall.plyrax"), "-export", "blend"}, variables), 0)
            << m_errors;
        EXPECT_EQ(m_output, "\nExporting [blend] PGM files for 2 projectors from Plyra file [" +
                                example("two-projector-wall.plyrax").toStdString() + "]\nExport complete");
        EXPECT_EQ(workFiles(), (QStringList{"Left-blend.pgm", "Right-blend.pgm"}));
    }
}

TEST_F(Launcher, WarpsComeFromTheControlPointSetsOnly) {
    EXPECT_EQ(run({example("three-projector-stage.plyrax"), "-export", "warp"}), 0) << m_errors;
    EXPECT_EQ(workFiles(), (QStringList{"Stage left-warp.pgm", "Stage right-warp.pgm"}));
    EXPECT_EQ(run({example("two-projector-wall.plyrax"), "-export", "warp", "mask"}), 0) << m_errors;
    EXPECT_EQ(workFiles(), (QStringList{"Left-mask.pgm", "Left-warp.pgm", "Right-mask.pgm", "Right-warp.pgm",
                                        "Stage left-warp.pgm", "Stage right-warp.pgm"}));
}

TEST_F(Launcher, ExportsEveryLayerOfBothExamples) {
    EXPECT_EQ(run({example("two-projector-wall.plyrax"), "-export", "warp", "blend", "mask"}), 0) << m_errors;
    EXPECT_EQ(m_output, "\nExporting [warp|blend|mask] PGM files for 2 projectors from Plyra file [" +
                            example("two-projector-wall.plyrax").toStdString() + "]\nExport complete");
    EXPECT_EQ(workFiles(), (QStringList{"Left-blend.pgm", "Left-mask.pgm", "Left-warp.pgm", "Right-blend.pgm",
                                        "Right-mask.pgm", "Right-warp.pgm"}));

    // The planar wall's blends are computed: each projector fades out where the other one
    // takes over, and together they give full light across the overlap.
    const std::vector<int> left = greyValues("Left-blend.pgm", 1920, 1080);
    const std::vector<int> right = greyValues("Right-blend.pgm", 1920, 1080);
    ASSERT_EQ(left.size(), 1920u * 1080u);
    ASSERT_EQ(right.size(), left.size());
    auto at = [](const std::vector<int>& image, int x, int y) { return image[static_cast<std::size_t>(y) * 1920 + x]; };
    EXPECT_EQ(at(left, 100, 540), 255);
    EXPECT_LT(at(left, 1910, 540), 64);
    EXPECT_EQ(at(right, 1820, 540), 255);
    EXPECT_LT(at(right, 10, 540), 64);
    // Left x = 1800 and right x = 168 show the same place of the wall (the cells overlap by
    // 0.081 of the canvas, 288 pixels).
    const int middle = at(left, 1800, 540);
    EXPECT_GT(middle, 20);
    EXPECT_LT(middle, 235);
    EXPECT_NEAR(middle + at(right, 168, 540), 255, 12);

    EXPECT_EQ(run({example("three-projector-stage.plyrax"), "-export", "warp", "blend", "mask"}), 0) << m_errors;
    EXPECT_EQ(workFiles().size(), 6 + 8);  // the stage adds three blends, three masks, two warps
}

// A file that cannot be written ends the export with 255; its error has a line of its own and
// the export does not say that it completed. The other projector's file is still written.
TEST_F(Launcher, AFileThatCannotBeWrittenEndsTheExportWith255) {
    struct Case {
        const char* name;
        std::function<bool(const QString& path)> block;  // puts something in the way of `path`
        const char* error;
    };
    const Case cases[] = {
        {"a folder in the file's place", [](const QString& path) { return QDir().mkpath(path); },
         "Error opening file for output : Left-blend.pgm"},
        {"a full device", [](const QString& path) { return QFile::link("/dev/full", path); },
         "Error writing file for output : Left-blend.pgm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(m_work).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_work));
        ASSERT_TRUE(c.block(m_work + "/Left-blend.pgm"));
        EXPECT_EQ(run({example("two-projector-wall.plyrax"), "-export", "blend"}), 255) << m_errors;
        EXPECT_EQ(m_output, "\nExporting [blend] PGM files for 2 projectors from Plyra file [" +
                                example("two-projector-wall.plyrax").toStdString() + "]\n" + c.error + "\n");
        EXPECT_EQ(greyValues("Right-blend.pgm", 1920, 1080).size(), 1920u * 1080u);
    }
}

// run.sh builds in its checkout and runs the program in the caller's folder, where a relative
// document is found and the PGM files land. The checkout is a copy of the script beside stand-ins
// for the package set-up and for CMake that note the folder they ran in, and the build's program.
TEST_F(Launcher, RunShBuildsInItsCheckoutAndRunsInTheCallersFolder) {
    const QString checkout = m_home.filePath("checkout");
    const QString tools = m_home.filePath("tools");
    for (const QString& folder : {checkout + "/scripts", checkout + "/build/bin", tools, m_work + "/shows"})
        ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(PLYRA_RUN_SCRIPT, checkout + "/run.sh"));
    ASSERT_TRUE(writeScript(checkout + "/scripts/install-deps.sh",
                            "#!/bin/sh\necho \"install-deps in $PWD\" >>\"$RUN_LOG\"\n"));
    ASSERT_TRUE(writeScript(tools + "/cmake", "#!/bin/sh\necho \"cmake in $PWD\" >>\"$RUN_LOG\"\n"));
    ASSERT_TRUE(QFile::link(PLYRA_PROGRAM, checkout + "/build/bin/Plyra"));
    ASSERT_TRUE(QFile::copy(example("two-projector-wall.plyrax"), m_work + "/shows/wall.plyrax"));

    QProcessEnvironment variables;
    variables.insert("PATH", tools + ":" + QProcessEnvironment::systemEnvironment().value("PATH"));
    variables.insert("RUN_LOG", m_home.filePath("run.log"));
    EXPECT_EQ(runWith(checkout + "/run.sh", {"shows/wall.plyrax", "-export", "mask"}, variables), 0) << m_errors;
    EXPECT_EQ(m_output,
              "\nExporting [mask] PGM files for 2 projectors from Plyra file [shows/wall.plyrax]\nExport complete");
    EXPECT_EQ(workFiles(), (QStringList{"Left-mask.pgm", "Right-mask.pgm"}));
    EXPECT_EQ(readText(m_home.filePath("run.log")),
              "install-deps in " + checkout + "\ncmake in " + checkout + "\ncmake in " + checkout + "\n");
    EXPECT_EQ(QDir(checkout).entryList({"*.pgm"}, QDir::Files), QStringList());
}

// A window run whose display cannot be opened says why and ends with 1, as one without a
// display does; Qt neither aborts nor waits. A platform list that goes on past xcb gets the run
// to its plug-ins.
TEST_F(Launcher, AWindowRunWhoseDisplayCannotBeOpenedSaysWhy) {
    PlyraTest::FakeXServer refusing(PlyraTest::FakeXServer::Answer::Refuse);
    const std::string stopped = PlyraTest::FakeXServer(PlyraTest::FakeXServer::Answer::Silence).display();
    ASSERT_FALSE(refusing.display().empty() || stopped.empty()) << "the system gave a port below 6000";
    const std::string advice = " (check DISPLAY, or run Plyra under xvfb-run -a)";
    const std::string notThere = "\" is not there or refused the connection" + advice;
    struct Case {
        std::vector<std::pair<std::string, std::string>> variables;
        int exitCode;
        std::string sentence;  // what the errors say (the sanitizers may add a summary after it)
    };
    const Case cases[] = {
        {{{"DISPLAY", ":987"}}, 1, "Plyra cannot open its window: the X display \":987" + notThere},
        {{{"DISPLAY", refusing.display()}},
         1,
         "Plyra cannot open its window: the X display \"" + refusing.display() + notThere},
        {{{"DISPLAY", stopped}}, 1, "Plyra cannot open its window: the X display \"" + stopped + notThere},
        {{{"DISPLAY", "wall"}}, 1, "Plyra cannot open its window: DISPLAY=\"wall\" names no X display" + advice},
        {{{"QT_QPA_PLATFORM", "xcb"}},
         1,
         "Plyra needs a display for its window (set DISPLAY, or run it under xvfb-run -a)"},
        {{{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "nowhere"}},
         1,
         "Plyra cannot open its window: none of the toolkit's platforms started (tried: wayland; the lines above say "
         "why)"},
    };
    for (const Case& c : cases) {
        QProcessEnvironment variables;
        std::string trace;
        for (const auto& [name, value] : c.variables) {
            variables.insert(QString::fromStdString(name), QString::fromStdString(value));
            trace += name + "=" + value + " ";
        }
        SCOPED_TRACE(trace);
        EXPECT_EQ(runWith(PLYRA_PROGRAM, {example("two-projector-wall.plyrax")}, variables), c.exitCode) << m_errors;
        EXPECT_EQ(m_output, "");
        const std::string said = c.sentence +
                                 "; the command-line export needs none:\n"
                                 "  Plyra <file.plyrax> -export [warp] [blend] [mask]\n";
        EXPECT_NE(m_errors.find(said), std::string::npos) << m_errors;
    }
    EXPECT_EQ(refusing.connections(), 1);
    QProcessEnvironment onwards;
    onwards.insert("DISPLAY", ":987");
    onwards.insert("QT_QPA_PLATFORM", "xcb;offscreen");
    const auto loadedOne = [](const QString& lines) { return lines.contains("Loaded the plug-in"); };
    EXPECT_TRUE(loadedOne(windowRunDeviceLog({example("two-projector-wall.plyrax")}, onwards, loadedOne))) << m_errors;
}

TEST_F(Launcher, TheWindowRunLoadsTheDevicePluginsBesideTheProgram) {
    QProcessEnvironment variables;
    variables.insert("QT_QPA_PLATFORM", "offscreen");
    const auto loadedAll = [](const QString& lines) {
        return lines.contains("libOmbrinD.so\n") && lines.contains("libPhantomProjector.so\n") &&
               lines.contains("libPrevisor.so\n");
    };
    const QString lines = windowRunDeviceLog({}, variables, loadedAll);
    for (const char* module : {"libOmbrinD.so", "libPhantomProjector.so", "libPrevisor.so"}) {
        const QRegularExpression loaded(QStringLiteral("Loaded the plug-in \\S*/lib/plugins/") +
                                        QRegularExpression::escape(module) + "\n");
        EXPECT_TRUE(lines.contains(loaded)) << module << "\n" << lines.toStdString();
    }
}

TEST_F(Launcher, AWindowRunWithoutDisplaySaysWhatItNeeds) {
    const std::string expected =
        "Plyra needs a display for its window (set DISPLAY, or run it under xvfb-run -a); the command-line export "
        "needs none:\n"
        "  Plyra <file.plyrax> -export [warp] [blend] [mask]\n";
    for (const QStringList& arguments : {QStringList{}, QStringList{example("two-projector-wall.plyrax")}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        EXPECT_EQ(run(arguments), 1);
        EXPECT_EQ(m_errors, expected);
        EXPECT_EQ(m_output, "");
    }
    // Each run set up its diagnostics session first.
    const QDir sessions(m_home.filePath("data/Halvane/Halvane Plyra 2.11/Diagnostics"));
    EXPECT_GE(sessions.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}
