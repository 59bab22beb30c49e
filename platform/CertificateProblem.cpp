/*
 * Sorts a TLS handshake's errors into the few problems a player can act on and words each one in
 * the program's language. certificateProblem keeps the smallest enum value it meets, so the enum's
 * declared order ranks the problems, with Untrusted first.
 */
#include "platform/CertificateProblem.h"

#include <algorithm>

namespace platform {

namespace {

CertificateProblem problemOf(QSslError::SslError error) {
    switch (error) {
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::InvalidCaCertificate:
    case QSslError::CertificateUntrusted:
    case QSslError::CertificateRejected:
        return CertificateProblem::Untrusted;
    case QSslError::HostNameMismatch:
        return CertificateProblem::WrongHost;
    case QSslError::CertificateExpired:
    case QSslError::CertificateNotYetValid:
        return CertificateProblem::Expired;
    // Any error not listed above, such as a revoked certificate, counts as Invalid.
    default:
        return CertificateProblem::Invalid;
    }
}

} // namespace

CertificateProblem certificateProblem(const QList<QSslError>& errors) {
    // Starts at Invalid, the last value, so an empty list gives Invalid. HostNameMismatch followed
    // by SelfSignedCertificate ends as Untrusted.
    CertificateProblem worst = CertificateProblem::Invalid;
    for (const QSslError& error : errors)
        worst = std::min(worst, problemOf(error.error()));
    return worst;
}

QString certificateProblemText(CertificateProblem problem) {
    switch (problem) {
    case CertificateProblem::Untrusted:
        return QStringLiteral("证书不受信任");
    case CertificateProblem::WrongHost:
        return QStringLiteral("证书不属于该网站");
    case CertificateProblem::Expired:
        return QStringLiteral("证书已过期或尚未生效");
    case CertificateProblem::Invalid:
        break;
    }
    return QStringLiteral("证书无效");
}

} // namespace platform
