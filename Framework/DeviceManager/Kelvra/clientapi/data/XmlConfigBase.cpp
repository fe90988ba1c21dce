#include "DeviceManager/Kelvra/clientapi/data/XmlConfigBase.h"

#include "DeviceManager/Kelvra/clientapi/LogManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace LibClientApi {

namespace {

using LibKelvra::CLogManager;

QByteArray latin1(const QString& text) {
    return text.toLatin1();
}

/// A file's text without the byte-order mark some editors put first.
QString decoded(const QByteArray& bytes) {
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

bool readWhole(const QString& path, QByteArray& bytes) {
    QFile file(path);
    // The bytes as they are: a backup is copied over the file byte for byte.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return true;
}

/// Writes the bytes to a temporary file beside `path` and renames it over `path`, so a failed
/// write leaves the old file as it was. Returns Qt's error text on failure.
bool replaceFile(const QString& path, const QByteArray& bytes, QString& error) {
    QSaveFile file(path);
    // Unbuffered, so that a write the disk cuts short is seen here and not taken for a whole
    // file at commit.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error = file.errorString();
        return false;
    }
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += n;
    }
    if (written != bytes.size() || !file.commit()) {
        error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

}  // namespace

CXmlConfigBase::~CXmlConfigBase() = default;

void CXmlConfigBase::clearFileRecord() {
    m_filePath.clear();
    m_folderPath.clear();
    m_xmlText.clear();
}

bool CXmlConfigBase::readXmlFile(const QString& path, const QString& backupPath, bool logParseFailure) {
    m_filePath = path;
    return readXmlFileWithBackup(
        path, backupPath, logParseFailure, [this](const QString& text) { return fromXml(text); },
        "LibClientApi::CXmlConfigBase::readXmlFile", &m_folderPath, &m_xmlText);
}

bool CXmlConfigBase::readXmlFile(const QString& path) {
    return readXmlFile(path, QString(), true);
}

bool CXmlConfigBase::writeXmlFile(const QString& path, const QString& backupPath) {
    return writeXmlFileWithBackup(path, backupPath, toXml(true, true), "LibClientApi::CXmlConfigBase::writeXmlFile");
}

bool CXmlConfigBase::writeXmlFile(const QString& path) {
    return writeXmlFile(path, QString());
}

bool readXmlFileWithBackup(const QString& path, const QString& backupPath, bool logParseFailure,
                           const std::function<bool(const QString&)>& fromXml, const char* functionName,
                           QString* folderPath, QString* xmlText) {
    CLogManager& log = CLogManager::instance();
    const QFileInfo info(path);
    if (info.exists() && info.isFile()) {
        if (folderPath)
            *folderPath = info.absolutePath();
        QByteArray bytes;
        if (readWhole(path, bytes)) {
            const QString text = decoded(bytes);
            if (fromXml(text)) {
                if (xmlText)
                    *xmlText = text;
                return true;
            }
            if (backupPath.isEmpty() && logParseFailure)
                log.log(__FILE__, functionName, __LINE__, 0, 0, CLogManager::Warning,
                        "Failure occurred processing XML [%s].", latin1(path).constData());
        }
    } else {
        log.log(__FILE__, functionName, __LINE__, 0, 0, CLogManager::Warning,
                "Failure occurred trying to read XML file [%s]. File does not exist", latin1(path).constData());
    }
    if (backupPath.isEmpty())
        return false;
    log.log(__FILE__, functionName, __LINE__, 0, 0, CLogManager::Warning, "Attempting to load backup [%s].",
            latin1(backupPath).constData());
    QByteArray backup;
    if (!readWhole(backupPath, backup))
        return false;
    const QString text = decoded(backup);
    if (!fromXml(text)) {
        log.log(__FILE__, functionName, __LINE__, 0, 0, CLogManager::Error,
                "Failure occurred processing XML backup file [%s].", latin1(backupPath).constData());
        return false;
    }
    if (xmlText)
        *xmlText = text;
    // The damaged file gives way to the backup's bytes; the file is replaced, never deleted first.
    QString error;
    replaceFile(path, backup, error);
    return true;
}

bool writeXmlFileWithBackup(const QString& path, const QString& backupPath, const QString& text,
                            const char* functionName) {
    CLogManager& log = CLogManager::instance();
    const QByteArray bytes = text.toUtf8();
    QString error;
    const bool written = replaceFile(path, bytes, error);
    if (!written)
        log.log(__FILE__, functionName, __LINE__, 0, 0, CLogManager::Error,
                "Failure occurred trying to save XML file [%s]. [%s]", latin1(path).constData(),
                latin1(error).constData());
    if (backupPath.isEmpty())
        return written;
    if (!replaceFile(backupPath, bytes, error)) {
        log.log(__FILE__, functionName, __LINE__, 0, 0, CLogManager::Info,
                "Failure occurred trying to save XML backup file [%s]. [%s]", latin1(backupPath).constData(),
                latin1(error).constData());
        return false;
    }
    return written;
}

}  // namespace LibClientApi
