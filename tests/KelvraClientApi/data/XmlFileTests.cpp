// The file rules of the documents: backups, failed reads and writes and their log lines, with
// files written by hand as the projector's tools write them.
#include "DeviceManager/Kelvra/clientapi/data/3DSetup.h"
#include "DeviceManager/Kelvra/clientapi/data/StatusItem.h"
#include "KelvraTestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

using KelvraTest::ScopedLogRecorder;
using LibClientApi::C3DSetup;

namespace {

// The three texts hold different delays, 7 here, 9 in the backup and 3 in the damaged one, so the
// value read tells which file it came from.
const char* const kGood = "<?xml version=\"1.0\"?>\r\n<C3DSetup>\r\n\t<DelaySec>7</DelaySec>\r\n</C3DSetup>\r\n";
const char* const kGoodBackup =
    "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<C3DSetup><DelaySec>9</DelaySec>"
    "<SyncPolarity>1</SyncPolarity></C3DSetup>\r\n";
const char* const kDamaged = "<C3DSetup><DelaySec>3</DelaySec>";

struct Folder {
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    // The assertion can end this function but not the calling test. The file is closed, and so
    // written out, when QFile goes out of scope.
    void write(const char* name, const QByteArray& bytes) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file that cannot be opened gives a marker text, which keeps it apart from an empty one.
    QByteArray read(const char* name) const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};

/// Warnings and errors of the framework, as "level:message".
std::vector<std::string> fileLines(const ScopedLogRecorder& log) {
    // The choice is made by function name and not by level, so information lines pass too. In the
    // tests below 2 is information, 4 a warning and 5 an error.
    std::vector<std::string> out;
    for (const auto& e : log.entries())
        if (e.function.find("XmlFile") != std::string::npos)
            out.push_back(std::to_string(e.level) + ":" + e.message);
    return out;
}

TEST(XmlDocumentFiles, AMissingFileWithoutBackupFailsWithOneWarningAndKeepsTheFolder) {
    Folder a, b;
    a.write("good.xml", kGood);
    C3DSetup setup;
    ASSERT_TRUE(setup.readXmlFile(a.path("good.xml")));
    EXPECT_EQ(setup.folderPath(), QDir(a.dir.path()).absolutePath());
    EXPECT_EQ(setup.value(C3DSetup::DelaySec), 7);
    EXPECT_EQ(setup.xmlText(), QString::fromLatin1(kGood));

    // Made after the good read, so the single line found belongs to the failed one.
    ScopedLogRecorder log;
    const QString missing = b.path("missing.xml");
    EXPECT_FALSE(setup.readXmlFile(missing));
    EXPECT_EQ(setup.filePath(), missing);
    EXPECT_EQ(setup.folderPath(), QDir(a.dir.path()).absolutePath());
    EXPECT_EQ(fileLines(log), std::vector<std::string>{"4:Failure occurred trying to read XML file [" +
                                                       missing.toStdString() + "]. File does not exist"});
}

TEST(XmlDocumentFiles, ADamagedFileGivesWayToAGoodBackup) {
    Folder f;
    f.write("setup.xml", kDamaged);
    f.write("setup.bak", kGoodBackup);
    ScopedLogRecorder log;
    C3DSetup setup;
    EXPECT_TRUE(setup.readXmlFile(f.path("setup.xml"), f.path("setup.bak"), true));
    // The backup's bytes replace the damaged file as they are, byte-order mark included, while the
    // text kept in the document starts after those three bytes.
    EXPECT_EQ(f.read("setup.xml"), QByteArray(kGoodBackup));
    EXPECT_EQ(setup.xmlText(), QString::fromUtf8(kGoodBackup + 3));  // without the byte-order mark
    EXPECT_EQ(setup.value(C3DSetup::DelaySec), 9);
    EXPECT_EQ(setup.value(C3DSetup::SyncPolarity), 1);
    // Parse failures are to be logged here, yet a good backup leaves the notice about loading it
    // as the one line.
    EXPECT_EQ(fileLines(log),
              std::vector<std::string>{"4:Attempting to load backup [" + f.path("setup.bak").toStdString() + "]."});
}

TEST(XmlDocumentFiles, ADamagedFileWithoutBackupLogsOnlyWhenAsked) {
    struct Case {
        bool logParseFailure;
        bool logged;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.logParseFailure);
        Folder f;
        f.write("setup.xml", kDamaged);
        ScopedLogRecorder log;
        C3DSetup setup;
        EXPECT_FALSE(setup.readXmlFile(f.path("setup.xml"), QString(), c.logParseFailure));
        EXPECT_TRUE(setup.xmlText().isEmpty());
        const std::vector<std::string> expected =
            c.logged ? std::vector<std::string>{"4:Failure occurred processing XML [" +
                                                f.path("setup.xml").toStdString() + "]."}
                     : std::vector<std::string>{};
        EXPECT_EQ(fileLines(log), expected);
    }
}

