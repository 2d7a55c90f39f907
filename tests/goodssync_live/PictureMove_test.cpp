// The picture move against the stand-in marketplace: goods of the shop whose descriptions show pictures
// of another web site ("localhost", the stand-in's /website/) and of the marketplace itself; what the
// picture space, the published items, the store and the picture map hold afterwards.

#include "SyncFixture.h"

#include "Network/HttpOp.h"
#include "app/core/UserCenter.h"
#include "app/core/WebKissPictures.h"
#include "app/core/dataservice/DescPictureHtml.h"
#include "app/core/dataservice/PicMoveConfig.h"
#include "common/AppPathes.h"
#include "common/MainLanguage.h"
#include "common/PictureFiles.h"
#include "database/PicturesDB.h"
#include "database/StateCodes.h"
#include "database/UserDBGoodsMapping.h"
#include "database/UserDBRowMapping.h"
#include "goodssync/PictureMove.h"
#include "support/StoredGoods.h"
#include "support/TestRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <set>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace live {

namespace {

constexpr uint64_t kLargeSpace = 100 << 20;

class PictureMoveTest : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        UseShop(8);
        Sandbox().ClearRequests();
    }

public:
    // The case table builds its descriptions through these.
    QString Site(const QString& name) const {
        return QStringLiteral("http://localhost:%1/website/").arg(Sandbox().Port()) + name;
    }
    QString Img(const QString& name) const { return QStringLiteral("<img src=\"%1\">").arg(Site(name)); }
    QString MarketPicture() const { return QString::fromStdString(Sandbox().BaseUrl()) + "/imgextra/i1/1/x.jpg"; }

protected:
    // A shop item stored as a goods of the stock group with this description.
    int64_t Goods(const QString& description, int item = 0, const QString& title = QStringLiteral("搬家宝贝")) {
        QString code;
        const std::vector<ZopItemIdRecord> shop = ListShop(code);
        EXPECT_GT(shop.size(), size_t(item));
        SDownloaded d = Download(QString(), shop[size_t(item)].num_iid);
        d.goods.Title = title;
        d.goods.Description = description;
        const int64_t rowId = StoreDownloaded(d, Store().GetSpecialGroupId(2));
        return rowId;
    }

    struct SOutcome {
        int32_t state = 0;
        SPicMoveResult result;
        QStringList log;
    };
    SOutcome Move(CPictureMove& engine, const std::vector<int64_t>& rows, uint64_t remaining = kLargeSpace,
                  int32_t userType = 0) {
        engine.Init(rows, kLargeSpace, remaining, userType, kSeller);
        SOutcome outcome;
        outcome.state = engine.StartMove(0);
        outcome.result = engine.GetMoveResult();
        outcome.log = engine.TakeProgress().Log;
        return outcome;
    }
    SOutcome Move(const std::vector<int64_t>& rows, uint64_t remaining = kLargeSpace, int32_t userType = 0) {
        CPictureMove engine(*user, *webKiss);
        return Move(engine, rows, remaining, userType);
    }
    size_t Uploads() { return MethodRequests("zanvel.picture.upload").size(); }
    void SecondRunReusesTheMap();
    size_t Updates() { return MethodRequests("zanvel.item.vip.update").size(); }
    QString Published(int64_t rowId) { return MarketItem(StoredGoods(rowId).NumberId).desc; }
    static int Count(const QString& text, const QString& part) { return int(text.count(part)); }
    static bool Logged(const QStringList& log, const QString& line) { return log.contains(line); }
    // Every field in which the goods' row and SKU rows differ from the item as a download reads it now; the
    // row's own ids, group and upload mark are the row's.
    QStringList DifferencesFromTheItem(int64_t rowId) {
        const SGoodsRecord stored = StoredGoods(rowId);
        SDownloaded item = Download(QString(), stored.NumberId);
        EXPECT_EQ(item.code, QStringLiteral("1000")) << item.message.toStdString();
        item.goods.ClientId = stored.ClientId;
        item.goods.GoodsGroupId = stored.GoodsGroupId;
        item.goods.SyncStatus = stored.SyncStatus;
        QStringList differences;
        test::storedgoods::AppendFieldDifferences(QStringLiteral("goods"), GoodsFields(), item.goods, stored,
                                                  differences);
        std::vector<SSkuUnit> skus;
        Store().GetSkuUnitsByGoodsId(stored.ClientId, skus);
        for (SSkuUnit& sku : item.skus)
            sku.GoodsId = stored.ClientId;
        const auto byCombination = [](const SSkuUnit& a, const SSkuUnit& b) { return a.Properties < b.Properties; };
        std::sort(skus.begin(), skus.end(), byCombination);
        std::sort(item.skus.begin(), item.skus.end(), byCombination);
        test::storedgoods::AppendRowDifferences(QStringLiteral("sku"), SkuUnitFields(), item.skus, skus, differences);
        return differences;
    }
};

// ---- the edge cases as a table ----

struct SMoveCase {
    const char* name;
    QString (*description)(const PictureMoveTest&);
    int32_t state;
    bool moved;      // the goods moved wholly
    int32_t partly;  // partly moved goods
    size_t uploads;  // pictures sent to the space: those no earlier case of the table sent already
    bool published;  // the item got the new description
    int pointing;    // references to the other web site left in the stored description
};

