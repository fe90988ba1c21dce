#pragma once

#include <QByteArray>
#include <QTemporaryDir>
#include <string>

namespace PlyraTest {

/// A certificate authority made for one test run, and server certificates it signs, made with
/// the openssl command in a temporary folder that goes with the object.
class TestCertificates {
public:
    struct Server {
        QByteArray certificatePem;
        QByteArray keyPem;
    };

    /// Throws std::runtime_error when the openssl command fails.
    TestCertificates();
    /// The authority's certificate (PEM).
    QByteArray authorityPem() const { return m_authority; }
    /// A server certificate for the DNS name `host`, signed by the authority.
    Server serverFor(const std::string& host);

private:
    QTemporaryDir m_dir;
    QByteArray m_authority;
    int m_count = 0;
};

}  // namespace PlyraTest