TEST(XmlDocumentFiles, ABadBackupIsAnErrorAndLeavesTheFile) {
    Folder f;
    f.write("setup.xml", kDamaged);
    f.write("setup.bak", "not xml at all");
    ScopedLogRecorder log;
    C3DSetup setup;
    EXPECT_FALSE(setup.readXmlFile(f.path("setup.xml"), f.path("setup.bak"), true));
    // The file is replaced only once the backup has parsed, so a bad backup costs nothing of the
    // damaged file.
    EXPECT_EQ(f.read("setup.xml"), QByteArray(kDamaged));
    const std::string backup = f.path("setup.bak").toStdString();
    EXPECT_EQ(fileLines(log),
              (std::vector<std::string>{"4:Attempting to load backup [" + backup + "].",
                                        "5:Failure occurred processing XML backup file [" + backup + "]."}));
}

TEST(XmlDocumentFiles, WritingWithABackupWritesTwoIdenticalDocumentsThatReadBack) {
    Folder f;
    C3DSetup setup;
    setup.setValue(C3DSetup::PhaseDelayDeg60Fps, -12);
    setup.setValue(C3DSetup::DelaySec, 7);
    // Longer than the new text, so that a write over the old bytes without cutting the file would
    // leave a tail and the comparison with the backup would fail.
    f.write("setup.xml", "an older file, longer than the new document will be ............................");
    ASSERT_TRUE(setup.writeXmlFile(f.path("setup.xml"), f.path("sub.bak")));
    const QByteArray main = f.read("setup.xml");
    EXPECT_EQ(main, f.read("sub.bak"));
    EXPECT_TRUE(main.startsWith("<?xml version=\"1.0\"?>"));
    C3DSetup back;
    ASSERT_TRUE(back.readXmlFile(f.path("setup.xml")));
    EXPECT_TRUE(back == setup);
    EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files).size(), 2);  // no temporary file stays
}

/// Restores the file size limit and the signal it raises.
struct FileSizeLimit {
    rlimit old{};
    void (*oldHandler)(int);
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old);
        // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
        // the write fail with an error instead, much as on a full disk.
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old;
        // Lowers the soft limit and leaves the hard one, because an unprivileged process could not
        // raise that again in the destructor.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit goes back first: with the handler restored while the small limit still held,
        // another write could end the process.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
};