TEST_F(PictureMoveTest, EachDescriptionEndsAsItsPicturesAllow) {
    const SMoveCase cases[] = {
        {"no reference", [](const PictureMoveTest&) { return QStringLiteral("<p>文字</p>"); }, PicMoveFinished, true, 0,
         0, false, 0},
        {"marketplace addresses only",
         [](const PictureMoveTest& t) { return QStringLiteral("<img src=\"%1\">").arg(t.MarketPicture()); },
         PicMoveFinished, true, 0, 0, false, 0},
        {"one address twice",
         [](const PictureMoveTest& t) { return t.Img(QStringLiteral("a.jpg")) + t.Img(QStringLiteral("a.jpg")); },
         PicMoveFinished, true, 0, 1, true, 0},
        {"one file at two addresses",
         [](const PictureMoveTest& t) { return t.Img(QStringLiteral("a.jpg")) + t.Img(QStringLiteral("a-copy.jpg")); },
         PicMoveFinished, true, 0, 0, true, 0},
        {"JPEG, PNG and GIF as background and style",
         [](const PictureMoveTest& t) {
             return t.Img(QStringLiteral("a.jpg")) +
                    QStringLiteral(
                        "<table background=\"%1\"><tr><td style=\"background: url('%2')\">x</td></tr></table>")
                        .arg(t.Site(QStringLiteral("b.png")), t.Site(QStringLiteral("c.gif")));
         },
         PicMoveFinished, true, 0, 2, true, 0},
        {"an oversized picture (partly moved)",
         [](const PictureMoveTest& t) { return t.Img(QStringLiteral("a.jpg")) + t.Img(QStringLiteral("huge.jpg")); },
         PicMoveFinishedPartly, false, 1, 0, true, 1},
        {"an endless body and a redirect to a file",
         [](const PictureMoveTest& t) {
             return t.Img(QStringLiteral("b.png")) + t.Img(QStringLiteral("endless.jpg")) +
                    t.Img(QStringLiteral("tofile.jpg"));
         },
         PicMoveFinishedPartly, false, 1, 0, true, 2},
        {"an answer that lies about its length",
         [](const PictureMoveTest& t) { return t.Img(QStringLiteral("liar.jpg")) + t.Img(QStringLiteral("c.gif")); },
         PicMoveFinishedPartly, false, 1, 0, true, 1},
        {"every reference failing",
         [](const PictureMoveTest& t) {
             return t.Img(QStringLiteral("page.html")) + t.Img(QStringLiteral("gone.jpg"));
         },
         PicMoveFinishedPartly, false, 0, 0, false, 2},
        {"UTF-8 then code-page escaping",
         [](const PictureMoveTest& t) {
             return t.Img(QStringLiteral("图片.jpg")) + t.Img(QStringLiteral("gbk/图片.jpg"));
         },
         PicMoveFinished, true, 0, 2, true, 0},
        {"a local file outside the picture folders",
         [](const PictureMoveTest&) { return QStringLiteral("<img src=\"file:///etc/hostname\">"); },
         PicMoveFinishedPartly, false, 0, 0, false, 0},
    };
    for (const SMoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox().ClearRequests();
        const QString description = c.description(*this);
        const int64_t row = Goods(description);
        const QString before = Published(row);
        const SOutcome outcome = Move({row});
        EXPECT_EQ(outcome.state, c.state) << outcome.log.join(u'\n').toStdString();
        EXPECT_EQ(outcome.result.MovedRowIds == std::vector<int64_t>{row}, c.moved);
        EXPECT_EQ(outcome.result.Partly, c.partly);
        EXPECT_EQ(Uploads(), c.uploads);
        EXPECT_EQ(Updates(), c.published ? 1u : 0u);
        const QString stored = StoredGoods(row).Description;
        EXPECT_EQ(Count(stored, QStringLiteral("localhost:")), c.pointing) << stored.toStdString();
        if (c.published)
            EXPECT_EQ(Published(row), stored);
        else
            EXPECT_EQ(Published(row), before);
        // Nothing is left behind in the temporary folder.
        EXPECT_TRUE(QDir(CAppPathes::instance().TemporaryFolder)
                        .entryList({QStringLiteral("picmove*")}, QDir::Files)
                        .isEmpty());
    }
}

// A description keeps every character but the addresses of the pictures moved (and, for adult goods, of
// the pictures taken out): entities, control characters, CDATA, comments, attribute quoting, tag case, odd
// nesting and the addresses left where they are, relative or without their scheme, stay as the seller's
// editor wrote them.
TEST_F(PictureMoveTest, OnlyTheMovedAddressesChangeInTheDescriptionsOwnText) {
    const QString a = Site(QStringLiteral("a.jpg"));
    struct SCase {
        const char* name;
        QString description;
        QString published;  // with the moved addresses as "*", the removed pictures gone ("": the description)
        bool adult;
    };
    const SCase cases[] = {
        {"entities, one without its semicolon",
         QStringLiteral("<p>5 &lt 6 &amp;amp; &#0; &#xD800; &nbsp;&copy</p><img src=\"%1\">").arg(a), QString(), false},
        {"control characters in the text",
         QStringLiteral("<p>a\x01"
                        "b\x08"
                        "c\x0B"
                        "d\x0C"
                        "e</p><img src=\"%1\">")
             .arg(a),
         QString(), false},
        {"CDATA, a comment and a declaration",
         QStringLiteral("<![CDATA[ 5 > 4 ]]><!-- 注释 --><?xml:namespace prefix = o ?><img src=\"%1\">").arg(a),
         QString(), false},
        {"attribute quoting and tag case",
         QStringLiteral("<P CLASS=x ID='y'>t</P><IMG ALT=\"\" SRC='%1' WIDTH=10 nowrap>").arg(a), QString(), false},
        {"nesting the parser would mend",
         QStringLiteral("<b><i>x</b></i><p>不闭合<table><td>格</table><img src=%1></body>后面").arg(a), QString(),
         false},
        {"addresses left where they are",
         QStringLiteral("<img src=i1/1001/g3.png><table background=\"i1/1001/g4.png\"><tr><td>x</td></tr></table>"
                        "<img src=\"//127.0.0.1/imgextra/i1/1/x.jpg\"><img src=\"%1\">")
             .arg(a),
         QString(), false},
        {"a style's address behind entities",
         QStringLiteral("<div style=\"color:red;background:url(&quot;%1&quot;) no-repeat\">x</div>").arg(a), QString(),
         false},
        {"an adult goods' picture taken out",
         QStringLiteral("<p>&lt;前&gt;</p><IMG src='%1'> <img alt=x src=\"%2\"\n>&nbsp;<DIV background=%3 "
                        "width=1>")
             .arg(a, Site(QStringLiteral("gone.jpg")), Site(QStringLiteral("gone2.jpg"))),
         QStringLiteral("<p>&lt;前&gt;</p><IMG src='*'> &nbsp;<DIV width=1>"), true},
    };
    const QRegularExpression moved(QStringLiteral("%1/imgextra/[^\"' >)&]+")
                                       .arg(QRegularExpression::escape(QString::fromStdString(Sandbox().BaseUrl()))));
    const QRegularExpression site(QRegularExpression::escape(Site(QString())) + QStringLiteral("[^\"' >)&]+"));
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t row = Goods(c.description);
        CPictureMove engine(*user, *webKiss);
        if (c.adult)
            engine.SetAdultFilter(true, {StoredGoods(row).CategoryId});
        const SOutcome outcome = Move(engine, {row});
        EXPECT_EQ(outcome.result.MovedRowIds, std::vector<int64_t>{row}) << outcome.log.join(u'\n').toStdString();
        const QString stored = StoredGoods(row).Description;
        EXPECT_EQ(Published(row), stored);
        QString expected = c.published;
        if (expected.isEmpty())
            expected = QString(c.description).replace(site, QStringLiteral("*"));
        EXPECT_EQ(QString(stored).replace(moved, QStringLiteral("*")), expected) << stored.toStdString();
        EXPECT_EQ(Count(stored, QStringLiteral("/imgextra/")) - Count(c.description, QStringLiteral("/imgextra/")), 1);
    }
}

TEST_F(PictureMoveTest, FailuresAreLoggedWithTheirReasons) {
    const int64_t row = Goods(Img(QStringLiteral("huge.jpg")) + Img(QStringLiteral("page.html")) +
                              Img(QStringLiteral("gone.jpg")) + Img(QStringLiteral("a.jpg")));
    const SOutcome outcome = Move({row});
    const QString title = StoredGoods(row).Title;
    EXPECT_TRUE(Logged(outcome.log, FormatStringText(&SStringTexts::PicMovePicBigMsg, {title, Site("huge.jpg"), 1})));
    EXPECT_TRUE(
        Logged(outcome.log, FormatStringText(&SStringTexts::PicMovePicFormatError, {title, Site("page.html")})));
    // A picture the web site does not have is named with its answer, and one whose server cannot be reached
    // with the server: the seller learns why, not only that it failed.
    EXPECT_TRUE(
        Logged(outcome.log, FormatMessageText(&SMessageTexts::PicMoveDownloadFailedWhy,
                                              {title, Site("gone.jpg"), HttpStatusText(404, Site("gone.jpg"))})))
        << outcome.log.join(u'\n').toStdString();

    // A port nothing listens on: taken from the system, then let go.
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const QString closed = QStringLiteral("http://localhost:%1/imgs/a.jpg").arg(ntohs(address.sin_port));
    ::close(probe);
    const int64_t unreachable = Goods(QStringLiteral("<img src=\"%1\">").arg(closed), 1);
    const SOutcome refused = Move({unreachable});
    EXPECT_TRUE(Logged(refused.log, FormatMessageText(&SMessageTexts::PicMoveDownloadFailedWhy,
                                                      {StoredGoods(unreachable).Title, closed,
                                                       HttpFailureText(EHttpFailure::Connect, closed)})))
        << refused.log.join(u'\n').toStdString();
}

