/*
 * Reads texts from a catalogue section without changing it, and splits a font text into face and
 * height.
 */
#include "common/CatalogueText.h"

#include "common/LeadingInt.h"

#include <QStringList>

#include <utility>

QString ControlKey(int controlId) { return QStringLiteral("IDC_") + QString::number(controlId); }

const QString& GetCatalogueText(const TextMap& section, const QString& key) {
    // Static, so that the reference returned for a missing key stays valid.
    static const QString empty;
    const auto found = section.find(key);
    return found != section.end() ? found->second : empty;
}

bool HasControlText(const TextMap& section, int controlId) {
    return section.find(ControlKey(controlId)) != section.end();
}

void ParseFontText(const QString& text, QString& face, int& height) {
    QStringList tokens;
    QString token;
    for (const QChar c : text) {
        if (c == u',' || c == u' ') {
            // Empty tokens are dropped, so "Arial,, 12" gives "Arial" and 12. The exchange also
            // clears the token for the next one.
            if (!token.isEmpty())
                tokens.append(std::exchange(token, QString()));
        } else {
            token.append(c);
        }
    }
    if (!token.isEmpty())
        tokens.append(token);
    face = tokens.isEmpty() ? QString() : tokens[0];
    height = tokens.size() > 1 ? LeadingInt32(tokens[1]) : 0;
}
