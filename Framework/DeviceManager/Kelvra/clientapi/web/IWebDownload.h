#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QString>

namespace LibClientApi {

/// An HTTP download from the projector into a file.
class IWebDownload {
public:
    virtual ~IWebDownload() = default;
    /// Starts fetching `url` into the file at `path`; false when a download is running or the
    /// file cannot be written.
    virtual bool download(const QString& url, const QString& path) = 0;
    virtual void abort() = 0;
    /// False while a download runs.
    virtual bool wasSuccessful() const = 0;
    virtual bool isFinished() const = 0;
    virtual void setParent(QObject* parent) = 0;
    // Signals of the implementing object.
    virtual void finished(bool successfulTransfer) = 0;
    virtual void downloadProgress(qint64 bytesRecieved, qint64 bytesTotal) = 0;
    virtual void error(QNetworkReply::NetworkError code, QString stErrorString) = 0;
};

}  // namespace LibClientApi

Q_DECLARE_INTERFACE(LibClientApi::IWebDownload, "plyra.kelvra.IWebDownload/1.0")