TEST_F(PictureMoveTest, ADescriptionTheParserCannotReadIsLoggedAndSkipped) {
    QString deep;
    for (int i = 0; i <= CDescPictureHtml::kMaxNesting; ++i)
        deep += QStringLiteral("<div>");
    const int64_t unreadable = Goods(deep + Img(QStringLiteral("a.jpg")), 0, QStringLiteral("深宝贝"));
    const int64_t fine = Goods(Img(QStringLiteral("b.png")), 1);
    const SOutcome outcome = Move({unreadable, fine});
    EXPECT_EQ(outcome.result.MovedRowIds, std::vector<int64_t>{fine});
    EXPECT_TRUE(
        Logged(outcome.log, FormatStringText(&SStringTexts::PicMoveParseGoodsInfoFailed, {QStringLiteral("深宝贝")})));
    EXPECT_EQ(Updates(), 1u);
    EXPECT_EQ(Uploads(), 1u);
    EXPECT_EQ(StoredGoods(unreadable).Description, deep + Img(QStringLiteral("a.jpg")));
}

// Pictures of a run are fetched ahead (the next of a goods while one goes up, the next goods' first while
// a goods is published): what goes to the marketplace and what is logged stays as the goods come. The
// second goods' first picture, fetched ahead before the first goods stored its copy, is taken from the
// map and not sent again; a description the parser cannot read, read ahead, is logged once in its turn.
TEST_F(PictureMoveTest, PicturesFetchedAheadChangeNothingSentOrLogged) {
    UseNetworkType("2");  // the shared picture's check on the second connection too
    QString deep;
    for (int i = 0; i <= CDescPictureHtml::kMaxNesting; ++i)
        deep += QStringLiteral("<div>");
    const int64_t first =
        Goods(Img(QStringLiteral("gone.jpg")) + Img(QStringLiteral("c.gif")) + Img(QStringLiteral("a.jpg")), 0,
              QStringLiteral("第一"));
    const int64_t second = Goods(Img(QStringLiteral("b.png")) + Img(QStringLiteral("a.jpg")), 1);
    const int64_t unreadable = Goods(deep + Img(QStringLiteral("c.gif")), 2, QStringLiteral("深宝贝"));
    const SOutcome outcome = Move({first, second, unreadable});

    EXPECT_EQ(outcome.state, PicMoveFinishedPartly) << outcome.log.join(u'\n').toStdString();
    EXPECT_EQ(outcome.result.MovedRowIds, std::vector<int64_t>{second});
    EXPECT_EQ(Uploads(), 3u);  // a.jpg, c.gif and b.png, each once
    EXPECT_EQ(Updates(), 2u);
    const QString gone =
        FormatMessageText(&SMessageTexts::PicMoveDownloadFailedWhy,
                          {QStringLiteral("第一"), Site("gone.jpg"), HttpStatusText(404, Site("gone.jpg"))});
    const QString unread = FormatStringText(&SStringTexts::PicMoveParseGoodsInfoFailed, {QStringLiteral("深宝贝")});
    EXPECT_EQ(outcome.log.count(gone), 1);
    EXPECT_EQ(outcome.log.count(unread), 1);
    EXPECT_LT(outcome.log.indexOf(gone), outcome.log.indexOf(unread));

    SPictureRecord shared;
    ASSERT_TRUE(user->GetPicturesDB()->GetPicFromOldpath(Site(QStringLiteral("a.jpg")), shared));
    EXPECT_EQ(shared.usedtimes, 2);
    const QString stored = StoredGoods(second).Description;
    EXPECT_EQ(Count(stored, shared.newpath), 1) << stored.toStdString();
    EXPECT_EQ(Count(stored, QStringLiteral("localhost:")), 0) << stored.toStdString();
    EXPECT_EQ(Count(StoredGoods(first).Description, shared.newpath), 1);
    EXPECT_EQ(StoredGoods(unreadable).Description, deep + Img(QStringLiteral("c.gif")));
}

TEST_F(PictureMoveTest, TheSpaceRunsOutInsideAGoods) {
    // Room for the first picture (30 bytes) only: the goods publishes what moved and the run stops.
    const int64_t first = Goods(Img(QStringLiteral("a.jpg")) + Img(QStringLiteral("b.png")), 0);
    const int64_t second = Goods(Img(QStringLiteral("c.gif")), 1);
    const SOutcome outcome = Move({first, second}, 40);
    EXPECT_EQ(outcome.state, PicMoveSpaceFull);
    EXPECT_EQ(Uploads(), 1u);
    EXPECT_TRUE(Logged(outcome.log, GetMainLanguage()->Strings.PicMoveSpaceLack));
    EXPECT_TRUE(StoredGoods(second).Description.contains(Site("c.gif")));
    // The first goods went out with what moved, but keeps its mark: b.png was never tried.
    EXPECT_EQ(Updates(), 1u);
    EXPECT_TRUE(outcome.result.MovedRowIds.empty());
    EXPECT_EQ(outcome.result.Partly, 1);
    EXPECT_TRUE(StoredGoods(first).Description.contains(Site("b.png")));
}

TEST_F(PictureMoveTest, TheSpaceAnsweringFullStopsTheRun) {
    // The dialog's figure is out of date: the space itself has no room left.
    Sandbox().ControlPost("/__control/picture-space", {{"nick", "demoseller"}, {"capacity", 1 << 20}, {"left", 10}});
    const int64_t first = Goods(Img(QStringLiteral("a.jpg")), 0);
    const int64_t second = Goods(Img(QStringLiteral("b.png")), 1);
    const SOutcome outcome = Move({first, second});
    EXPECT_EQ(outcome.state, PicMoveSpaceFull);
    EXPECT_TRUE(Logged(outcome.log, GetMainLanguage()->Strings.PicMoveSpaceLack));
    EXPECT_EQ(Updates(), 0u);
    EXPECT_EQ(Uploads(), 1u);
    EXPECT_TRUE(outcome.result.MovedRowIds.empty());
}

TEST_F(PictureMoveTest, UnlimitedSpaceIsNotCounted) {
    const int64_t row = Goods(Img(QStringLiteral("a.jpg")) + Img(QStringLiteral("b.png")));
    const SOutcome outcome = Move({row}, 0, 1);
    EXPECT_EQ(outcome.state, PicMoveFinished);
    EXPECT_EQ(Uploads(), 2u);
    EXPECT_EQ(outcome.result.Remaining, 0u);
}

TEST_F(PictureMoveTest, NoSpaceLeftStartsNothing) {
    const int64_t row = Goods(Img(QStringLiteral("a.jpg")));
    const SOutcome outcome = Move({row}, 0, 0);
    EXPECT_EQ(outcome.state, PicMoveSpaceFull);
    EXPECT_EQ(Uploads(), 0u);
}

