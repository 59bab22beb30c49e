/*
 * Creates a throwaway certificate authority setup by running the openssl command-line program in a
 * private temporary folder, then offers two ways to make clients trust its main authority. make
 * has to succeed first, because the accessors only build paths inside that folder and never check
 * that the files exist. It makes two self-signed authorities, one shared server key and four
 * server certificates. The trust methods read only the main authority's certificate: one feeds it
 * to certutil, the other bind-mounts a hashed copy over the system store in a new mount namespace.
 */
#include "tests/support/TestCertificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace {

// Runs the program with stdout and stderr merged, so a failure message carries everything it
// printed. Success needs a finish within 60 seconds, a normal exit and exit code 0. Otherwise,
// when `why` is given, it gets the command line, QProcess's error text and the captured output.
bool run(const QString& program, const QStringList& arguments, QString* why) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
        process.exitCode() == 0)
        return true;
    if (why)
        *why = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) +
               QStringLiteral(": ") + process.errorString() + QLatin1Char(' ') +
               QString::fromLocal8Bit(process.readAll());
    return false;
}

bool openssl(const QStringList& arguments, QString* why) {
    return run(QStringLiteral("openssl"), arguments, why);
}

// A short write counts as a failure just like a failed open, so no caller goes on with a truncated
// file.
bool writeText(const QString& path, const QByteArray& text, QString* why) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size())
        return true;
    if (why)
        *why = path + QStringLiteral(": ") + file.errorString();
    return false;
}

// Reads errno at once, so it must be called right after the failing system call. It always returns
// false, so callers can return its result directly.
bool systemCallFailed(const char* what, QString* why) {
    if (why)
        *why = QString::fromLatin1(what) + QStringLiteral(": ") +
               QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace

bool TestCertificates::make(QString* why) {
    if (!m_dir.isValid()) {
        if (why)
            *why = QStringLiteral("no temporary folder");
        return false;
    }
    // Makes a self-signed authority with a fresh unencrypted 2048-bit RSA key (-nodes), valid for
    // two days, written as name.key and name.pem. The name goes in the subject, so the two
    // authorities differ.
    const auto authority = [&](const QString& name) {
        return openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                        QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                        QStringLiteral("-keyout"), path(name + QStringLiteral(".key")),
                        QStringLiteral("-out"), path(name + QStringLiteral(".pem")),
                        QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                        QStringLiteral("/CN=Quell test ") + name},
                       why);
    };
    // One key for every server certificate: only what signs them and whom they name differ. The
    // name goes in the subject as well, which some clients still read.
    const auto server = [&](const QString& name, const QString& signer, const QString& host,
                            const QString& days) {
        const QString request = path(name + QStringLiteral(".csr"));
        const QString extensions = path(name + QStringLiteral(".ext"));
        const QByteArray altName = (host.front().isDigit() ? "IP:" : "DNS:") + host.toUtf8();
        // Three steps, each run only if the one before succeeded: a signing request for
        // server.key, an extension file that makes it a non-authority serverAuth certificate, then
        // signing with the signer's key. The serial is the name's hash cut to its low 24 bits, so
        // it lies between 0 and 16777215.
        return openssl({QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-key"),
                        path(QStringLiteral("server.key")), QStringLiteral("-out"), request,
                        QStringLiteral("-subj"), QStringLiteral("/CN=") + host},
                       why) &&
               writeText(extensions,
                         "subjectAltName=" + altName +
                             "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n",
                         why) &&
               openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                        request, QStringLiteral("-CA"), path(signer + QStringLiteral(".pem")),
                        QStringLiteral("-CAkey"), path(signer + QStringLiteral(".key")),
                        QStringLiteral("-set_serial"), QString::number(qHash(name) & 0xffffff),
                        QStringLiteral("-days"), days, QStringLiteral("-extfile"), extensions,
                        QStringLiteral("-out"), path(name + QStringLiteral(".pem"))},
                       why);
    };
    const QString loopback = QStringLiteral("127.0.0.1");
    // Both authorities and server.key must exist before any server certificate is made, because
    // the server step reads them. The chain stops at the first failure, and `why` then holds that
    // step's reason.
    return authority(QStringLiteral("ca")) && authority(QStringLiteral("stranger-ca")) &&
           openssl({QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("RSA"),
                    QStringLiteral("-out"), path(QStringLiteral("server.key"))},
                   why) &&
           server(QStringLiteral("good"), QStringLiteral("ca"), loopback, QStringLiteral("2")) &&
           server(QStringLiteral("untrusted"), QStringLiteral("stranger-ca"), loopback,
                  QStringLiteral("2")) &&
           server(QStringLiteral("other-host"), QStringLiteral("ca"),
                  QStringLiteral("game.example.com"), QStringLiteral("2")) &&
           // A day before it was made: expired from the start.
           server(QStringLiteral("expired"), QStringLiteral("ca"), loopback, QStringLiteral("-1"));
}

