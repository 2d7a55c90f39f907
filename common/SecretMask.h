#pragma once
// Masking of secrets (passwords, password hashes, session keys, login tickets, tokens, the app secret)
// before a text reaches a log, an exception text or a message box. Such texts are kept on disk and
// shown to the member; the secret itself must never be.
//
// Use it wherever a secret, or a text that may carry one, is put into:
//  - a CXException description (it is written to the diagnostic log and shown in the error report),
//    e.g. the bound value of a failed bind on a user or password row;
//  - a message log line (Communicator.log and friends), e.g. a request body written there;
//  - a diagnostic log entry.

#include <QString>
#include <QStringList>

// The text that stands for a secret value.
inline constexpr char16_t kSecretMask[] = u"***";

// "***" in place of the value, whatever it holds: neither its content nor its length shows.
QString MaskSecret(const QString& value);

// The wire parameters that carry secrets: the login password (plain and hashed), the session key, the
// login ticket and the auto-login token.
QStringList SecretParameterNames();

// A query or form text ("a=1&b=2") with the values of the named parameters replaced by "***". Names are
// compared without regard to case, so a differently spelt copy of a secret is masked too; everything else
// is kept as it stands.
QString MaskSecretParameters(const QString& query, const QStringList& names = SecretParameterNames());