TEST_F(PictureMoveTest, TenUploadFailuresOrFiveUpdateFailuresEndTheRun) {
    AddFault({{"kind", "error_answer"},
              {"code", 15},
              {"msg", "Remote service error"},
              {"method", "zanvel.picture.upload"},
              {"count", 10}});
    std::vector<int64_t> rows;
    QString all;
    for (const char* name : {"a.jpg", "b.png", "c.gif", "图片.jpg", "gbk/图片.jpg", "a-copy.jpg"})
        all += Img(QString::fromUtf8(name));
    rows.push_back(Goods(all, 0));
    rows.push_back(Goods(Img(QStringLiteral("b.png")) + Img(QStringLiteral("c.gif")) + Img(QStringLiteral("a.jpg")) +
                             Img(QStringLiteral("huge.jpg")) + Img(QStringLiteral("图片.jpg")),
                         1));
    rows.push_back(Goods(Img(QStringLiteral("gbk/图片.jpg")), 2));
    const SOutcome uploads = Move(rows);
    EXPECT_EQ(uploads.state, PicMoveUploadsFailed);
    EXPECT_EQ(Updates(), 0u);

    Sandbox().ClearFaults();
    Sandbox().ClearRequests();
    AddFault({{"kind", "error_answer"},
              {"code", 15},
              {"msg", "Remote service error"},
              {"method", "zanvel.item.vip.update"},
              {"count", 5}});
    std::vector<int64_t> five;
    for (int i = 0; i < 6; ++i)
        five.push_back(Goods(Img(QStringLiteral("a.jpg")), i));
    const SOutcome updates = Move(five);
    EXPECT_EQ(updates.state, PicMoveUpdatesFailed);
    EXPECT_EQ(Updates(), 5u);
    EXPECT_TRUE(updates.result.MovedRowIds.empty());
    // The goods given up took their pictures out of the space again.
    EXPECT_EQ(MethodRequests("zanvel.picture.delete").size(), 5u);
    EXPECT_TRUE(StoredGoods(five[0]).Description.contains(Site("a.jpg")));
}

// A picture upload whose answer was lost may have made its copy: it is sent once, fails for its goods, and
// the same picture is not sent again in the run, so that the space never holds it twice.
TEST_F(PictureMoveTest, APictureUploadWhoseAnswerWasLostIsNeverSentAgain) {
    const int64_t first = Goods(Img(QStringLiteral("a.jpg")) + Img(QStringLiteral("b.png")), 0);
    // The same bytes as a.jpg under another address.
    const int64_t second = Goods(Img(QStringLiteral("a-copy.jpg")), 1);
    const int64_t left = SpaceLeft();
    Sandbox().ClearRequests();
    AddFault({{"kind", "hold_answer"}, {"method", "zanvel.picture.upload"}, {"close", true}, {"count", 1}});
    const SOutcome outcome = Move({first, second});
    EXPECT_EQ(outcome.state, PicMoveFinishedPartly) << outcome.log.join(u'\n').toStdString();
    EXPECT_EQ(Uploads(), 2u);
    // a.jpg (30 bytes) once, by the lost upload, and b.png (25 bytes).
    EXPECT_EQ(left - SpaceLeft(), 55);
    EXPECT_TRUE(outcome.result.MovedRowIds.empty());
    EXPECT_EQ(outcome.result.Partly, 1);
    // The first goods went out with b.png moved; the second, with nothing moved, was not published.
    EXPECT_EQ(Updates(), 1u);
    const QString moved = StoredGoods(first).Description;
    EXPECT_TRUE(moved.contains(Site(QStringLiteral("a.jpg"))));
    EXPECT_FALSE(moved.contains(Site(QStringLiteral("b.png"))));
    EXPECT_EQ(Published(first), moved);
    EXPECT_TRUE(StoredGoods(second).Description.contains(Site(QStringLiteral("a-copy.jpg"))));
    // Nor does the picture map take a copy nobody can name.
    SPictureRecord row;
    EXPECT_FALSE(user->GetPicturesDB()->GetPicFromOldpath(Site(QStringLiteral("a.jpg")), row));
}

// Through the product server's transport the checks of known copies go in line; over plain HTTP on the
// data service's second connection, beside the goods' other pictures: the outcome is the same.
TEST_F(PictureMoveTest, ASecondRunReusesThePictureMapAndSendsADeletedCopyAgain) { SecondRunReusesTheMap(); }

TEST_F(PictureMoveTest, OverPlainHttpASecondRunReusesThePictureMapAndSendsADeletedCopyAgain) {
    UseNetworkType("2");
    SecondRunReusesTheMap();
}

void PictureMoveTest::SecondRunReusesTheMap() {
    const int64_t first = Goods(Img(QStringLiteral("a.jpg")) + Img(QStringLiteral("b.png")), 0);
    ASSERT_EQ(Move({first}).state, PicMoveFinished);
    EXPECT_EQ(Uploads(), 2u);

    // A later goods with the same pictures under other addresses: found by their bytes.
    const int64_t second = Goods(Img(QStringLiteral("a-copy.jpg")) + Img(QStringLiteral("b.png")), 1);
    Sandbox().ClearRequests();
    ASSERT_EQ(Move({second}).state, PicMoveFinished);
    EXPECT_EQ(Uploads(), 0u);
    EXPECT_EQ(Updates(), 1u);

    // One copy deleted from the space: it goes up again.
    SPictureRecord row;
    ASSERT_TRUE(user->GetPicturesDB()->GetPicFromOldpath(Site(QStringLiteral("b.png")), row));
    QString code, message;
    GetWebKissPictures()->DeleteSpacePictures(QString::number(row.picture_id), code, message);
    const int64_t third = Goods(Img(QStringLiteral("b.png")), 2);
    Sandbox().ClearRequests();
    ASSERT_EQ(Move({third}).state, PicMoveFinished);
    EXPECT_EQ(Uploads(), 1u);
}

TEST_F(PictureMoveTest, AMoveThatRewroteReferencesReportsItsVolume) {
    auto* config = new CPicMoveConfig();
    config->PicMove.VolumeSecret = QStringLiteral("ZVSANDBOXVOLUME1");
    CAutoLoadConfigIni<CPicMoveConfig>::instance().Reset(config);
    const int64_t row = Goods(Img(QStringLiteral("a.jpg")) + Img(QStringLiteral("b.png")));
    ASSERT_EQ(Move({row}).state, PicMoveFinished);
    CAutoLoadConfigIni<CPicMoveConfig>::instance().Reset(new CPicMoveConfig());
    std::vector<nlohmann::json> reports;
    const nlohmann::json requests = Sandbox().Requests();
    const nlohmann::json& list = requests.is_array() ? requests : requests.value("requests", nlohmann::json::array());
    for (const nlohmann::json& request : list)
        if (request.value("path", std::string()) == "/picture/pmove/picture_move_volume.htm")
            reports.push_back(request);
    ASSERT_EQ(reports.size(), 1u) << reports[0].dump();
    EXPECT_EQ(reports[0].value("status", 0), 200) << reports[0].dump();
    // a.jpg (30 bytes) and b.png (25 bytes), for the member.
    EXPECT_EQ(reports[0].value("volume", std::string()), "55") << reports[0].dump();
    EXPECT_EQ(reports[0].value("user_id", std::string()), kSeller.toStdString());
}

