/*
 * Replaces secret values by a fixed mask, either a whole value or the named parameters of a query
 * text.
 */
#include "common/SecretMask.h"

QString MaskSecret(const QString&) { return QString::fromUtf16(kSecretMask); }

QStringList SecretParameterNames() {
    return {QStringLiteral("LGN_password"), QStringLiteral("md5_password"), QStringLiteral("session"),
            QStringLiteral("ticket"), QStringLiteral("token")};
}

QString MaskSecretParameters(const QString& query, const QStringList& names) {
    QStringList parts = query.split(u'&');
    for (QString& part : parts) {
        const qsizetype equals = part.indexOf(u'=');
        if (equals < 0)
            continue;
        // Only the first '=' separates name and value, so "a=1&TOKEN=x=y" becomes "a=1&TOKEN=***",
        // with the name's spelling kept.
        if (names.contains(part.left(equals), Qt::CaseInsensitive))
            part = part.left(equals + 1) + MaskSecret(part.mid(equals + 1));
    }
    return parts.join(u'&');
}
