#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace {

// The device plug-in modules of the build, in the plug-in folder.
QStringList pluginFiles() {
    return QString(DEVICE_PLUGIN_FILES).split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

struct ChildRun {
    int exitCode = -1;
    std::string output;
    std::string errors;
};

// Runs `program` with an environment that points the loader nowhere: what a module needs it
// must find by itself.
ChildRun runAlone(const QString& program, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("LD_LIBRARY_PATH");
    environment.remove("LD_PRELOAD");
    environment.remove("HALVANE_DEVICE_PLUGIN_DIR");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(-1));
    ChildRun run;
    run.output = process.readAllStandardOutput().toStdString();
    run.errors = process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << run.errors;
    run.exitCode = process.exitCode();
    return run;
}

// Makes `folder`/`name` show `target` (the libraries of an install, without copying them).
bool linkInto(const QString& target, const QString& folder) {
    return QFile::link(target, folder + "/" + QFileInfo(target).fileName());
}

}  // namespace

TEST(DevicePluginModules, TheBuildHasTheFiveFamiliesModules) {
    QStringList names;
    for (const QString& file : pluginFiles())
        names << QFileInfo(file).fileName();
    names.sort();
    EXPECT_EQ(names, (QStringList{"libKelvraDevice.so", "libOmbrinD.so", "libPhantomProjector.so", "libPrevisor.so",
                                  "libTessaly.so"}));
}

// Each module opens in a process that links nothing of the tree, from the build tree's
// lib/plugins and from an install's <program dir>/plugins with the libraries beside the program
// or in ../lib; no module is copied beside the libraries it needs.
TEST(DevicePluginModules, EachOpensInAProcessThatLinksNothingOfTheTree) {
    const QStringList modules = pluginFiles();
    ASSERT_FALSE(modules.isEmpty());
    const QDir libraries = QFileInfo(modules.first()).dir().filePath("..");
    const QStringList libraryFiles = libraries.entryList({"*.so", "*.so.*"}, QDir::Files);
    ASSERT_FALSE(libraryFiles.isEmpty());

    QTemporaryDir install;
    ASSERT_TRUE(install.isValid());
    const QString besideProgram = install.filePath("beside");  // <prefix>/bin holds the libraries
    const QString inLib = install.filePath("split");           // <prefix>/lib holds them
    for (const QString& folder : {besideProgram + "/bin/plugins", inLib + "/bin/plugins", inLib + "/lib"})
        ASSERT_TRUE(QDir().mkpath(folder)) << folder.toStdString();
    for (const QString& file : libraryFiles) {
        ASSERT_TRUE(linkInto(libraries.absoluteFilePath(file), besideProgram + "/bin"));
        ASSERT_TRUE(linkInto(libraries.absoluteFilePath(file), inLib + "/lib"));
    }

    struct Layout {
        const char* name;
        QStringList modules;
    };
    Layout layouts[] = {
        {"build tree", modules}, {"install, libraries beside the program", {}}, {"install, libraries in ../lib", {}}};
    for (const QString& module : modules) {
        const QString name = QFileInfo(module).fileName();
        // Copies: the loader takes $ORIGIN from the path it opened, so the modules must really be there.
        ASSERT_TRUE(QFile::copy(module, besideProgram + "/bin/plugins/" + name));
        ASSERT_TRUE(QFile::copy(module, inLib + "/bin/plugins/" + name));
        layouts[1].modules << besideProgram + "/bin/plugins/" + name;
        layouts[2].modules << inLib + "/bin/plugins/" + name;
    }
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const ChildRun run = runAlone(MODULE_OPENER, layout.modules);
        EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
        for (const QString& module : layout.modules)
            EXPECT_NE(run.output.find(module.toStdString() + ": loaded\n"), std::string::npos) << run.output;
    }
}

namespace {

// The libraries of the tree that `program` holds when it starts, by file name: the dynamic
// loader lists them and exits without running the program.
QStringList treeLibrariesHeldBy(const QString& program) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("LD_LIBRARY_PATH");
    environment.remove("LD_PRELOAD");
    environment.insert("LD_TRACE_LOADED_OBJECTS", "1");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, QStringList());
    EXPECT_TRUE(process.waitForFinished(-1));
    const QString treeLibraries = QFileInfo(pluginFiles().value(0)).dir().absoluteFilePath("..");
    QStringList held;
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n')) {
        // "\tlibName.so => /path/libName.so (0x...)"
        const QStringList parts = line.simplified().split(' ');
        if (parts.size() >= 3 && parts[1] == "=>" && QFileInfo(parts[2]).absoluteDir() == QDir(treeLibraries))
            held << parts[0];
    }
    held.sort();
    return held;
}

}  // namespace

// A program linked as Plyra is (none of the families' libraries among its own) loads every
// family from the plug-in folder next to it.
TEST(DevicePluginModules, AProgramLinkedAsPlyraRegistersEveryFamilysTypes) {
    const QStringList held = treeLibrariesHeldBy(PLYRA_PROGRAM);
    EXPECT_TRUE(held.contains("libPlyraMain.so")) << held.join(' ').toStdString();
    EXPECT_EQ(treeLibrariesHeldBy(PLUGIN_HOST), held) << "the host holds what Plyra holds";

    const ChildRun run = runAlone(PLUGIN_HOST, {});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    for (const char* type : {"Q6M", "Velkor", "OFP", "PVS"})
        EXPECT_NE(("\n" + run.output).find(std::string("\n") + type + "\n"), std::string::npos)
            << type << " is missing from:\n"
            << run.output << run.errors;
    // Every module was taken, the second family's too, which registers no type of its own.
    for (const QString& module : pluginFiles()) {
        const std::string name = QFileInfo(module).fileName().toStdString();
        bool loaded = false;
        for (std::size_t at = run.output.find("Loaded the plug-in "); at != std::string::npos;
             at = run.output.find("Loaded the plug-in ", at + 1)) {
            const std::size_t end = run.output.find('\n', at);
            if (run.output.substr(at, end - at).find("/" + name) != std::string::npos)
                loaded = true;
        }
        EXPECT_TRUE(loaded) << name << " was not loaded:\n" << run.output << run.errors;
    }
}
