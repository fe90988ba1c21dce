/*
 * Writes zip archives from a small folder tree and reads them back with the external unzip
 * program, so the result is judged by an independent reader. The fixture builds the tree and the
 * archive path in a temporary directory that is removed after each test. In the tests that inspect
 * an archive, the writer lives in an inner block that ends before unzip runs. Refused input is
 * reported through a false return value.
 */
#include "Qt/HVLQtGui/ZipArchiveWriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    // Creates missing parent folders first, since opening a file for writing does not create them.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failure here leaves only this helper, not the calling test, though it still marks the test
    // as failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

/// The archive's entries as `unzip -Z1` lists them, and the sizes `unzip -l` gives.
QStringList entriesOf(const QString& archive) {
    QProcess unzip;
    unzip.start("unzip", {"-Z1", archive});
    // -1 waits without a time limit, so a slow machine does not cause a false failure.
    EXPECT_TRUE(unzip.waitForFinished(-1));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardError().toStdString();
    // The listing ends with a newline, which would otherwise add an empty last entry. The order of
    // the archive is kept, so tests can compare whole lists.
    return QString::fromUtf8(unzip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

QByteArray contentOf(const QString& archive, const QString& entry) {
    QProcess unzip;
    // With -p unzip writes just the bytes of the entry, with no headings, so the output can be
    // compared directly.
    unzip.start("unzip", {"-p", archive, entry});
    EXPECT_TRUE(unzip.waitForFinished(-1));
    return unzip.readAllStandardOutput();
}

// A diagnostics folder with two sessions; the second has a file of the same name as the first.
class ZipArchiveWriterTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_base = m_dir.filePath("Diagnostics");
        writeFile(m_base + "/2024-05-01_13-45-12/logs/DEFAULT.log", "default log\n");
        // A file of zero bytes must still get an entry of its own.
        writeFile(m_base + "/2024-05-01_13-45-12/logs/Empty.log", "");
        writeFile(m_base + "/2024-05-01_13-45-12/Traces/a.txt", QByteArray(200000, 'x'));
        writeFile(m_base + "/2024-05-02_09-00-00/logs/DEFAULT.log", "second\n");
        m_archive = m_dir.filePath("bundle.zip");
    }
    QTemporaryDir m_dir;
    QString m_base;
    QString m_archive;
};

}  // namespace

TEST_F(ZipArchiveWriterTest, StoresAFolderTreeRelativeToTheBase) {
    {
        // The block ends the writer's scope before unzip opens the archive.
        auto writer = ZipArchiveWriter::create(m_base, m_archive);
        EXPECT_TRUE(writer->addFolder(m_base + "/2024-05-01_13-45-12", {"*"}, false));
    }
    const QStringList entries = entriesOf(m_archive);
    // Names start at the session folder because they are relative to m_base, not to the folder
    // that was added. Folders get no entries of their own.
    EXPECT_EQ(entries, (QStringList{"2024-05-01_13-45-12/logs/DEFAULT.log", "2024-05-01_13-45-12/logs/Empty.log",
                                    "2024-05-01_13-45-12/Traces/a.txt"}));
    EXPECT_EQ(contentOf(m_archive, "2024-05-01_13-45-12/logs/DEFAULT.log"), "default log\n");
    EXPECT_EQ(contentOf(m_archive, "2024-05-01_13-45-12/Traces/a.txt"), QByteArray(200000, 'x'));
    EXPECT_EQ(contentOf(m_archive, "2024-05-01_13-45-12/logs/Empty.log"), "");

    QProcess list;  // the listing a user sees
    list.start("unzip", {"-l", m_archive});
    ASSERT_TRUE(list.waitForFinished(-1));
    EXPECT_EQ(list.exitCode(), 0);
    // The uncompressed size must appear in the listing, followed by the gap before the next
    // column.
    EXPECT_TRUE(list.readAllStandardOutput().contains("200000  "));
}

