#pragma once

#include "DeviceManager/Kelvra/clientapi/web/IWebUpload.h"
#include "DeviceManager/Kelvra/clientapi/web/TransferDeadline.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QFile;

namespace LibClientApi {

/// Posts one file at a time as a multi-part form to "<url>/cgi-bin/post.py": a part "location"
/// and a part "file". Only a whole reply with a 2xx status is success: a redirect, an error
/// status, a reply past kMaxReplyBytes, a stall and a transfer past its deadline fail it, with
/// a text that says which (errorString). Thread rule: lives and is called on one thread (its
/// network manager's).
class CWebUpload : public QObject, public IWebUpload {
    Q_OBJECT
    Q_INTERFACES(LibClientApi::IWebUpload)
public:
    /// A transfer that moves no data for this long ends with an error.
    static constexpr int kDefaultTransferTimeoutMs = 60000;
    /// The most of a reply the upload reads (and throws away); a longer one fails it.
    static constexpr qint64 kMaxReplyBytes = 1024 * 1024;
    /// The most of a reply held in the network layer before it is read.
    static constexpr qint64 kReadBufferBytes = 64 * 1024;

    explicit CWebUpload(QObject* parent = nullptr);
    ~CWebUpload() override;

    /// Refuses (false, nothing sent) a device that does not open for reading and a file name
    /// holding a double quote, CR or LF, which would break out of the part's header.
    bool upload(const QString& url, const QString& location, QIODevice* device, const QString& fileName) override;
    bool uploadLocalFile(const QString& url, const QString& location, const QString& path,
                         const QString& fileName) override;
    void abort() override;
    bool isFinished() const override { return !m_inProgress; }
    bool hasError() const override { return m_errorOccurred; }
    void setParent(QObject* parent) override { QObject::setParent(parent); }
    /// The stall limit of later transfers.
    void setTransferTimeout(int milliseconds) { m_transferTimeoutMs = milliseconds; }
    /// The deadline of later transfers, sized by the device's size.
    void setDeadline(const TransferDeadline& deadline) { m_deadline = deadline; }
    const TransferDeadline& deadline() const { return m_deadline; }
    /// Why the last transfer failed; empty when it did not.
    QString errorString() const { return m_errorString; }

Q_SIGNALS:
    void finished() override;
    void uploadProgress(qint64 bytesRecieved, qint64 bytesTotal) override;
    void error(QNetworkReply::NetworkError code, QString stErrorString) override;

private Q_SLOTS:
    void transferFinished();
    void handleError(QNetworkReply::NetworkError code);
    void checkStatus();
    void discardReply();
    void deadlinePassed();

private:
    /// Marks the transfer failed once and tells it; with `abortReply`, aborts the reply, whose
    /// error and finish follow at once.
    void fail(QNetworkReply::NetworkError code, const QString& text, bool abortReply = true);

    QNetworkAccessManager* m_manager;  // child
    QPointer<QNetworkReply> m_reply;   // the manager's child; deleted later when finished
    QFile* m_file = nullptr;           // child, made by uploadLocalFile
    QTimer* m_deadlineTimer;           // child; runs while a transfer does
    bool m_errorOccurred = false;
    bool m_inProgress = false;
    bool m_abortAsked = false;  // the caller's abort, not a limit
    qint64 m_replyBytes = 0;
    int m_allowedMs = 0;
    QString m_errorString;
    int m_transferTimeoutMs = kDefaultTransferTimeoutMs;
    TransferDeadline m_deadline;
};

}  // namespace LibClientApi
