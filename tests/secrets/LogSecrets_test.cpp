// The secrets check of the logs. The checker's own tests plant log files with secrets in them, in each
// encoding a log is written in, and clean ones; the live check (LiveLogs, run by CTest after the live
// suites, which keep their data roots and write the diagnostic log then) reads every log those suites
// wrote and fails on any secret of the stand-in's demo data or of the live tests in clear.

#include "LogSecrets.h"

#include "common/PasswordHash.h"
#include "network_live/LiveMarketplace.h"
#include "support/TestRoot.h"
#include "zvclient_live/ProductServerProcess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// The stand-in's built-in app secret (sandbox/Settings.h), used when no --app-secret is given.
const QString kSandboxAppSecret = QStringLiteral("{5aF3c9D1e7B2a8C4f6E0d9B3c1A7e5F2}");

// The demo members' passwords (sandbox/README.md) and the live tests' own.
const char* const kPasswords[] = {"demo1234",  "xiaozhang88", "code1234",   "safe1234",    "cert1234",
                                  "child1234", "shop1234",    "extend1234", "venture1234", "plain1234"};

std::vector<SKnownSecret> KnownSecrets() {
    std::vector<SKnownSecret> known = {
        {QStringLiteral("the live suite's app secret"), live::kAppSecret},
        {QStringLiteral("the stand-in's app secret"), kSandboxAppSecret},
        {QStringLiteral("the stand-in product server's password"), QString::fromLatin1(zvtest::kPassword), true},
    };
    for (const char* password : kPasswords) {
        const QString plain = QString::fromUtf8(password);
        const QString hash = MakeLoginPasswordHash(plain);
        known.push_back({QStringLiteral("a demo member's password"), plain, true});
        known.push_back({QStringLiteral("a demo member's password hash"), hash});
        known.push_back(
            {QStringLiteral("a demo member's login digest"),
             QString::fromLatin1(QCryptographicHash::hash(hash.toUtf8(), QCryptographicHash::Md5).toHex())});
    }
    QFile demo(QStringLiteral(QUILLMATE_SANDBOX_DATA_DIR "/demo.json"));
    EXPECT_TRUE(demo.open(QIODevice::ReadOnly));
    const nlohmann::json data = nlohmann::json::parse(demo.readAll().toStdString(), nullptr, false);
    for (const nlohmann::json& member : data.value("members", nlohmann::json::array())) {
        known.push_back({QStringLiteral("the password hash of demo member %1")
                             .arg(QString::fromStdString(member.value("nick", std::string()))),
                         QString::fromStdString(member.value("password_hash", std::string()))});
    }
    return known;
}

std::string Describe(const std::vector<SSecretFinding>& findings) {
    std::string out;
    for (const SSecretFinding& f : findings)
        out += "\n  " + f.file.toStdString() + ":" + std::to_string(f.line) + ": " + f.what.toStdString();
    return out;
}

QByteArray Utf16(const QString& text, bool bigEndian) {
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        bytes += bigEndian ? char(u >> 8) : char(u & 0xFF);
        bytes += bigEndian ? char(u & 0xFF) : char(u >> 8);
    }
    return bytes;
}

void Plant(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    test::WriteBytes(path, bytes);
}

}  // namespace

// A planted secret is found in every encoding and at any depth, and only in log files.
TEST(LogSecretsChecker, FindsAPlantedSecretInEveryEncoding) {
    const std::vector<SKnownSecret> known = KnownSecrets();
    const QString line =
        QStringLiteral("2024-01-02 03:04:05 -> login of demoseller with ") + known[0].value + QStringLiteral("\r\n");
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"utf16le", Utf16(line, false)},
        {"utf16be", Utf16(line, true)},
        {"utf8-mark", QByteArray("\xEF\xBB\xBF") + line.toUtf8()},
        {"utf8", line.toUtf8()},
        {"utf16le-unmarked", Utf16(line, false).mid(2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = test::NewTempFolder();
        Plant(folder + QStringLiteral("Log/deeper/Communicator.log"), c.bytes);
        Plant(folder + QStringLiteral("Configurations/ZopApp.ini"), c.bytes);  // settings may hold it
        const std::vector<SSecretFinding> findings = FindSecretsInLogs(folder, known);
        ASSERT_EQ(findings.size(), 1u) << Describe(findings);
        EXPECT_TRUE(findings[0].file.endsWith(QStringLiteral("Log/deeper/Communicator.log")));
        EXPECT_EQ(findings[0].what, known[0].what);
        EXPECT_EQ(findings[0].line, 1);
    }
}

TEST(LogSecretsChecker, FindsEachKindOfSecret) {
    const std::vector<SKnownSecret> known = KnownSecrets();
    const QString hash = MakeLoginPasswordHash(QStringLiteral("demo1234"));
    struct Case {
        const char* name;
        QString text;
        const char* what;
    };
    const Case cases[] = {
        {"password", QStringLiteral("typed demo1234 and pressed enter"), "a demo member's password"},
        {"password as a word", QStringLiteral("password=secret&x=1"), "the stand-in product server's password"},
        {"password hash", QStringLiteral("hash ") + hash, "a demo member's password hash"},
        {"ticket parameter", QStringLiteral("POST /member/login.htm TPL_username=a&ticket=0f1e2d"),
         "an unmasked value of the secret parameter \"ticket\""},
        {"session in JSON", QStringLiteral("{\"session\":\"abc\",\"x\":1}"),
         "an unmasked value of the secret parameter \"session\""},
        {"signature", QStringLiteral("method=zanvel.time.get&sign=9A0B1C2D"),
         "an unmasked value of the secret parameter \"sign\""},
        {"session key shape", QStringLiteral("took 0123456789abcdef0123456789abcdef01234567 from the container"),
         "a session key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<SSecretFinding> findings = FindSecretsInText(c.text, known);
        ASSERT_FALSE(findings.empty());
        EXPECT_EQ(findings[0].what, QString::fromUtf8(c.what)) << Describe(findings);
    }
}

TEST(LogSecretsChecker, MaskedAndOrdinaryTextsPass) {
    const std::vector<SKnownSecret> known = KnownSecrets();
    for (const char* text :
         {"POST /member/login.htm TPL_username=demoseller&ticket=***&LGN_password=***", "{\"session\":\"***\"}",
          "secretly kept", "session= ", "CPduGetTokenRsp sizes 20 and 48, picture 0123456789ABCDEF0123456789ABCDEF",
          "AppSecret and AppKey are in ZopApp.ini"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Describe(FindSecretsInText(QString::fromUtf8(text), known)), "");
    }
}

// Run by CTest after the live suites (FIXTURES_REQUIRED), with the folder they kept their data roots in.
TEST(LiveLogs, HoldNoSecretInClear) {
    const QByteArray root = qgetenv("QUILLMATE_LIVE_LOG_ROOT");
    if (root.isEmpty())
        GTEST_SKIP() << "run by CTest after the live suites, which set QUILLMATE_LIVE_LOG_ROOT";
    const QString folder = QString::fromLocal8Bit(root);
    const QStringList files = LogFilesBelow(folder);
    ASSERT_FALSE(files.isEmpty()) << "the live suites wrote no log below " << folder.toStdString();
    const std::vector<SSecretFinding> findings = FindSecretsInLogs(folder, KnownSecrets());
    EXPECT_TRUE(findings.empty()) << files.size() << " log files, secrets in clear:" << Describe(findings);
}
