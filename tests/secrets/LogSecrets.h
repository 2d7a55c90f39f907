#pragma once
// The secrets check of the logs: reads every log file below a folder (UTF-16 with either byte order or
// UTF-8, told apart by the byte-order mark or, without one, by the zero bytes of UTF-16) and finds the
// secrets that must never be written there in clear: known values (the app secret, passwords, password
// hashes), any value of a secret parameter ("ticket=...", "\"session\":\"...\"") that is not masked, and
// anything shaped like a stand-in session key.

#include <QString>
#include <QStringList>

#include <vector>

struct SKnownSecret {
    QString what;  // how a finding names it: never the value itself
    QString value;
    // Short values that are ordinary words too ("secret") count only as a whole word.
    bool wholeWord = false;
};

struct SSecretFinding {
    QString file;
    int line = 0;
    QString what;
};

// The text of a log file whatever its encoding.
QString ReadLogText(const QByteArray& bytes);

// Every file named *.log below the folder, at any depth.
QStringList LogFilesBelow(const QString& folder);

// The secret parameters whose values a log may show only masked ("***") or empty.
QStringList SecretParameterNamesForLogs();

std::vector<SSecretFinding> FindSecretsInText(const QString& text, const std::vector<SKnownSecret>& known);
std::vector<SSecretFinding> FindSecretsInLogs(const QString& folder, const std::vector<SKnownSecret>& known);