QString TestCertificates::authority() const {
    return path(QStringLiteral("ca.pem"));
}

// Every server certificate pairs with the same server.key; only the certificate file differs.
TestCertificates::Server TestCertificates::good() const {
    return {path(QStringLiteral("good.pem")), path(QStringLiteral("server.key"))};
}

TestCertificates::Server TestCertificates::untrusted() const {
    return {path(QStringLiteral("untrusted.pem")), path(QStringLiteral("server.key"))};
}

TestCertificates::Server TestCertificates::otherHost() const {
    return {path(QStringLiteral("other-host.pem")), path(QStringLiteral("server.key"))};
}

TestCertificates::Server TestCertificates::expired() const {
    return {path(QStringLiteral("expired.pem")), path(QStringLiteral("server.key"))};
}

bool TestCertificates::trustForWebEngine(const QString& home, QString* why) const {
    // The sql: prefix selects certutil's SQLite-format NSS database. -N creates it with an empty
    // password, and -A adds the authority with trust "C,,", which makes it a trusted issuer of
    // server certificates. If mkpath fails, `why` is left unchanged.
    const QString database = home + QStringLiteral("/.pki/nssdb");
    const QString sqlDatabase = QStringLiteral("sql:") + database;
    return QDir().mkpath(database) &&
           run(QStringLiteral("certutil"),
               {QStringLiteral("-N"), QStringLiteral("-d"), sqlDatabase,
                QStringLiteral("--empty-password")},
               why) &&
           run(QStringLiteral("certutil"),
               {QStringLiteral("-A"), QStringLiteral("-d"), sqlDatabase, QStringLiteral("-n"),
                QStringLiteral("Quell test CA"), QStringLiteral("-t"), QStringLiteral("C,,"),
                QStringLiteral("-i"), authority()},
               why);
}

bool TestCertificates::trustForSystemInThisProcess(QString* why) const {
    // OpenSSL looks certificates up by the hash of their subject: the folder needs those links.
    const QString store = path(QStringLiteral("store"));
    // QFile::copy does not overwrite an existing file, so a second call on the same object fails
    // here.
    if (!QDir().mkpath(store) ||
        !QFile::copy(authority(), store + QStringLiteral("/quell-test-ca.pem")) ||
        !openssl({QStringLiteral("rehash"), store}, why))
        return false;
    const QByteArray systemStore = "/etc/ssl/certs";
    // Only the calling thread moves to the new namespace; threads already running keep the old
    // view.
    if (unshare(CLONE_NEWNS) != 0)
        return systemCallFailed("unshare", why);
    // Private, so the bind mount below never reaches the machine's own namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return systemCallFailed("mount --make-rprivate /", why);
    // Inside the new namespace only, /etc/ssl/certs now shows the folder that holds just the test
    // authority and its hash link.
    if (mount(QFile::encodeName(store).constData(), systemStore.constData(), nullptr, MS_BIND,
              nullptr) != 0)
        return systemCallFailed("mount --bind", why);
    return true;
}
