#pragma once

#include <QString>
#include <functional>

namespace LibClientApi {

/// Base of the client's XML data objects: reads itself from and writes itself to XML texts and
/// files with a backup copy. A value without a lock: one thread at a time uses one object;
/// copies travel between threads.
class CXmlConfigBase {
public:
    CXmlConfigBase() = default;
    CXmlConfigBase(const CXmlConfigBase&) = default;
    CXmlConfigBase& operator=(const CXmlConfigBase&) = default;
    virtual ~CXmlConfigBase();

    /// Reads the document into this object; false when the text is not well-formed (fields
    /// read before the error keep their new values).
    virtual bool fromXml(const QString& text) = 0;
    virtual QString toXml(bool autoFormatting, bool withDeclaration) const = 0;

    /// Reads the file; when that fails and a backup is named, reads the backup and puts a copy
    /// of it in the file's place.
    virtual bool readXmlFile(const QString& path, const QString& backupPath, bool logParseFailure);
    virtual bool readXmlFile(const QString& path);
    /// Writes the document to the file and, when named, to the backup. Each file is replaced
    /// whole or not at all.
    virtual bool writeXmlFile(const QString& path, const QString& backupPath);
    virtual bool writeXmlFile(const QString& path);

    const QString& filePath() const { return m_filePath; }
    const QString& folderPath() const { return m_folderPath; }
    const QString& xmlText() const { return m_xmlText; }
    void setXmlText(const QString& text) { m_xmlText = text; }

protected:
    /// Leaves the three texts empty, for classes whose copies do not take them.
    void clearFileRecord();

private:
    QString m_filePath;
    QString m_folderPath;
    QString m_xmlText;
};

/// The file rules shared by every document class. `functionName` names the caller in the log.
/// `folderPath` and `xmlText` may be null when the caller keeps no record of them.
bool readXmlFileWithBackup(const QString& path, const QString& backupPath, bool logParseFailure,
                           const std::function<bool(const QString&)>& fromXml, const char* functionName,
                           QString* folderPath, QString* xmlText);
bool writeXmlFileWithBackup(const QString& path, const QString& backupPath, const QString& text,
                            const char* functionName);

}  // namespace LibClientApi
