#pragma once

#include <QList>
#include <QSslError>
#include <QString>

namespace platform {

// Why a site's certificate was refused, in the terms a player can act on.
enum class CertificateProblem { Untrusted, WrongHost, Expired, Invalid };

// The most telling problem among a TLS handshake's errors: an issuer nobody trusts outweighs a
// name or a date, as fixing those would not make the certificate trusted.
CertificateProblem certificateProblem(const QList<QSslError>& errors);

// The problem in the program's language: "证书不受信任", ...
QString certificateProblemText(CertificateProblem problem);

} // namespace platform