TEST_F(PictureMoveTest, ASecondInitChangesNothing) {
    const int64_t a = Goods(Img(QStringLiteral("a.jpg")), 0);
    const int64_t b = Goods(Img(QStringLiteral("b.png")), 1);
    CPictureMove engine(*user, *webKiss);
    engine.Init({a}, kLargeSpace, kLargeSpace, 0, kSeller);
    const SOutcome outcome = Move(engine, {b});
    EXPECT_EQ(outcome.result.MovedRowIds, std::vector<int64_t>{a});
    EXPECT_TRUE(StoredGoods(b).Description.contains(Site("b.png")));
}

TEST_F(PictureMoveTest, TheEstimateSumsTheSizesAndRunsOnceWhenComplete) {
    // A picture of the member's own folder, sized on disk.
    const QString folder = QFileInfo(GetGoodsPictureFile(kSeller, QStringLiteral("x"))).path();
    QDir().mkpath(folder);
    QFile local(folder + QStringLiteral("/local.png"));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.write(QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(92, 'p'));
    local.close();
    const QString localAddress = QUrl::fromLocalFile(local.fileName()).toString(QUrl::FullyEncoded);
    const int64_t a = Goods(Img(QStringLiteral("a.jpg")) + Img(QStringLiteral("a.jpg")), 0);
    const int64_t b = Goods(Img(QStringLiteral("b.png")) + QStringLiteral("<p>x</p>"), 1);
    // A goods of local pictures only is estimated as well.
    const int64_t c = Goods(QStringLiteral("<img src=\"%1\">").arg(localAddress), 2);
    CPictureMove engine(*user, *webKiss);
    engine.Init({a, b, c}, kLargeSpace, kLargeSpace, 0, kSeller);
    EXPECT_EQ(engine.StartEstimate(), PicMoveEstimated);
    const SPicMoveProgress progress = engine.TakeProgress();
    // a.jpg (30 bytes) counted once, b.png (25 bytes), local.png (100 bytes).
    EXPECT_EQ(progress.EstimatedBytes, 155u);
    EXPECT_EQ(progress.Progress, 300);
    // Complete: a second press asks nothing.
    Sandbox().ClearRequests();
    EXPECT_EQ(engine.StartEstimate(), PicMoveEstimated);
    EXPECT_TRUE(Sandbox().Requests().empty());
}

TEST_F(PictureMoveTest, CancelBetweenPicturesTakesTheGoodsUploadsOutOfTheSpace) {
    // The second picture comes slowly; the seller stops meanwhile.
    AddFault({{"kind", "delay"}, {"ms", 1500}, {"path", "/website/b.png"}});
    const int64_t row = Goods(Img(QStringLiteral("a.jpg")) + Img(QStringLiteral("b.png")));
    CPictureMove engine(*user, *webKiss);
    QTimer::singleShot(500, [&engine] { engine.Cancel(); });
    const SOutcome outcome = Move(engine, {row});
    EXPECT_EQ(outcome.state, PicMoveCancelled);
    EXPECT_EQ(Uploads(), 1u);
    EXPECT_EQ(MethodRequests("zanvel.picture.delete").size(), 1u);
    EXPECT_EQ(Updates(), 0u);
    EXPECT_TRUE(outcome.result.MovedRowIds.empty());
    EXPECT_TRUE(StoredGoods(row).Description.contains(Site("a.jpg")));
}

TEST_F(PictureMoveTest, AdultGoodsLoseWhatCannotMoveAndKeepABackupOfTheOldDescription) {
    const QString description =
        Img(QStringLiteral("a.jpg")) + Img(QStringLiteral("gone.jpg")) +
        QStringLiteral(
            "<table background=\"%1\"><tr><td style=\"color: red; background-image: url(%2)\">x</td></tr>"
            "</table>")
            .arg(Site(QStringLiteral("gone2.jpg")), Site(QStringLiteral("gone3.jpg")));
    const QStringList titles = {QStringLiteral("成人/宝贝"), QStringLiteral(".."), QStringLiteral("成人:宝贝"),
                                QString(300, QChar(u'长')), QStringLiteral("成人/宝贝")};
    std::vector<int64_t> rows;
    std::set<int64_t> adult;
    for (int i = 0; i < titles.size(); ++i) {
        rows.push_back(Goods(description, i, titles[i]));
        adult.insert(StoredGoods(rows.back()).CategoryId);
    }
    CPictureMove engine(*user, *webKiss);
    engine.SetAdultFilter(true, adult);
    const SOutcome outcome = Move(engine, rows);
    EXPECT_EQ(outcome.state, PicMoveFinished) << outcome.log.join(u'\n').toStdString();
    EXPECT_EQ(outcome.result.MovedRowIds.size(), rows.size());

    const QString stored = StoredGoods(rows[0]).Description;
    EXPECT_EQ(Count(stored, QStringLiteral("<img")), 1) << stored.toStdString();
    EXPECT_FALSE(stored.contains(QStringLiteral("background=")));
    EXPECT_TRUE(stored.contains(QStringLiteral("background-image: none")));
    EXPECT_FALSE(stored.contains(QStringLiteral("localhost")));

    const QDir folder(CPictureMove::BackupFolder(kSeller));
    const QStringList files = folder.entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files.size(), titles.size()) << files.join(u' ').toStdString();
    for (const QString& name :
         {QStringLiteral("成人_宝贝.txt"), QStringLiteral("成人_宝贝_1.txt"), QStringLiteral("成人_宝贝_2.txt"),
          QStringLiteral("__.txt"), QString(66, QChar(u'长')) + QStringLiteral(".txt") /* 198 bytes */})
        EXPECT_TRUE(files.contains(name)) << name.toStdString();
    QFile backup(folder.filePath(QStringLiteral("成人_宝贝.txt")));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    const QByteArray bytes = backup.readAll();
    EXPECT_EQ(bytes, QByteArray(reinterpret_cast<const char*>(description.utf16()), description.size() * 2));
    EXPECT_TRUE(outcome.log.contains(
        FormatStringText(&SStringTexts::PicMoveGoodsDescBackupInfo, {titles[0], backup.fileName()})));
}

TEST_F(PictureMoveTest, AFailedBackupLeavesTheGoodsUnpublished) {
    // A file where the backup folder should be: the folder cannot be made.
    const QString folder = CPictureMove::BackupFolder(kSeller);
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const int64_t row = Goods(Img(QStringLiteral("a.jpg")) + Img(QStringLiteral("gone.jpg")));
    CPictureMove engine(*user, *webKiss);
    engine.SetAdultFilter(true, {StoredGoods(row).CategoryId});
    const SOutcome outcome = Move(engine, {row});
    EXPECT_EQ(Updates(), 0u);
    EXPECT_TRUE(outcome.result.MovedRowIds.empty());
    EXPECT_TRUE(StoredGoods(row).Description.contains(Site("gone.jpg")));
    EXPECT_EQ(MethodRequests("zanvel.picture.delete").size(), 1u);
    EXPECT_TRUE(outcome.log.contains(FormatStringText(&SStringTexts::picMoveGoodsFaildMsg, {StoredGoods(row).Title})));
}

// What meets the check of a copy that the picture map knows from an earlier move.
enum class EMoveCopyCheck { Refused, Deleted, HostFailing, HostSaysGone };

