// The picture move's volume report adds to a count the marketplace keeps: whatever becomes of its answer it
// reaches the service once. A picture move over the stand-in, the report's answer refused, lost or not "ok"
// with the transport's own tries on; the stand-in's request log counts the reports.

#include "goodssync_live/SyncFixture.h"
#include "newerwins/NewerWinsTally.h"

#include "app/core/dataservice/PicMoveConfig.h"
#include "common/ConfigHolder.h"
#include "database/StateCodes.h"
#include "goodssync/PictureMove.h"

#include <string>
#include <vector>

namespace live {

namespace {

constexpr char kVolumePath[] = "/picture/pmove/picture_move_volume.htm";
constexpr uint64_t kVolumeSpace = 100 << 20;

class VolumeReportTest : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        UseShop(4);
        auto* config = new CPicMoveConfig();
        config->PicMove.VolumeSecret = QStringLiteral("ZVSANDBOXVOLUME1");
        CAutoLoadConfigIni<CPicMoveConfig>::instance().Reset(config);
    }
    void TearDown() override {
        CAutoLoadConfigIni<CPicMoveConfig>::instance().Reset(new CPicMoveConfig());
        SyncTest::TearDown();
    }

    // A goods of the shop whose description shows a picture of another web site, moved whole: the picture
    // goes up, so the move has a volume to report.
    void MoveOneGoods(const QString& picture) {
        QString code;
        const std::vector<ZopItemIdRecord> shop = ListShop(code);
        ASSERT_FALSE(shop.empty());
        SDownloaded d = Download(QString(), shop[0].num_iid);
        d.goods.Description =
            QStringLiteral("<img src=\"http://localhost:%1/website/%2\">").arg(Sandbox().Port()).arg(picture);
        const int64_t rowId = StoreDownloaded(d, Store().GetSpecialGroupId(2));
        CPictureMove engine(*user, *webKiss);
        engine.Init({rowId}, kVolumeSpace, kVolumeSpace, 0, kSeller);
        ASSERT_EQ(engine.StartMove(0), PicMoveFinished) << engine.TakeProgress().Log.join(u'\n').toStdString();
    }

    std::vector<nlohmann::json> Reports() {
        std::vector<nlohmann::json> reports;
        const nlohmann::json requests = Sandbox().Requests();
        const nlohmann::json& list =
            requests.is_array() ? requests : requests.value("requests", nlohmann::json::array());
        for (const nlohmann::json& request : list)
            if (request.value("path", std::string()) == kVolumePath)
                reports.push_back(request);
        return reports;
    }
};

TEST_F(VolumeReportTest, AReportReachesTheServiceOnceWhateverBecomesOfItsAnswer) {
    struct SCase {
        const char* name;
        nlohmann::json fault;  // on every report request; null: none
    };
    const SCase cases[] = {
        {"volume report acknowledged", nullptr},
        {"volume report answered 503", {{"kind", "http_status"}, {"status", 503}}},
        {"volume report answered 500", {{"kind", "http_status"}, {"status", 500}}},
        {"volume report answered 200 but not ok", {{"kind", "http_status"}, {"status", 200}, {"body", "busy"}}},
        {"volume report's connection dropped before its answer", {{"kind", "lose_request"}}},
    };
    // Each move's picture is new to the picture space, in every repetition of the run: a picture the space
    // holds already is not uploaded again, and a move that uploads nothing has no volume to report.
    static int n = 0;
    for (const SCase& c : cases) {
        newerwins::CountCase(c.name);
        Sandbox().ClearFaults();
        if (!c.fault.is_null()) {
            nlohmann::json fault = c.fault;
            fault["path"] = kVolumePath;
            fault["count"] = -1;  // every try the transport would make
            AddFault(fault);
        }
        Sandbox().ClearRequests();
        MoveOneGoods(QStringLiteral("gen/volume-report-%1.jpg").arg(++n));
        Sandbox().ClearFaults();
        const std::vector<nlohmann::json> reports = Reports();
        if (reports.size() > 1)
            newerwins::CountLoss(
                newerwins::ELoss::ReportRepeated,
                std::string(c.name) + ": the service got " + std::to_string(reports.size()) + " reports of one move");
        ASSERT_FALSE(reports.empty()) << c.name;
        if (c.fault.is_null()) {
            EXPECT_EQ(reports[0].value("user_id", std::string()), kSeller.toStdString()) << c.name;
            EXPECT_NE(reports[0].value("volume", std::string("0")), "0") << c.name;
        }
    }
}

}  // namespace

}  // namespace live
