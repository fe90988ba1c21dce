#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"

#include <QByteArray>
#include <QString>

namespace LibClientApi {

class CFileList;

/// The projector's files of one file type: listing, upload, selection, removal.
class IFileManagementApi {
public:
    /// `uploadFile` sends at most this much content (178 beyond it).
    static constexpr int kMaxUploadSize = 1048576;

    virtual ~IFileManagementApi() = default;
    /// `listed` becomes true when the answer lists at least one file; both outputs are required.
    virtual LibKelvra::CResultCode fileRequest3514(qint32 fileType, const QString& text, bool* listed,
                                                   CFileList* list) = 0;
    /// `list` may be null. Waits 15000 ms.
    virtual LibKelvra::CResultCode getFileList(qint32 fileType, CFileList* list) = 0;
    virtual LibKelvra::CResultCode deleteFile(qint32 fileType, const QString& fileName) = 0;
    virtual LibKelvra::CResultCode saveFile(qint32 fileType, const QString& fileName) = 0;
    /// The content travels as Base64 inside the request; waits 10000 ms.
    virtual LibKelvra::CResultCode uploadFile(qint32 fileType, const QString& fileName, const QByteArray& content) = 0;
    /// Waits 15000 ms.
    virtual LibKelvra::CResultCode selectFile(qint32 fileType, const QString& fileName) = 0;
    virtual LibKelvra::CResultCode fileRequest1049(qint32 fileType, const QString& fileName) = 0;
    /// `flag` is required.
    virtual LibKelvra::CResultCode fileRequest1018(qint32 fileType, const QString& fileName, bool* flag) = 0;
    /// Waits 15000 ms.
    virtual LibKelvra::CResultCode revertFile(const QString& fileName) = 0;
};

}  // namespace LibClientApi
