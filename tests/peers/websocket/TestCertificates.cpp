/*
 * Makes a throwaway certificate authority and signs server certificates with it by running the
 * openssl command. The constructor creates the authority's key and certificate in the temporary
 * folder, and serverFor() reads both from there for each signature. Results are handed out as PEM
 * bytes, so they stay usable after the folder is gone.
 */
#include "TestCertificates.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <stdexcept>

namespace PlyraTest {

namespace {

// Blocks for up to 60 seconds. A program that cannot start, times out, crashes or exits non-zero
// ends in an exception; the merged channels put openssl's error output into its text.
void runOpenssl(const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error("openssl failed: " + process.readAll().toStdString());
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

}  // namespace

TestCertificates::TestCertificates() {
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder for the certificates");
    const QString key = m_dir.filePath(QStringLiteral("ca.key"));
    const QString pem = m_dir.filePath(QStringLiteral("ca.pem"));
    // The key is written without a passphrase (-nodes), so later signing never stops to ask for
    // one.
    runOpenssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key,
                "-out", pem, "-days", "2", "-subj", "/CN=Plyra Test Authority", "-addext",
                "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
    m_authority = readAll(pem);
}

TestCertificates::Server TestCertificates::serverFor(const std::string& host) {
    // The counter keeps file names apart, even for the same host: server1.key, then server2.key.
    const QString name = QStringLiteral("server%1").arg(++m_count);
    const QString key = m_dir.filePath(name + ".key");
    const QString request = m_dir.filePath(name + ".csr");
    const QString pem = m_dir.filePath(name + ".pem");
    const QString extensions = m_dir.filePath(name + ".ext");
    {
        // The inner block closes the file, which flushes it, before openssl reads it.
        QFile file(extensions);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the certificate extensions");
        // Clients match the host name against subjectAltName, so the name goes here as well as
        // into the subject.
        file.write(QByteArray("subjectAltName=DNS:") + QByteArray::fromStdString(host) +
                   "\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n");
    }
    // An elliptic curve key, which WebSocketPeer relies on when it loads the PEM as QSsl::Ec.
    runOpenssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out",
                request, "-subj", QStringLiteral("/CN=%1").arg(QString::fromStdString(host))});
    runOpenssl({"x509", "-req", "-in", request, "-CA", m_dir.filePath("ca.pem"), "-CAkey", m_dir.filePath("ca.key"),
                "-CAcreateserial", "-out", pem, "-days", "2", "-extfile", extensions});
    return Server{readAll(pem), readAll(key)};
}

}  // namespace PlyraTest