// A write that cannot finish (a folder without write access, a full disk) leaves the old file
// as it was, byte for byte, and says why at error level.
TEST(XmlDocumentFiles, AFailedWriteKeepsTheOldFile) {
    enum Cause { ReadOnlyFolder, DiskFull };
    for (const Cause cause : {ReadOnlyFolder, DiskFull}) {
        SCOPED_TRACE(cause);
        Folder f;
        f.write("setup.xml", kGood);
        C3DSetup setup;
        setup.setValue(C3DSetup::DelaySec, 1234567);
        ScopedLogRecorder log;
        bool written = true;
        if (cause == ReadOnlyFolder) {
            if (::geteuid() == 0)
                continue;  // the superuser writes into any folder; the full disk below still runs
            // Without the write right no file can be created in the folder, though setup.xml
            // itself can still be reached and read.
            QFile::setPermissions(f.dir.path(), QFile::ReadOwner | QFile::ExeOwner);
            written = setup.writeXmlFile(f.path("setup.xml"));
            // Given back before the checks, since QTemporaryDir cannot remove the files of a
            // folder it may not write to.
            QFile::setPermissions(f.dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        } else {
            // The XML declaration alone takes 21 bytes, so 16 stop the write partway. The limit is
            // for the whole process and must end with this block, before anything else is written.
            FileSizeLimit limit(16);
            written = setup.writeXmlFile(f.path("setup.xml"));
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(f.read("setup.xml"), QByteArray(kGood));
        const auto lines = fileLines(log);
        ASSERT_EQ(lines.size(), 1u);
        const std::string prefix =
            "5:Failure occurred trying to save XML file [" + f.path("setup.xml").toStdString() + "]. [";
        EXPECT_EQ(lines[0].rfind(prefix, 0), 0u) << lines[0];
        // An empty error text would give the prefix and a closing bracket, one character more than
        // the prefix.
        EXPECT_GT(lines[0].size(), prefix.size() + 1) << "Qt's error text is missing";
        EXPECT_EQ(lines[0].back(), ']');
    }
}

TEST(XmlDocumentFiles, AFolderNobodyMayWriteIsRefusedWithTheErrorLine) {
    ScopedLogRecorder log;
    C3DSetup setup;
    // No process can create a file in /proc/self, the superuser included, so this case also runs
    // where the read-only folder is skipped.
    EXPECT_FALSE(setup.writeXmlFile(QStringLiteral("/proc/self/setup.xml")));
    const auto lines = fileLines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("5:Failure occurred trying to save XML file [/proc/self/setup.xml]. [", 0), 0u);
}

TEST(XmlDocumentFiles, AFailedBackupWriteIsReportedAtInformationLevel) {
    Folder f;
    ScopedLogRecorder log;
    C3DSetup setup;
    // The result covers both files: false comes back although the main file was written.
    EXPECT_FALSE(setup.writeXmlFile(f.path("setup.xml"), QStringLiteral("/proc/self/setup.bak")));
    EXPECT_TRUE(f.read("setup.xml").startsWith("<?xml version=\"1.0\"?>"));
    const auto lines = fileLines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("2:Failure occurred trying to save XML backup file [/proc/self/setup.bak]. [", 0), 0u);
}

TEST(XmlDocumentFiles, StatusItemFilesUseTheSameRulesUnderTheirOwnName) {
    Folder f;
    f.write("item.xml", "<StatusItem><id>5</id>");
    f.write("item.bak", "<StatusItem><id>6</id><type>0</type><value>42</value></StatusItem>");
    ScopedLogRecorder log;
    LibKelvra::CStatusItem item;
    EXPECT_TRUE(item.readXmlFile(f.path("item.xml"), f.path("item.bak"), true));
    EXPECT_EQ(item.id(), 6);
    EXPECT_EQ(item.valueInt(), 42);
    EXPECT_EQ(f.read("item.xml"), f.read("item.bak"));
    // Counts every entry and not just those fileLines would pick, so the read must log nothing
    // else.
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].function, "LibKelvra::CStatusItem::readXmlFile");
    ASSERT_TRUE(item.writeXmlFile(f.path("copy.xml"), QString()));
    LibKelvra::CStatusItem back;
    ASSERT_TRUE(back.readXmlFile(f.path("copy.xml"), QString(), true));
    EXPECT_EQ(back.id(), 6);
    EXPECT_EQ(back.valueInt(), 42);
}

TEST(XmlDocumentReading, AnElementWhoseTextArrivesInPiecesKeepsTheLastPiece) {
    struct Case {
        const char* text;
        bool read;
        int delay;
    };
    // A later piece of text replaces the one before: 1, then 7 gives 7 and not 17; 1, 2, 3 gives
    // 3. A character reference does not split the text, so 1 and the reference for the digit 2
    // arrive together as 12.
    const Case cases[] = {
        {"<C3DSetup><DelaySec>1<!-- split -->7</DelaySec></C3DSetup>", true, 7},
        {"<C3DSetup><DelaySec>1<![CDATA[2]]>3</DelaySec></C3DSetup>", true, 3},
        {"<C3DSetup><DelaySec>1&#x32;</DelaySec></C3DSetup>", true, 12},
        // Text split around an entity of the document's own is never read: such documents are
        // refused whole.
        {"<!DOCTYPE C3DSetup [<!ENTITY e \"<b>5</b>\">]><C3DSetup><DelaySec>9&e;4</DelaySec></C3DSetup>", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        C3DSetup setup;
        EXPECT_EQ(setup.fromXml(QString::fromLatin1(c.text)), c.read);
        // Checked for the refused document as well, where the 9 before the entity must not have
        // been kept.
        EXPECT_EQ(setup.value(C3DSetup::DelaySec), c.delay);
    }
}

}  // namespace