struct SMoveCopyCase {
    const char* name;
    const char* picture;  // of the other web site, one of its own for each case
    EMoveCopyCheck check;
    bool addressOnly;    // the map knows the copy only by its address
    bool withoutDigest;  // nor by the picture's digest, as rows of an older progress file
    bool sentAgain;      // the answer said the copy is gone: the picture goes up afresh
};

// A picture moved before is taken again once its copy is checked. A check refused or left without an
// answer says nothing of the copy, which the space may still hold: the picture stays unmoved with a line
// that says so, nothing is sent and the map keeps its row; the next move, whose check is answered, takes
// the copy. Only "deleted" (or the address answering 404) sends the picture again.
TEST_F(PictureMoveTest, ACopyWhoseCheckGotNoAnswerIsNeitherTakenNorSentAgain) {
    const SMoveCopyCase cases[] = {
        {"the check refused", "a.jpg", EMoveCopyCheck::Refused, false, false, false},
        {"the copy deleted", "b.png", EMoveCopyCheck::Deleted, false, false, true},
        {"the address answering 503", "c.gif", EMoveCopyCheck::HostFailing, true, false, false},
        {"the address answering 503, a row without digest", "图片.jpg", EMoveCopyCheck::HostFailing, true, true, false},
        {"the address answering 404", "gbk/图片.jpg", EMoveCopyCheck::HostSaysGone, true, false, true},
    };
    UseShop(10);  // two goods of their own for each case
    CPicturesDB& map = *user->GetPicturesDB();
    int item = 0;
    for (const SMoveCopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString address = Site(QString::fromUtf8(c.picture));
        const int64_t first = Goods(Img(QString::fromUtf8(c.picture)), item++);
        ASSERT_EQ(Move({first}).state, PicMoveFinished);
        SPictureRecord copy;
        ASSERT_TRUE(map.GetPicFromOldpath(address, copy));
        ASSERT_GT(copy.picture_id, 0);
        if (c.addressOnly) {
            copy.picture_id = 0;
            if (c.withoutDigest) {
                map.DeletePicFromMd5(copy.picmd5);
                copy.picmd5.clear();
            }
            map.InsertPic(copy);
        }
        const int64_t second = Goods(Img(QString::fromUtf8(c.picture)), item++);
        const QString spacePath = copy.newpath.mid(copy.newpath.indexOf(QStringLiteral("/imgextra/")) + 10);
        switch (c.check) {
        case EMoveCopyCheck::Refused:
            AddFault({{"kind", "error_answer"},
                      {"method", "zanvel.picture.get"},
                      {"code", 7},
                      {"msg", "App Call Limited"},
                      {"count", -1}});
            break;
        case EMoveCopyCheck::Deleted: {
            QString code, message;
            GetWebKissPictures()->DeleteSpacePictures(QString::number(copy.picture_id), code, message);
            ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
            break;
        }
        case EMoveCopyCheck::HostFailing:
            AddFault({{"kind", "http_status"}, {"status", 503}, {"path", "/imgextra/"}, {"count", -1}});
            break;
        case EMoveCopyCheck::HostSaysGone:
            AddFault({{"kind", "missing_picture"}, {"picture", spacePath.toStdString()}, {"count", 1}});
            break;
        }
        Sandbox().ClearRequests();
        const SOutcome outcome = Move({second});
        Sandbox().ClearFaults();
        const QString log = outcome.log.join(u'\n');

        if (c.sentAgain) {
            EXPECT_EQ(outcome.state, PicMoveFinished) << log.toStdString();
            EXPECT_EQ(Uploads(), 1u);
            EXPECT_EQ(Updates(), 1u);
            EXPECT_FALSE(StoredGoods(second).Description.contains(copy.newpath));
            EXPECT_FALSE(StoredGoods(second).Description.contains(address));
            continue;
        }
        EXPECT_EQ(outcome.state, PicMoveFinishedPartly) << log.toStdString();
        EXPECT_TRUE(outcome.result.MovedRowIds.empty());
        EXPECT_TRUE(Logged(outcome.log, FormatMessageText(&SMessageTexts::SpaceCopyUnchecked, {address})))
            << log.toStdString();
        EXPECT_EQ(Uploads(), 0u);
        EXPECT_EQ(Updates(), 0u);
        SPictureRecord row;
        ASSERT_TRUE(map.GetPicFromOldpath(address, row));
        EXPECT_EQ(row.picture_id, copy.picture_id);
        EXPECT_EQ(row.newpath, copy.newpath);
        EXPECT_EQ(row.picmd5, copy.picmd5);
        EXPECT_TRUE(StoredGoods(second).Description.contains(address));

        Sandbox().ClearRequests();
        const SOutcome again = Move({second});
        EXPECT_EQ(again.state, PicMoveFinished) << again.log.join(u'\n').toStdString();
        EXPECT_EQ(again.result.MovedRowIds, std::vector<int64_t>{second});
        EXPECT_EQ(Uploads(), 0u);
        EXPECT_EQ(Updates(), 1u);
        EXPECT_TRUE(StoredGoods(second).Description.contains(copy.newpath));
    }
}

// ---- the progress file ----

struct SProgressCase {
    const char* name;
    const char* text;
    bool cancel;
    bool fileStays;
    std::vector<std::pair<const char*, const char*>> rows;  // MD5 → old address of the picture map's rows
    std::vector<const char*> absent;                        // old addresses not imported
};

TEST_F(PictureMoveTest, FiveGoodsOfTheDemoShopAsDownloadedMoveTheirPicturesOfTheOtherSite) {
    QString code;
    const std::vector<ZopItemIdRecord> shop = ListShop(code);
    ASSERT_GE(shop.size(), 5u);
    std::vector<int64_t> rows;
    for (size_t i = 0; i < 5; ++i) {
        SDownloaded d = Download(QString(), shop[i].num_iid);
        ASSERT_TRUE(d.goods.Description.contains(QStringLiteral("http://localhost:")))
            << d.goods.Description.toStdString();
        rows.push_back(StoreDownloaded(d, Store().GetSpecialGroupId(2)));
    }
    const SOutcome outcome = Move(rows);
    EXPECT_EQ(outcome.state, PicMoveFinished) << outcome.log.join(u'\n').toStdString();
    EXPECT_EQ(outcome.result.MovedRowIds.size(), 5u);
    EXPECT_EQ(Uploads(), 5u);
    EXPECT_EQ(Updates(), 5u);
    for (const int64_t row : rows) {
        const QString stored = StoredGoods(row).Description;
        EXPECT_EQ(Count(stored, QStringLiteral("localhost:")), 0) << stored.toStdString();
        EXPECT_EQ(Published(row), stored);
    }
}

