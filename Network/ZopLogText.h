#pragma once
// The text of an unusable answer as the converter's log keeps it. The answer is written whole, on one
// line, except the values that name or reach a person or hold a secret: the values of keys that begin
// with "buyer_", "receiver_" or "fetcher_", of "invoice_name", and of keys that contain "password",
// "secret", "session" or "token" are replaced by "***" (null stays null). Line breaks between the JSON
// tokens become spaces; everything else stays as it came, so the line still shows what the marketplace
// sent.
//
// The text is a JSON text the converter has already read; anything else is copied with its line breaks
// turned into spaces. Works without recursion, whatever the nesting.

#include <QString>
#include <QStringView>

QString ZopAnswerTextForLog(const QString& answerText);

// Whether the value of this key stays out of the log (compared without regard to ASCII case).
bool IsPrivateAnswerKey(QStringView key);
