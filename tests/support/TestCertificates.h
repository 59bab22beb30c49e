#pragma once

#include <QString>
#include <QTemporaryDir>

// A throwaway certificate authority and server certificates for HTTPS on 127.0.0.1, made with
// the openssl program in a temporary folder, and ways to trust the authority as a player's
// machine trusts a company's own.
class TestCertificates {
public:
    struct Server {
        QString cert;
        QString key;
    };

    TestCertificates() = default;
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    // Makes them all; false with the reason when the openssl program fails.
    bool make(QString* why);

    QString authority() const; // the trusted authority's certificate (PEM)
    Server good() const;       // 127.0.0.1, by the authority, valid now
    Server untrusted() const;  // 127.0.0.1, by an authority nobody trusts
    Server otherHost() const;  // game.example.com, by the authority
    Server expired() const;    // 127.0.0.1, by the authority, expired yesterday

    // Adds the authority to the web engine's store of `home` (its NSS database).
    bool trustForWebEngine(const QString& home, QString* why) const;
    // Puts a certificate folder holding only the authority over the system's, for this thread
    // and the processes it starts from now on: a mount namespace of their own, the machine's
    // own store untouched. Needs root.
    bool trustForSystemInThisProcess(QString* why) const;

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};