// `make run` starts the stand-in with a port file in the program's folder. Goods downloaded under one
// stand-in keep the addresses of their pictures, which name its port; the stand-in of the next run takes
// the same port again, so its picture move fetches them. A stand-in ended and started again from its data
// file, as the next `make run` starts it, is what the seller meets.
TEST_F(PictureMoveTest, TheNextRunsStandInServesThePicturesOfGoodsDownloadedUnderTheFirst) {
    const QStringList keptPort = {QStringLiteral("--port-file"),
                                  test::NewTempFolder() + QStringLiteral("/zvsandbox.port")};
    // The tests after this one get a stand-in of the suite's own, whatever happens here.
    const auto restore = qScopeGuard([this] { RestartSandbox(); });
    ASSERT_TRUE(RestartSandbox(keptPort)) << Sandbox().Error().toStdString();
    const int firstPort = Sandbox().Port();
    QString code;
    const std::vector<ZopItemIdRecord> shop = ListShop(code);
    ASSERT_GE(shop.size(), 3u) << code.toStdString();
    // The first three goods of the shop whose descriptions show pictures of the stand-in's web site.
    std::vector<int64_t> rows;
    const QString picturesHere = QStringLiteral("localhost:%1/").arg(firstPort);
    for (size_t i = 0; i < shop.size() && rows.size() < 3; ++i) {
        SDownloaded d = Download(QString(), shop[i].num_iid);
        if (d.goods.Description.contains(picturesHere))
            rows.push_back(StoreDownloaded(d, Store().GetSpecialGroupId(2)));
    }
    ASSERT_EQ(rows.size(), 3u);

    ASSERT_TRUE(RestartSandbox(keptPort)) << Sandbox().Error().toStdString();
    EXPECT_EQ(Sandbox().Port(), firstPort);
    const SOutcome outcome = Move(rows);
    const QString log = outcome.log.join(u'\n');
    EXPECT_EQ(outcome.state, PicMoveFinished) << log.toStdString();
    EXPECT_EQ(outcome.result.MovedRowIds.size(), 3u) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("下载失败"))) << log.toStdString();
}

TEST_F(PictureMoveTest, ARelativeAddressIsReadAgainstTheGoodsOwnPageOrTheLogSaysWhyItCannotBe) {
    const QString page = QString::fromStdString(Sandbox().BaseUrl()) + QStringLiteral("/item.htm?id=");
    const QString otherSite = QStringLiteral("//localhost:%1/website/b.png").arg(Sandbox().Port());
    struct SCase {
        const char* name;
        QString reference;
        bool published;  // a goods without its own page has nothing to read the address against
        int32_t state;
        size_t uploads;
    };
    const SCase cases[] = {
        {"another site without its scheme", otherSite, true, PicMoveFinished, 1},
        {"a path on the marketplace, left where it is", QStringLiteral("i1/1001/20001.png"), true, PicMoveFinished, 0},
        {"a goods never published", QStringLiteral("pics/a.jpg"), false, PicMoveFinishedPartly, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox().ClearRequests();
        const int64_t row = Goods(QStringLiteral("<img src=\"%1\">").arg(c.reference));
        SGoodsRecord goods = StoredGoods(row);
        if (!c.published) {
            Store().SetGoodsServerId({row}, QString(), 0);
            goods = StoredGoods(row);
            ASSERT_EQ(goods.NumberId, 0);
        }
        const SOutcome outcome = Move({row});
        const QString log = outcome.log.join(u'\n');
        EXPECT_EQ(outcome.state, c.state) << log.toStdString();
        EXPECT_EQ(Uploads(), c.uploads);
        EXPECT_FALSE(log.contains(QStringLiteral("下载失败"))) << log.toStdString();
        if (c.published) {
            const QString itemPage = page + QString::number(goods.NumberId);
            const QString absolute = QUrl(itemPage).resolved(QUrl(c.reference)).toString();
            EXPECT_TRUE(
                Logged(outcome.log, FormatMessageText(CMainLanguage::BuiltIn(), &SMessageTexts::PicMoveRelativeAddress,
                                                      {c.reference, itemPage, absolute})))
                << log.toStdString();
        } else {
            EXPECT_TRUE(Logged(outcome.log, FormatMessageText(CMainLanguage::BuiltIn(),
                                                              &SMessageTexts::PicMoveRelativeNoBase, {c.reference})))
                << log.toStdString();
            EXPECT_EQ(StoredGoods(row).Description, goods.Description);
        }
    }
}

TEST_F(PictureMoveTest, ProgressFilesAreImportedOnceInOneTransaction) {
    const char* current =
        "[picmove]\r\n"
        "2020-01-0 http://localhost/x/1.jpg\r\n"
        "2020-01-0 javascript:alert(1)\r\n"
        "2020-01-0 http://localhost/x/3.jpg\r\n"
        "2020-01-0 http://localhost/x/4.jpg\r\n"
        "2020-01-0 http://localhost/x/5.jpg\r\n"
        "\r\n"
        "old1 1\r\n"
        "oldjs 2\r\n"
        "old3 abc\r\n"
        "old3b -3\r\n"
        "old4 4\r\n"
        "old4again 4\r\n"
        "old5 5\r\n"
        "\r\n"
        "md5a 1\r\n"
        "md5js 2\r\n"
        "md5a 4\r\n"
        "md5e 5\r\n";
    const SProgressCase cases[] = {
        {"header only", "[picmove]\r\n", false, false, {}, {}},
        {"current layout",
         current,
         false,
         false,
         {{"md5a", "old4"}, {"md5e", "old5"}},
         {"oldjs", "old3", "old3b", "old1"}},
        {"older layout",
         "oldA\t2020-01-0 http://localhost/o/a.jpg\r\noldB\t   \r\n",
         false,
         false,
         {{"", "oldA"}},
         {"oldB"}},
        {"cancelled", current, true, true, {}, {"old1", "old4", "old5"}},
        {"garbled", "\xff\xfe\x00garbage\r\n\r\n\r\nx 1\r\n", false, false, {}, {"x"}},
    };
    for (const SProgressCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPicturesDB& map = *user->GetPicturesDB();
        for (const char* md5 : {"md5a", "md5e", "md5js", ""})
            map.DeletePicFromMd5(QString::fromLatin1(md5));
        const QString path = CPictureMove::ProgressFilePath(kSeller);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.text);
        file.close();
        CPictureMove engine(*user, *webKiss);
        if (c.cancel)
            engine.Cancel();
        engine.ImportProgressFile(path);
        EXPECT_EQ(QFileInfo::exists(path), c.fileStays);
        for (const auto& [md5, old] : c.rows) {
            SPictureRecord row;
            // A row without MD5 is found by its old address.
            ASSERT_TRUE(*md5 ? map.GetPicFromMd5(QString::fromLatin1(md5), row)
                             : map.GetPicFromOldpath(QString::fromLatin1(old), row))
                << md5;
            EXPECT_EQ(row.oldpath, QString::fromLatin1(old));
            EXPECT_TRUE(row.newpath.startsWith(QStringLiteral("http://localhost/")));
            EXPECT_EQ(row.modifydate, QStringLiteral("2020-01-0"));
            EXPECT_EQ(row.usedtimes, 1);
        }
        for (const char* old : c.absent) {
            SPictureRecord row;
            EXPECT_FALSE(map.GetPicFromOldpath(QString::fromLatin1(old), row)) << old;
        }
        QFile::remove(path);
    }
}

