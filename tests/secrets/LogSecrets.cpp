/*
 * Searches log files for secrets that were written out in the clear. FindSecretsInLogs collects
 * the files, has ReadLogText decode each one and hands the text to FindSecretsInText, then adds
 * the path to what comes back. The text search runs three independent passes, for known values,
 * named parameters and session keys, so one place can be reported more than once.
 */
#include "LogSecrets.h"

#include "common/SecretMask.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

// A byte order mark decides the encoding; without one the zero bytes do, and UTF-8 is the
// fallback.
QString ReadLogText(const QByteArray& bytes) {
    const auto utf16 = [](const QByteArray& body, bool bigEndian) {
        // Halving the size drops an odd last byte, as in a file cut off in the middle of a
        // character.
        QString text(body.size() / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const auto first = uint8_t(body[2 * i]), second = uint8_t(body[2 * i + 1]);
            // The bytes 41 00 in little-endian order give 0x0041, the letter A.
            text[i] = QChar(char16_t(bigEndian ? (first << 8 | second) : (second << 8 | first)));
        }
        return text;
    };
    if (bytes.startsWith("\xFF\xFE"))
        return utf16(bytes.mid(2), false);
    if (bytes.startsWith("\xFE\xFF"))
        return utf16(bytes.mid(2), true);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    // Without a mark: ASCII text in UTF-16 has a zero byte in every other place.
    qsizetype zerosAtOdd = 0, zerosAtEven = 0;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        zerosAtEven += bytes[i] == '\0';
        zerosAtOdd += bytes[i + 1] == '\0';
    }
    const qsizetype units = bytes.size() / 2;
    // More than half of the units must have the zero byte: 61 00 62 00 has two units and two zeros
    // at odd places, and 4 > 2 makes it little-endian.
    if (units > 0 && zerosAtOdd * 2 > units)
        return utf16(bytes, false);
    if (units > 0 && zerosAtEven * 2 > units)
        return utf16(bytes, true);
    return QString::fromUtf8(bytes);
}

QStringList LogFilesBelow(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // QDirIterator promises no order, so sorting keeps the findings in the same order from run to
    // run.
    files.sort();
    return files;
}

QStringList SecretParameterNamesForLogs() {
    QStringList names = SecretParameterNames();
    // The request signature and the app secret are secrets of the same weight, though no request of
    // ours carries the secret itself.
    names << QStringLiteral("sign") << QStringLiteral("app_secret") << QStringLiteral("appSecret")
          << QStringLiteral("session_key") << QStringLiteral("sessionKey") << QStringLiteral("password");
    names.removeDuplicates();
    return names;
}

namespace {

int LineOf(const QString& text, qsizetype at) { return int(QStringView(text).left(at).count(u'\n')) + 1; }

bool IsWordCharacter(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

}  // namespace

std::vector<SSecretFinding> FindSecretsInText(const QString& text, const std::vector<SKnownSecret>& known) {
    std::vector<SSecretFinding> findings;
    for (const SKnownSecret& secret : known) {
        // An empty value would match at every position of the text.
        if (secret.value.isEmpty())
            continue;
        // The search goes on one character further, not behind the match, so overlapping
        // occurrences are found too.
        for (qsizetype at = text.indexOf(secret.value); at >= 0; at = text.indexOf(secret.value, at + 1)) {
            const qsizetype end = at + secret.value.size();
            // With wholeWord set, 1234 is passed over in x1234 but reported in "id 1234,".
            if (secret.wholeWord &&
                ((at > 0 && IsWordCharacter(text[at - 1])) || (end < text.size() && IsWordCharacter(text[end]))))
                continue;
            findings.push_back({QString(), LineOf(text, at), secret.what});
        }
    }

    // name=value (a query, a form, a command line) and "name":"value" (JSON), any case of the name.
    const QString names = SecretParameterNamesForLogs().join(u'|');
    // The look-behind keeps sign from matching inside design=. The value ends at a separator, so
    // sign=AB12&v=2 captures AB12. The names enter the pattern unescaped and must hold no regular
    // expression characters.
    const QRegularExpression parameter(
        QStringLiteral("(?<![A-Za-z0-9_])(%1)(?:=|\"\\s*:\\s*\"|:\\s*)([^&\\s\"',;<>]*)").arg(names),
        QRegularExpression::CaseInsensitiveOption);
    for (QRegularExpressionMatchIterator it = parameter.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString value = match.captured(2);
        // Only a value equal to the whole mask counts as masked; a mask with more text attached is
        // reported.
        if (value.isEmpty() || value == QString::fromUtf16(kSecretMask))
            continue;
        findings.push_back({QString(), LineOf(text, match.capturedStart()),
                            QStringLiteral("an unmasked value of the secret parameter \"%1\"").arg(match.captured(1))});
    }

    // The stand-in's session keys: 40 lower-case hexadecimal digits, standing alone.
    static const QRegularExpression sessionShape(QStringLiteral("(?<![0-9a-zA-Z])[0-9a-f]{40}(?![0-9a-zA-Z])"));
    // A run of 41 digits gives no match, as the neighbours on both sides are checked.
    for (QRegularExpressionMatchIterator it = sessionShape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        findings.push_back({QString(), LineOf(text, match.capturedStart()), QStringLiteral("a session key")});
    }
    return findings;
}

std::vector<SSecretFinding> FindSecretsInLogs(const QString& folder, const std::vector<SKnownSecret>& known) {
    std::vector<SSecretFinding> findings;
    for (const QString& path : LogFilesBelow(folder)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            findings.push_back({path, 0, QStringLiteral("a log file that cannot be read")});
            continue;
        }
        for (SSecretFinding finding : FindSecretsInText(ReadLogText(file.readAll()), known)) {
            // FindSecretsInText leaves the file name empty, since it sees only text.
            finding.file = path;
            findings.push_back(std::move(finding));
        }
    }
    return findings;
}
