#pragma once

#include "Qt/HVLQtGui/Export.h"
#include <QString>
#include <QStringList>
#include <memory>

class QDir;

/// Writes a new zip archive from files and folder trees below a base folder (entries are
/// named relative to it). The archive is complete on disk once the writer is destroyed.
/// Every failure is a false answer; a writer whose archive did not open or whose base folder
/// did not exist refuses every add. Symbolic links are never followed. One thread at a time.
class HVLQTGUI_EXPORT ZipArchiveWriter {
public:
    /// A writer for a new archive at `archivePath`; also when opening failed.
    static std::unique_ptr<ZipArchiveWriter> create(const QString& baseFolder, const QString& archivePath);
    ~ZipArchiveWriter();
    ZipArchiveWriter(const ZipArchiveWriter&) = delete;
    ZipArchiveWriter& operator=(const ZipArchiveWriter&) = delete;

    /// Adds one file under `nameInArchive`, or under its path relative to the base folder
    /// when that is empty. An empty file is an entry of length 0.
    bool addFile(const QString& filePath, const QString& nameInArchive = QString());
    /// Adds every file below `folderPath` whose name matches one of `nameFilters` (wildcards,
    /// letter case ignored), under its bare name when `flatten`, else relative to the base.
    bool addFolder(const QString& folderPath, const QStringList& nameFilters, bool flatten);

private:
    ZipArchiveWriter() = default;
    bool usable() const;

    void* m_archive = nullptr;  // minizip's handle, null when opening failed
    std::unique_ptr<QDir> m_baseDir;
    QString m_basePath;  // empty when the base folder did not exist at creation
};
