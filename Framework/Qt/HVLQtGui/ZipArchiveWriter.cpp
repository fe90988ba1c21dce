/*
 * Packs files into a zip archive through minizip, compressing each with deflate. create() opens
 * the archive and records the base folder, addFolder() walks a tree and hands each matching file
 * to addFile(), and the destructor finishes the archive. Both add methods first ask usable(), so a
 * writer that was set up badly can be called without harm to the caller. A failed add leaves the
 * entries written before it in place.
 */
#include "Qt/HVLQtGui/ZipArchiveWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <minizip/zip.h>

std::unique_ptr<ZipArchiveWriter> ZipArchiveWriter::create(const QString& baseFolder, const QString& archivePath) {
    std::unique_ptr<ZipArchiveWriter> writer(new ZipArchiveWriter());
    if (!archivePath.isEmpty()) {
        writer->m_archive = zipOpen(archivePath.toUtf8().constData(), APPEND_STATUS_CREATE);
        if (writer->m_archive) {
            writer->m_baseDir = std::make_unique<QDir>(baseFolder);
            // An empty path would make QDir stand for the current directory, which exists;
            // m_basePath stays empty in that case and usable() refuses.
            if (!baseFolder.isEmpty() && QFileInfo(baseFolder).isDir())
                writer->m_basePath = baseFolder;
        }
    }
    return writer;
}

ZipArchiveWriter::~ZipArchiveWriter() {
    m_baseDir.reset();
    // zipClose() writes the central directory, without which the archive cannot be read.
    if (m_archive)
        zipClose(static_cast<zipFile>(m_archive), nullptr);
}

bool ZipArchiveWriter::usable() const {
    return m_archive && !m_basePath.isEmpty() && m_baseDir && m_baseDir->exists();
}

bool ZipArchiveWriter::addFile(const QString& filePath, const QString& nameInArchive) {
    if (!usable())
        return false;
    const QString entryName = nameInArchive.isEmpty() ? m_baseDir->relativeFilePath(filePath) : nameInArchive;
    if (entryName.isEmpty())
        return false;
    const QFileInfo info(filePath);
    if (info.isSymLink())
        return false;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;

    const QDateTime modified = info.lastModified().toLocalTime();
    // Zeroed so that dosDate is 0 and minizip takes the time from tmz_date. Its months count from
    // 0, so March is 2, and it accepts the full year.
    zip_fileinfo entry{};
    entry.tmz_date.tm_sec = static_cast<uInt>(modified.time().second());
    entry.tmz_date.tm_min = static_cast<uInt>(modified.time().minute());
    entry.tmz_date.tm_hour = static_cast<uInt>(modified.time().hour());
    entry.tmz_date.tm_mday = static_cast<uInt>(modified.date().day());
    entry.tmz_date.tm_mon = static_cast<uInt>(modified.date().month() - 1);
    entry.tmz_date.tm_year = static_cast<uInt>(modified.date().year());

    zipFile archive = static_cast<zipFile>(m_archive);
    const int opened = zipOpenNewFileInZip(archive, entryName.toUtf8().constData(), &entry, nullptr, 0, nullptr, 0,
                                           nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION);
    if (opened != ZIP_OK || file.size() == 0) {
        zipCloseFileInZip(archive);
        return opened == ZIP_OK;
    }
    QByteArray chunk;
    // Reading in blocks keeps memory use small for large files: 150000 bytes go through as 65536,
    // 65536 and 18928.
    while (!(chunk = file.read(65536)).isEmpty()) {
        if (zipWriteInFileInZip(archive, chunk.constData(), static_cast<unsigned>(chunk.size())) != ZIP_OK)
            return false;
    }
    zipCloseFileInZip(archive);
    return true;
}

bool ZipArchiveWriter::addFolder(const QString& folderPath, const QStringList& nameFilters, bool flatten) {
    if (!usable())
        return false;
    const QFileInfo folder(folderPath);
    if (m_baseDir->relativeFilePath(folderPath).isEmpty() || !folder.isDir() || folder.isSymLink())
        return false;

    // With no filters there are no patterns, so the walk adds nothing and still answers true.
    QList<QRegularExpression> patterns;
    for (const QString& filter : nameFilters)
        patterns.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(filter),
                                           QRegularExpression::CaseInsensitiveOption));

    // Links are left out here because addFile() refuses them, and one refusal ends the whole walk.
    // Sorting by name gives the entries a steady order.
    const QFileInfoList entries = QDir(folderPath)
                                      .entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                                     QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            if (!addFolder(entry.filePath(), nameFilters, flatten))
                return false;
            continue;
        }
        for (const QRegularExpression& pattern : patterns) {
            if (!pattern.match(entry.fileName()).hasMatch())
                continue;
            // For the base /data, the file /data/a/b.txt becomes "b.txt" when flattened and
            // "a/b.txt" otherwise.
            const QString name = flatten ? entry.fileName() : m_baseDir->relativeFilePath(entry.filePath());
            if (!addFile(entry.filePath(), name))
                return false;
            // One match is enough; a file that fits two filters must not be added twice.
            break;
        }
    }
    return true;
}
