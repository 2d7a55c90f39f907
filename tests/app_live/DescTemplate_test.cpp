// Description templates and the pictures a marketplace page names, fetched from the stand-in: the template
// in either encoding gives the same text; a missing template, an HTML page posing as a picture, a picture
// over the upload size and a missing picture are refused and leave no file behind.

#include "DataServiceFixture.h"

#include "app/core/DescTemplate.h"
#include "app/core/PagePictureStore.h"
#include "common/XException.h"
#include "support/TestRoot.h"

#include <QDir>
#include <QFile>

namespace live {

namespace {

class DescTemplateLive : public DataServiceTest {
protected:
    QString Base() const { return QString::fromStdString(Sandbox().BaseUrl()); }
    QString Folder() const { return test::ProcessDataRoot() + QStringLiteral("/pagepics"); }
    void TearDown() override {
        test::RemoveFolder(Folder());
        DataServiceTest::TearDown();
    }
};

TEST_F(DescTemplateLive, TemplatesInUtf8WithAMarkAndInCodePage936GiveTheSameText) {
    QString utf8;
    QString gbk;
    ASSERT_TRUE(DownloadUrlText(MakeCdnPictureUrl(QStringLiteral("desc/utf8bom.html")), utf8));
    ASSERT_TRUE(DownloadUrlText(MakeCdnPictureUrl(QStringLiteral("desc/gbk.html")), gbk));
    EXPECT_EQ(utf8, QStringLiteral("<p>宝贝描述模板</p>"));
    EXPECT_EQ(gbk, utf8);
}

TEST_F(DescTemplateLive, AMissingTemplateIsAFailureAndLeavesTheTextAndNoFile) {
    QString text = QStringLiteral("before");
    EXPECT_FALSE(DownloadUrlText(MakeCdnPictureUrl(QStringLiteral("desc/none.html")), text));
    EXPECT_EQ(text, QStringLiteral("before"));

    const QString file = Folder() + QStringLiteral("/SysTemplate.html");
    QDir().mkpath(Folder());
    QString error;
    EXPECT_FALSE(
        DownloadUrlToFile(MakeCdnPictureUrl(QStringLiteral("desc/none.html")), file, kMaxTemplateBytes, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(file));
    ASSERT_TRUE(DownloadUrlToFile(MakeCdnPictureUrl(QStringLiteral("desc/utf8bom.html")), file, kMaxTemplateBytes));
    EXPECT_TRUE(QFile::exists(file));
    QFile good(file);
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray before = good.readAll();
    good.close();
    // a failure after a good download leaves the earlier file as it was, and no part file beside it
    EXPECT_FALSE(DownloadUrlToFile(MakeCdnPictureUrl(QStringLiteral("desc/none.html")), file, kMaxTemplateBytes));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    EXPECT_EQ(good.readAll(), before);
    EXPECT_TRUE(QDir(Folder()).entryList({QStringLiteral("*.part")}, QDir::Files).isEmpty());
}

// How often the stand-in was asked for the path since the log was cleared.
int RequestsFor(const std::string& path) {
    const nlohmann::json requests = Sandbox().Requests();
    const nlohmann::json& list = requests.is_array() ? requests : requests.value("requests", nlohmann::json::array());
    int count = 0;
    for (const nlohmann::json& request : list)
        count += request.value("path", std::string()) == path ? 1 : 0;
    return count;
}

// The template download into the seller's file checks the answer as the insert does: a picture is refused
// both ways and leaves the chosen file as it was; a missing template is asked for once per click.
TEST_F(DescTemplateLive, TheDownloadIntoAFileRefusesWhatTheInsertRefusesAndAsksForAMissingTemplateOnce) {
    QDir().mkpath(Folder());
    const QString file = Folder() + QStringLiteral("/SysTemplate.html");
    const QByteArray earlier("<p>the seller's own page</p>");
    test::WriteBytes(file, earlier);
    const struct {
        const char* path;
        const char* error;  // nullptr: downloaded
    } cases[] = {
        {"desc/picture.html", "模板不是文字"},
        {"desc/none.html", "服务器上没有这个模板"},
        {"desc/utf8bom.html", nullptr},
    };
    for (const auto& c : cases) {
        const QString path = QString::fromLatin1(c.path);
        const std::string served = "/zvfscom/" + std::string(c.path);
        Sandbox().ClearRequests();
        QString text = QStringLiteral("before");
        QString insertError;
        EXPECT_EQ(DownloadTemplateText(path, text, insertError), c.error == nullptr) << c.path;
        EXPECT_EQ(RequestsFor(served), 1) << c.path;

        Sandbox().ClearRequests();
        QString fileError;
        EXPECT_EQ(DownloadTemplateToFile(path, file, fileError), c.error == nullptr) << c.path;
        EXPECT_EQ(RequestsFor(served), 1) << c.path;
        if (c.error) {
            EXPECT_EQ(text, QStringLiteral("before")) << c.path;
            EXPECT_EQ(insertError, QString::fromUtf8(c.error)) << c.path;
            EXPECT_EQ(fileError, QString::fromUtf8(c.error)) << c.path;
            EXPECT_EQ(test::ReadBytes(file), earlier) << c.path;
        } else {
            EXPECT_EQ(text, QStringLiteral("<p>宝贝描述模板</p>"));
            // The server's bytes, byte-order mark and all.
            EXPECT_EQ(test::ReadBytes(file), QByteArray("\xEF\xBB\xBF<p>宝贝描述模板</p>"));
        }
    }
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("SysTemplate.html")});
}

TEST_F(DescTemplateLive, PagePicturesAreKeptUnderTheirMd5OnlyWhenTheyArePicturesWithinTheSize) {
    // a picture the stand-in serves, as a page would name it
    const QString picture = Base() + QStringLiteral("/go/rgn/zvq/ads-banner.png");
    const QString md5 = StorePagePicture(picture, Folder());
    ASSERT_EQ(md5.size(), 32);
    EXPECT_TRUE(QFile::exists(Folder() + u'/' + md5 + QStringLiteral(".zvi")));
    // the same picture again is the same file, replaced in place
    EXPECT_EQ(StorePagePicture(picture, Folder()), md5);

    const QString refused[] = {
        Base() + QStringLiteral("/pagepics/html.png"), Base() + QStringLiteral("/pagepics/big.png"),
        Base() + QStringLiteral("/pagepics/none.png"), QStringLiteral("file:///etc/passwd"),
        QStringLiteral("javascript:alert(1)"),
    };
    for (const QString& address : refused)
        EXPECT_TRUE(StorePagePicture(address, Folder()).isEmpty()) << address.toStdString();
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// A picture that came but cannot be kept is the disk's failure: a folder standing where the picture's file
// goes, or a file standing where the folder goes, raises with the file, never read as a picture that
// failed to come; no part of the download is left behind.
TEST_F(DescTemplateLive, APagePictureThatCannotBeKeptRaisesWithTheFileNeverTakenForAFailedDownload) {
    const QString picture = Base() + QStringLiteral("/go/rgn/zvq/ads-banner.png");
    const QString md5 = StorePagePicture(picture, Folder());
    ASSERT_EQ(md5.size(), 32);
    const QString target = Folder() + u'/' + md5 + QStringLiteral(".zvi");
    ASSERT_TRUE(QFile::remove(target));
    ASSERT_TRUE(QDir().mkpath(target));
    try {
        StorePagePicture(picture, Folder());
        ADD_FAILURE() << "a picture whose file cannot be made was taken for one that did not come";
    } catch (const CXException& failure) {
        EXPECT_EQ(failure.Code, QStringLiteral("DISKERR_WRITE_FILE"));
        EXPECT_TRUE(failure.Desc.contains(QDir::toNativeSeparators(target))) << failure.Desc.toStdString();
    }
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files | QDir::Hidden).size(), 0);
    ASSERT_TRUE(QDir().rmdir(target));

    const QString notAFolder = Folder() + QStringLiteral("/file");
    test::WriteBytes(notAFolder, "a file where the folder goes");
    EXPECT_THROW(StorePagePicture(picture, notAFolder), CXException);
}

}  // namespace

}  // namespace live