TEST_F(ZipArchiveWriterTest, FlattenedFilesKeepTheirBareNamesAndFiltersIgnoreCase) {
    {
        auto writer = ZipArchiveWriter::create(m_base, m_archive);
        EXPECT_TRUE(writer->addFolder(m_base, {"*.LOG"}, true));
    }
    // Without their folders the two sessions both give "DEFAULT.log", and both entries are kept
    // under the same name. "*.LOG" matches the .log files but leaves out a.txt.
    EXPECT_EQ(entriesOf(m_archive), (QStringList{"DEFAULT.log", "Empty.log", "DEFAULT.log"}));
}

TEST_F(ZipArchiveWriterTest, AnEmptyFilterListAddsNothingButSucceeds) {
    {
        auto writer = ZipArchiveWriter::create(m_base, m_archive);
        EXPECT_TRUE(writer->addFolder(m_base, {}, false));
        // The second argument replaces the entry name, so no folder part appears in the archive.
        EXPECT_TRUE(writer->addFile(m_base + "/2024-05-02_09-00-00/logs/DEFAULT.log", "named.log"));
        // A missing file or folder is refused, yet the entry added before it is still readable in
        // the finished archive.
        EXPECT_FALSE(writer->addFile(m_base + "/missing.log"));
        EXPECT_FALSE(writer->addFolder(m_base + "/missing", {"*"}, false));
    }
    EXPECT_EQ(entriesOf(m_archive), QStringList{"named.log"});
}

TEST_F(ZipArchiveWriterTest, SymbolicLinksAreNotFollowed) {
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    writeFile(outside.filePath("secret.txt"), "not for the bundle");
    const QString session = m_base + "/2024-05-02_09-00-00";
    ASSERT_EQ(symlink(outside.path().toUtf8().constData(), (session + "/linkedFolder").toUtf8().constData()), 0);
    ASSERT_EQ(
        symlink(outside.filePath("secret.txt").toUtf8().constData(), (session + "/linked.txt").toUtf8().constData()),
        0);
    {
        auto writer = ZipArchiveWriter::create(m_base, m_archive);
        // Links inside the folder are skipped and the call still succeeds, whereas naming a link
        // directly, as in the next call, is refused.
        EXPECT_TRUE(writer->addFolder(session, {"*"}, false));
        EXPECT_FALSE(writer->addFile(session + "/linked.txt"));
    }
    EXPECT_EQ(entriesOf(m_archive), QStringList{"2024-05-02_09-00-00/logs/DEFAULT.log"});
}

TEST_F(ZipArchiveWriterTest, AWriterWithoutArchiveOrBaseRefusesEverything) {
    // An empty archive path still gives a writer object; the refusal shows in the results of its
    // calls.
    auto noArchive = ZipArchiveWriter::create(m_base, QString());
    EXPECT_FALSE(noArchive->addFolder(m_base, {"*"}, false));
    EXPECT_FALSE(noArchive->addFile(m_base + "/2024-05-02_09-00-00/logs/DEFAULT.log"));

    {
        // The base folder does not exist here. Even an explicit entry name, which needs no
        // relative path, does not make the file acceptable.
        auto noBase = ZipArchiveWriter::create(m_dir.filePath("nowhere"), m_archive);
        EXPECT_FALSE(noBase->addFolder(m_base, {"*"}, false));
        EXPECT_FALSE(noBase->addFile(m_base + "/2024-05-02_09-00-00/logs/DEFAULT.log", "x.log"));
    }
    // Opening an archive in a folder that does not exist fails: the writer refuses.
    auto unopened = ZipArchiveWriter::create(m_base, m_dir.filePath("no/such/folder/bundle.zip"));
    // The missing folders are not created on the way to the archive.
    EXPECT_FALSE(unopened->addFile(m_base + "/2024-05-02_09-00-00/logs/DEFAULT.log"));
}