// After the move's update the goods' copy is the item as the marketplace holds it, as after an upload:
// one look-up once the description is stored, never a second update, and its fields, SKUs and time become
// the row. A goods the seller changed before the move read it keeps the change and its state and takes only
// its new description; one changed while the move ran keeps all of it, its description too; a copy that
// cannot be read back is left without a time, which the next download fetches.
TEST_F(PictureMoveTest, AfterTheUpdateTheGoodsCopyIsTheItemAsTheMarketplaceHoldsIt) {
    QString code;
    const std::vector<ZopItemIdRecord> shop = ListShop(code);
    ASSERT_GE(shop.size(), 4u);
    const auto downloaded = [&](size_t item) {
        SDownloaded d = Download(QString(), shop[item].num_iid);
        EXPECT_TRUE(d.goods.Description.contains(QStringLiteral("http://localhost:"))) << item;
        return StoreDownloaded(d, Store().GetSpecialGroupId(2));
    };
    const int64_t inStep = downloaded(0);
    const int64_t changedBefore = downloaded(1);
    const int64_t changedMeanwhile = downloaded(2);
    const int64_t notReadBack = downloaded(3);
    const SGoodsRecord inStepBefore = StoredGoods(inStep);
    ASSERT_EQ(inStepBefore.UploadStatus, int32_t(GoodsInStep));
    ASSERT_FALSE(inStepBefore.LastModifyTime.isEmpty());
    ASSERT_TRUE(DifferencesFromTheItem(inStep).isEmpty()) << DifferencesFromTheItem(inStep).join(u'\n').toStdString();
    SGoodsRecord changed = StoredGoods(changedBefore);
    changed.Title = QStringLiteral("卖家改过 还没上传");
    changed.UploadStatus = GoodsChanged;
    Store().UpdateAGoods(changed);

    CPictureMove engine(*user, *webKiss);
    const std::vector<int64_t> rows = {inStep, changedBefore, changedMeanwhile, notReadBack};
    engine.Init(rows, kLargeSpace, kLargeSpace, 0, kSeller);
    // The seller's edit after the move read its goods.
    SGoodsRecord meanwhile = StoredGoods(changedMeanwhile);
    meanwhile.Title = QStringLiteral("搬家时卖家改过");
    Store().UpdateAGoods(meanwhile);
    // The second look-up fails: the goods are moved in their order, and only those in step are looked up.
    AddFault({{"kind", "error_answer"},
              {"method", "zanvel.item.get"},
              {"code", 530},
              {"sub_msg", "商品暂时不能读取"},
              {"after", 2},
              {"count", 1}});
    Sandbox().ClearRequests();
    const SOutcome outcome = Move(engine, rows);
    ASSERT_EQ(outcome.state, PicMoveFinished) << outcome.log.join(u'\n').toStdString();
    EXPECT_EQ(Updates(), 4u) << "one update a goods";
    const std::vector<nlohmann::json> lookUps = MethodRequests("zanvel.item.get");
    ASSERT_EQ(lookUps.size(), 2u) << "a look-up for each goods in step, none for a changed one";
    EXPECT_EQ(lookUps[0]["params"].value("num_iid", std::string()), std::to_string(shop[0].num_iid));
    EXPECT_EQ(lookUps[1]["params"].value("num_iid", std::string()), std::to_string(shop[3].num_iid));

    // In step: the row is the item, every field, with the time the update gave it.
    const SGoodsRecord inStepAfter = StoredGoods(inStep);
    EXPECT_TRUE(DifferencesFromTheItem(inStep).isEmpty()) << DifferencesFromTheItem(inStep).join(u'\n').toStdString();
    EXPECT_EQ(inStepAfter.LastModifyTime, MarketItem(shop[0].num_iid).modified);
    EXPECT_NE(inStepAfter.LastModifyTime, inStepBefore.LastModifyTime);
    EXPECT_EQ(inStepAfter.UploadStatus, int32_t(GoodsInStep));
    EXPECT_EQ(Count(inStepAfter.Description, QStringLiteral("localhost:")), 0);

    // Changed by the seller: the change and its state stay; the description is the moved one only where the
    // move read the changed row.
    for (const auto& [rowId, title, state] : {std::tuple{changedBefore, changed.Title, int32_t(GoodsChanged)},
                                              std::tuple{changedMeanwhile, meanwhile.Title, meanwhile.UploadStatus}}) {
        const SGoodsRecord after = StoredGoods(rowId);
        EXPECT_EQ(after.Title, title);
        EXPECT_EQ(after.UploadStatus, state);
        EXPECT_EQ(after.LastModifyTime, rowId == changedBefore ? changed.LastModifyTime : meanwhile.LastModifyTime);
    }
    const SGoodsRecord movedOver = StoredGoods(changedBefore);
    EXPECT_EQ(movedOver.Description, Published(changedBefore));
    EXPECT_EQ(Count(movedOver.Description, QStringLiteral("localhost:")), 0);
    EXPECT_EQ(StoredGoods(changedMeanwhile).Description, meanwhile.Description);

    // Not read back: in step without a time, with the moved description; the next download fetches it
    // alone of the goods in step, and then its row is the item.
    const SGoodsRecord unread = StoredGoods(notReadBack);
    EXPECT_TRUE(unread.LastModifyTime.isEmpty()) << unread.LastModifyTime.toStdString();
    EXPECT_EQ(unread.UploadStatus, int32_t(GoodsInStep));
    EXPECT_EQ(unread.Description, Published(notReadBack));
    Sandbox().ClearRequests();
    auto download = MakeRun();
    ASSERT_TRUE(RunDownload(*download));
    std::set<std::string> fetched;
    for (const nlohmann::json& request : MethodRequests("zanvel.item.get"))
        fetched.insert(request["params"].value("num_iid", std::string()));
    EXPECT_EQ(fetched.count(std::to_string(shop[3].num_iid)), 1u);
    EXPECT_EQ(fetched.count(std::to_string(shop[0].num_iid)), 0u) << "the copy read back is up to date";
    EXPECT_TRUE(DifferencesFromTheItem(notReadBack).isEmpty())
        << DifferencesFromTheItem(notReadBack).join(u'\n').toStdString();
}

// The update that publishes a moved description gets no answer: the item may show the space copy already, so
// the copy stays in the space (nothing is taken out of it) and the goods keeps its description until the next
// move, which takes the same copy again without sending it twice and finds the item holding that update.
TEST_F(PictureMoveTest, AnUpdateWhoseAnswerWasLostKeepsTheCopyItsItemMayShow) {
    const int64_t rowId = Goods(Img(QStringLiteral("a.jpg")), 0);
    AddFault({{"kind", "hold_answer"}, {"method", "zanvel.item.vip.update"}, {"close", true}, {"count", 1}});
    const SOutcome first = Move({rowId});
    EXPECT_EQ(Uploads(), 1u);
    EXPECT_EQ(Updates(), 1u);
    EXPECT_TRUE(MethodRequests("zanvel.picture.delete").empty()) << "a copy the item may show was deleted";
    const QString published = Published(rowId);
    EXPECT_FALSE(published.contains(Site(QStringLiteral("a.jpg")))) << published.toStdString();
    EXPECT_TRUE(StoredGoods(rowId).Description.contains(Site(QStringLiteral("a.jpg"))));

    Sandbox().ClearFaults();
    const SOutcome second = Move({rowId});
    EXPECT_EQ(second.state, PicMoveFinished) << second.log.join(u'\n').toStdString();
    EXPECT_EQ(Uploads(), 1u) << "the copy was sent twice";
    EXPECT_EQ(Updates(), 1u) << "the update the item holds was sent again";
    EXPECT_FALSE(StoredGoods(rowId).Description.contains(Site(QStringLiteral("a.jpg"))));
    EXPECT_EQ(Published(rowId), published);
}

}  // namespace

}  // namespace live
