// The stand-in with a state file, as `make run` starts it: what a seller changed on the marketplace in one
// run is there in the next (a price uploaded, a picture moved into the picture space, a trade consigned),
// written when it changed, so that even a stand-in killed right after its answer keeps it. Without a state
// file every start is the data file's marketplace, as the tests have it.

#include "SandboxTest.h"
#include "WireClient.h"

#include "support/SandboxProcess.h"
#include "support/TestRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <string>

namespace keptstate {

const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + std::string(40, 'k');
constexpr char kItem[] = "4100000002";

// A picture uploaded into demoseller's picture space, as the picture move sends it; its path on the host (and
// its picture id in `id`).
std::string UploadToSpace(sandboxtest::WireClient& client, const test::SandboxProcess& sandbox,
                          const std::string& session, int64_t* id = nullptr) {
    sandboxtest::Params params = sandboxtest::CommonParams("zanvel.picture.upload", session);
    params.erase("lang");
    params["picture_category_id"] = "601";
    params["image_input_title"] = "搬家.jpg";
    params["title"] = "搬家的图";
    params["sign"] = sandboxtest::Sign(params);
    const std::string boundary = "--kept7b2b";
    std::string body;
    for (const auto& [name, value] : params)
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name +
                "\"\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + value + "\r\n";
    body += "--" + boundary +
            "\r\nContent-Disposition: form-data; name=\"img\"; filename=\"picture.jpg\"\r\nContent-Type: "
            "image/jpeg\r\n\r\n" +
            kPng + "\r\n--" + boundary + "--\r\n";
    const httplib::Result result =
        client.Http().Post("/openapi/rest?", body, ("multipart/form-data; boundary=" + boundary).c_str());
    if (!result || result->status != 200) {
        ADD_FAILURE() << "the upload was not answered";
        return std::string();
    }
    const nlohmann::json picture =
        sandboxtest::AnswerBody("zanvel.picture.upload", nlohmann::json::parse(result->body))["picture"];
    const std::string url = picture.value("picture_path", std::string());
    if (id)
        *id = picture.value("picture_id", int64_t(0));
    EXPECT_EQ(url.rfind(sandbox.BaseUrl(), 0), 0u) << url;
    return url.substr(sandbox.BaseUrl().size());
}

std::string Price(sandboxtest::WireClient& client, const std::string& session, const std::string& item = kItem) {
    return sandboxtest::AnswerBody(
               "zanvel.item.get",
               client.Zop("zanvel.item.get", {{"num_iid", item}, {"fields", "price"}}, session))["item"]
        .value("price", std::string());
}

bool SetPrice(sandboxtest::WireClient& client, const std::string& session, const std::string& item,
              const std::string& price) {
    return client.Zop("zanvel.item.vip.update", {{"num_iid", item}, {"price", price}}, session)
               .count("error_response") == 0;
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int PictureStatus(sandboxtest::WireClient& client, const std::string& path) {
    const httplib::Result served = client.Http().Get(path.c_str());
    return served ? served->status : -1;
}

TEST(KeptState, APriceAndAMovedPictureOutliveARestartAndAKill) {
    const QString folder = test::ProcessDataRoot() + QStringLiteral("/kept-state");
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString stateFile = folder + QStringLiteral("/zvsandbox.state");
    const QStringList keep = {QStringLiteral("--state-file"), stateFile};

    test::SandboxProcess sandbox;
    ASSERT_TRUE(sandbox.Start(QString(), keep)) << sandbox.Error().toStdString();
    std::string price;
    std::string picture;
    {
        sandboxtest::WireClient client(sandbox);
        const std::string session = client.LoginSession("demoseller", "demo1234");
        price = Price(client, session);
        ASSERT_FALSE(price.empty());
        ASSERT_NE(price, "66.60");
        EXPECT_FALSE(QFile::exists(stateFile)) << "nothing changed yet: nothing written";
        ASSERT_EQ(client.Zop("zanvel.item.vip.update", {{"num_iid", kItem}, {"price", "66.60"}}, session)
                      .count("error_response"),
                  0u);
        EXPECT_TRUE(QFile::exists(stateFile)) << "written when it changed";
        picture = UploadToSpace(client, sandbox, session);
        ASSERT_FALSE(picture.empty());
        EXPECT_EQ(PictureStatus(client, picture), 200);
    }
    // Killed right after its last answer: what it answered is on the disk all the same.
    sandbox.Kill();
    ASSERT_TRUE(sandbox.Start(QString(), keep)) << sandbox.Error().toStdString();
    {
        sandboxtest::WireClient client(sandbox);
        const std::string session = client.LoginSession("demoseller", "demo1234");
        EXPECT_EQ(Price(client, session), "66.60");
        EXPECT_EQ(PictureStatus(client, picture), 200);
        EXPECT_EQ(client.Http().Get(picture.c_str())->body, kPng);
        // A picture uploaded now takes a new id: none given out before comes again.
        const std::string second = UploadToSpace(client, sandbox, session);
        EXPECT_NE(second, picture);
        EXPECT_FALSE(second.empty());
    }
    // Stopped as `make run` stops it, and started again: the same.
    sandbox.Stop();
    ASSERT_TRUE(sandbox.Start(QString(), keep)) << sandbox.Error().toStdString();
    {
        sandboxtest::WireClient client(sandbox);
        const std::string session = client.LoginSession("demoseller", "demo1234");
        EXPECT_EQ(Price(client, session), "66.60");
        EXPECT_EQ(PictureStatus(client, picture), 200);
    }
    sandbox.Stop();

    // Without the state file it is the data file's marketplace again: the tests' fresh stand-in.
    ASSERT_TRUE(sandbox.Start()) << sandbox.Error().toStdString();
    {
        sandboxtest::WireClient client(sandbox);
        const std::string session = client.LoginSession("demoseller", "demo1234");
        EXPECT_EQ(Price(client, session), price);
        EXPECT_EQ(PictureStatus(client, picture), 404);
    }
    sandbox.Stop();
    QDir(folder).removeRecursively();
}

// After the first change of a run the state file stays as it is: each later change goes into the log beside it
// as what it changed, a few kilobytes where the file holds megabytes, synced before the answer. A kill keeps
// every answered change; a record a kill cut short is left out, the changes before it taken; the next run's
// first change folds the log into the file and begins a new one.
TEST(KeptState, LaterChangesGoIntoTheLogAndOutliveAKillAndARecordCutShort) {
    const QString folder = test::ProcessDataRoot() + QStringLiteral("/kept-state-log");
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString stateFile = folder + QStringLiteral("/zvsandbox.state");
    const QString logFile = stateFile + QStringLiteral(".log");
    const QStringList keep = {QStringLiteral("--state-file"), stateFile};
    const std::string items[] = {"4100000001", "4100000002"};

    test::SandboxProcess sandbox;
    ASSERT_TRUE(sandbox.Start(QString(), keep)) << sandbox.Error().toStdString();
    QByteArray whole;
    qint64 logSize = 0;
    std::string kept;
    std::string deleted;
    {
        sandboxtest::WireClient client(sandbox);
        const std::string session = client.LoginSession("demoseller", "demo1234");
        for (const std::string& item : items)
            ASSERT_FALSE(Price(client, session, item).empty()) << item;
        ASSERT_TRUE(SetPrice(client, session, items[0], "11.10"));
        whole = FileBytes(stateFile);
        ASSERT_FALSE(whole.isEmpty()) << "the first change writes the state whole";
        const qint64 logAfterFirst = QFileInfo(logFile).size();
        ASSERT_TRUE(SetPrice(client, session, items[1], "22.20"));
        ASSERT_TRUE(SetPrice(client, session, items[0], "33.30"));  // the later of two changes of one goods wins
        kept = UploadToSpace(client, sandbox, session);
        int64_t deletedId = 0;
        deleted = UploadToSpace(client, sandbox, session, &deletedId);
        ASSERT_NE(deletedId, 0);
        ASSERT_EQ(client.Zop("zanvel.picture.delete", {{"picture_ids", std::to_string(deletedId)}}, session)
                      .count("error_response"),
                  0u);
        EXPECT_EQ(PictureStatus(client, deleted), 404);
        EXPECT_EQ(FileBytes(stateFile), whole) << "later changes leave the state file as it is";
        logSize = QFileInfo(logFile).size();
        EXPECT_GT(logSize, logAfterFirst) << "they go into the log";
        EXPECT_LT(logSize * 20, whole.size()) << "each writes what it changed, not the whole state";
    }
    sandbox.Kill();
    // The head of a record whose bytes never came, as a kill in the middle of an append leaves it.
    {
        QFile log(logFile);
        ASSERT_TRUE(log.open(QIODevice::Append));
        log.write(QByteArray("\x00\x00\x10\x00", 4) + QByteArray(16, 'd') + QByteArray("cut short"));
    }
    ASSERT_TRUE(sandbox.Start(QString(), keep)) << sandbox.Error().toStdString();
    {
        sandboxtest::WireClient client(sandbox);
        const std::string session = client.LoginSession("demoseller", "demo1234");
        EXPECT_EQ(Price(client, session, items[0]), "33.30");
        EXPECT_EQ(Price(client, session, items[1]), "22.20");
        EXPECT_EQ(PictureStatus(client, kept), 200);
        EXPECT_EQ(PictureStatus(client, deleted), 404) << "a removal is kept too";
        ASSERT_TRUE(SetPrice(client, session, items[0], "44.40"));
        EXPECT_NE(FileBytes(stateFile), whole) << "the run's first change writes the state whole again";
        EXPECT_LT(QFileInfo(logFile).size(), logSize) << "with a new log";
        ASSERT_TRUE(SetPrice(client, session, items[1], "55.50"));
    }
    sandbox.Kill();
    ASSERT_TRUE(sandbox.Start(QString(), keep)) << sandbox.Error().toStdString();
    {
        sandboxtest::WireClient client(sandbox);
        const std::string session = client.LoginSession("demoseller", "demo1234");
        EXPECT_EQ(Price(client, session, items[0]), "44.40");
        EXPECT_EQ(Price(client, session, items[1]), "55.50");
        EXPECT_EQ(PictureStatus(client, kept), 200);
        EXPECT_EQ(PictureStatus(client, deleted), 404);
    }
    sandbox.Stop();
    QDir(folder).removeRecursively();
}

// A state file the stand-in cannot read is set aside, never written over, and the run starts from the data
// file; one kept from another data file is not taken either.
TEST(KeptState, AStateFileThatCannotBeTakenIsSaidAndNotWrittenOver) {
    const QString folder = test::ProcessDataRoot() + QStringLiteral("/kept-state-bad");
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString stateFile = folder + QStringLiteral("/zvsandbox.state");
    {
        QFile file(stateFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a state file");
    }
    test::SandboxProcess sandbox;
    ASSERT_TRUE(sandbox.Start(QString(), {QStringLiteral("--state-file"), stateFile})) << sandbox.Error().toStdString();
    {
        sandboxtest::WireClient client(sandbox);
        const std::string session = client.LoginSession("demoseller", "demo1234");
        EXPECT_FALSE(Price(client, session).empty());
        ASSERT_EQ(client.Zop("zanvel.item.vip.update", {{"num_iid", kItem}, {"price", "55.50"}}, session)
                      .count("error_response"),
                  0u);
    }
    sandbox.Stop();
    QFile aside(stateFile + QStringLiteral(".unreadable"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << "the unreadable file is set aside";
    EXPECT_EQ(aside.readAll(), QByteArray("not a state file"));
    EXPECT_TRUE(QFile::exists(stateFile)) << "and the run's changes are kept anew";

    // Kept from another data file (a copy of the demo's with one more byte): not taken.
    const QString otherData = folder + QStringLiteral("/demo.json");
    ASSERT_TRUE(QFile::copy(test::SandboxProcess::DemoDataFile(), otherData));
    for (const char* file : {"shop-seed.json", "trades-seed.json"})
        ASSERT_TRUE(QFile::copy(QFileInfo(test::SandboxProcess::DemoDataFile()).absolutePath() + "/" + file,
                                folder + "/" + file));
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("pictures")));
    for (const QString& name :
         QDir(QFileInfo(test::SandboxProcess::DemoDataFile()).absolutePath() + QStringLiteral("/pictures"))
             .entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(
            QFileInfo(test::SandboxProcess::DemoDataFile()).absolutePath() + QStringLiteral("/pictures/") + name,
            folder + QStringLiteral("/pictures/") + name));
    {
        QFile data(otherData);
        ASSERT_TRUE(data.open(QIODevice::Append));
        data.write("\n");
    }
    ASSERT_TRUE(sandbox.Start(otherData, {QStringLiteral("--state-file"), stateFile})) << sandbox.Error().toStdString();
    {
        sandboxtest::WireClient client(sandbox);
        const std::string session = client.LoginSession("demoseller", "demo1234");
        EXPECT_NE(Price(client, session), "55.50");
    }
    sandbox.Stop();
    QDir(folder).removeRecursively();
}

}  // namespace keptstate
