#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QString>

class QIODevice;

namespace LibClientApi {

/// An HTTP form upload to the projector's upload script.
class IWebUpload {
public:
    virtual ~IWebUpload() = default;
    /// Starts posting `device`'s content as `fileName` to `url`; false when nothing was started.
    virtual bool upload(const QString& url, const QString& location, QIODevice* device, const QString& fileName) = 0;
    /// As `upload`, with the file at `path` (an empty `fileName` names it by the path).
    virtual bool uploadLocalFile(const QString& url, const QString& location, const QString& path,
                                 const QString& fileName) = 0;
    virtual void abort() = 0;
    virtual bool isFinished() const = 0;
    virtual bool hasError() const = 0;
    virtual void setParent(QObject* parent) = 0;
    // Signals of the implementing object.
    virtual void finished() = 0;
    virtual void uploadProgress(qint64 bytesRecieved, qint64 bytesTotal) = 0;
    virtual void error(QNetworkReply::NetworkError code, QString stErrorString) = 0;
};

}  // namespace LibClientApi

Q_DECLARE_INTERFACE(LibClientApi::IWebUpload, "plyra.kelvra.IWebUpload/1.0")
