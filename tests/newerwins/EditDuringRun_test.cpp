// An edit the seller saves while a run waits for the marketplace's answer is theirs: every write of the run's
// outcome goes over the goods only while it is what the run read and sent. Each writer is held at the
// stand-in (the answer it waits for comes late) and the seller's edit is written through the store's other
// connection while it waits, the moment the stand-in has taken the hold; then the goods, its SKU and picture
// rows, the item and the request log are read.

#include "goodssync_live/SyncFixture.h"
#include "newerwins/NewerWinsTally.h"

#include "app/core/UserCenter.h"
#include "common/ExceptionReport.h"
#include "common/PictureFiles.h"
#include "database/SendJournal.h"
#include "database/StateCodes.h"
#include "database/UserDBGoodsMapping.h"
#include "database/UserDBRowMapping.h"
#include "goodssync/PictureMove.h"
#include "goodssync/UploadRun.h"
#include "support/StoredGoods.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

namespace live {

namespace {

// Long enough for the edit, which is written as soon as the run is seen to wait, to land within it.
constexpr int kHoldMs = 2000;
constexpr uint64_t kEditSpace = 100 << 20;

// The writers of a run's outcome, each held where it waits for the marketplace before it writes.
enum class EWriter {
    UploadAdd,       // the upload's outcome of a new goods, while the add's answer is out
    UploadUpdate,    // the upload's outcome of a goods on the marketplace, while the update's answer is out
    UploadReadBack,  // the upload's copy of the item, while the look-up's answer is out
    PictureSend,     // the upload's store of a picture the item took, while a picture's join is out
    PictureStep,     // the upload's store of the description with moved pictures, while a picture goes up
    MoveUpdate,      // the picture move's store of the new description, while the update's answer is out
    MoveReadBack,    // the picture move's copy of the item, while the look-up's answer is out
};

// The seller's edits: a field of the goods or one of its rows, written alone as any writer of the store may
// write it (the editor's save marks the goods changed as well, which an outcome could also go by: these do
// not, so only a comparison with what was sent sees them).
enum class EEdit { Title, Price, Sku, Picture, Description };

const char* WriterName(EWriter writer) {
    switch (writer) {
    case EWriter::UploadAdd:
        return "upload of a new goods";
    case EWriter::UploadUpdate:
        return "upload of a changed goods";
    case EWriter::UploadReadBack:
        return "upload's read-back";
    case EWriter::PictureSend:
        return "upload's picture join";
    case EWriter::PictureStep:
        return "upload's picture step";
    case EWriter::MoveUpdate:
        return "picture move's update";
    case EWriter::MoveReadBack:
        return "picture move's read-back";
    }
    return "";
}

const char* EditName(EEdit edit) {
    switch (edit) {
    case EEdit::Title:
        return "title";
    case EEdit::Price:
        return "price";
    case EEdit::Sku:
        return "an SKU row";
    case EEdit::Picture:
        return "a picture row";
    case EEdit::Description:
        return "the description";
    }
    return "";
}

// The fields of a picture row that say which picture it is; the rest is the marketplace's answer to its upload.
const rowmap::CFieldTable<SPicUnit>& PictureChoiceFields() {
    static const rowmap::CFieldTable<SPicUnit> fields =
        PicUnitFields().Pick({QStringLiteral("GoodsId"), QStringLiteral("PicClientId"), QStringLiteral("Type"),
                              QStringLiteral("PicIndex"), QStringLiteral("Properties"), QStringLiteral("Name")});
    return fields;
}

class EditDuringRunTest : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        UseShop(8);
        MakeErrorGroupAndDustbin();
        // The member may show pictures on its items: an upload sends them.
        SUserInfo info = user->GetUserInfo();
        info.PicCount = 5;
        info.SkuPicCount = 5;
        user->SetUserInfo(info);
    }

    // A shop item with SKUs and two main pictures.
    int64_t EditableItem() {
        QString code;
        for (const ZopItemIdRecord& entry : ListShop(code)) {
            SDownloaded d = Download(QString(), entry.num_iid);
            int mainPictures = 0;
            for (const SPicUnit& p : d.pictures)
                mainPictures += p.Type == 0 ? 1 : 0;
            if (!d.skus.empty() && mainPictures >= 2)
                return entry.num_iid;
        }
        ADD_FAILURE() << "no shop item with SKUs and two pictures";
        return 0;
    }

    // The goods the writer works on, stored as its run finds it.
    int64_t GoodsFor(EWriter writer, int n) {
        const int64_t item = EditableItem();
        if (item == 0)
            return 0;
        SDownloaded d = Download(QString(), item);
        d.goods.Title = QStringLiteral("编辑 运行 %1 号").arg(n);
        if (IsAdded(writer))
            MakeNewGoods(d);
        if (writer == EWriter::PictureStep)
            d.goods.Description = QStringLiteral("<p>图</p><img src=\"%1\">").arg(LocalPicture(n));
        // A picture of another web site of its own: the item's description moved by an earlier case has none.
        if (writer == EWriter::MoveUpdate || writer == EWriter::MoveReadBack)
            d.goods.Description =
                QStringLiteral("<p>搬家</p><img src=\"http://localhost:%1/website/gen/edit-move-%2.jpg\">")
                    .arg(Sandbox().Port())
                    .arg(n);
        const int64_t rowId = StoreDownloaded(d, Store().GetSpecialGroupId(2));
        if (writer == EWriter::UploadUpdate) {
            SGoodsRecord changed = StoredGoods(rowId);
            changed.Title = QStringLiteral("编辑 运行 %1 号 上传前改过").arg(n);
            changed.UploadStatus = GoodsChanged;
            Store().UpdateAGoods(changed);
        }
        if (writer != EWriter::MoveUpdate && writer != EWriter::MoveReadBack)
            Store().SetGoodsSyncStatus({rowId}, 1);
        user->ReloadGoodsGroups();
        return rowId;
    }

    // A PNG of its own in the member's picture folder; its file address.
    QString LocalPicture(int n) {
        const QString dir = QFileInfo(GetGoodsPictureFile(kSeller, QStringLiteral("x"))).path();
        QDir().mkpath(dir);
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(QColor::fromRgb(n * 7 % 256, n * 13 % 256, n * 29 % 256));
        const QString path = dir + QStringLiteral("/edit-during-run-%1.png").arg(n);
        EXPECT_TRUE(image.save(path, "PNG"));
        return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    }

    // The method whose answer is held, and the one that sends the goods (exactly once).
    static const char* HeldMethod(EWriter writer) {
        switch (writer) {
        case EWriter::UploadAdd:
            return "zanvel.item.vip.add";
        case EWriter::UploadUpdate:
        case EWriter::MoveUpdate:
            return "zanvel.item.vip.update";
        case EWriter::UploadReadBack:
        case EWriter::MoveReadBack:
            return "zanvel.item.get";
        case EWriter::PictureSend:
            return "zanvel.item.joint.img";
        case EWriter::PictureStep:
            return "zanvel.picture.upload";
        }
        return "";
    }
    static bool IsAdded(EWriter writer) {
        return writer == EWriter::UploadAdd || writer == EWriter::UploadReadBack || writer == EWriter::PictureSend ||
               writer == EWriter::PictureStep;
    }
    static const char* SendingMethod(EWriter writer) {
        return IsAdded(writer) ? "zanvel.item.vip.add" : "zanvel.item.vip.update";
    }

    // Whether the run stands at the held answer: the stand-in took the hold, which it does right before it
    // holds, so the run waits for that answer and touches the store no more until it comes.
    static bool Held() {
        const nlohmann::json faults = Sandbox().ControlGet("/__control/faults");
        const nlohmann::json& list = faults.is_array() ? faults : faults.value("faults", nlohmann::json::array());
        return list.empty();
    }

    // The seller's edit, written through the store's connection of this thread (the run works on its
    // own); the goods as the seller then left it.
    test::SStoredGoods Edit(const QString& clientId, EEdit edit) {
        test::SStoredGoods seller = test::ReadStoredGoods(Store(), clientId);
        SGoodsRecord& row = seller.Goods;
        switch (edit) {
        case EEdit::Title:
            row.Title += QStringLiteral(" 卖家刚改");
            break;
        case EEdit::Price:
            row.Price += 12.5;
            break;
        case EEdit::Description:
            row.Description = QStringLiteral("<p>卖家刚写的描述</p>");
            break;
        case EEdit::Sku: {
            SSkuUnit& sku = seller.Skus.at(0);
            sku.Quantity += 17;
            Store().UpdateOrInsertSkuUnit(sku);
            return seller;
        }
        case EEdit::Picture: {
            // The second main picture becomes another one, to be sent with the next upload.
            const auto second = std::find_if(seller.Pictures.begin(), seller.Pictures.end(),
                                             [](const SPicUnit& p) { return p.Type == 0 && p.PicIndex == 1; });
            const auto first = std::find_if(seller.Pictures.begin(), seller.Pictures.end(),
                                            [](const SPicUnit& p) { return p.Type == 0 && p.PicIndex == 0; });
            EXPECT_TRUE(second != seller.Pictures.end() && first != seller.Pictures.end());
            if (second == seller.Pictures.end() || first == seller.Pictures.end())
                return seller;
            second->Name = first->Name;
            second->PicServerId.clear();
            second->Url.clear();
            second->ImgStatus = ImgToUpload;
            Store().UpdateOrInsertPicUnit(*second);
            return seller;
        }
        }
        Store().UpdateAGoods(row);
        return seller;
    }

    // Runs the writer's run while a timer of this thread waits for it to stand at the held answer and then
    // writes the edit, once: the run holds no lock of the store while it waits. The worker frame keeps this thread's
    // events going while the run works.
    bool RunEditing(EWriter writer, int64_t rowId, EEdit edit, test::SStoredGoods& seller) {
        const QString clientId = StoredGoods(rowId).ClientId;
        bool edited = false;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (edited)
                return;
            try {
                if (Held()) {
                    edited = true;
                    seller = Edit(clientId, edit);
                }
            } catch (...) {
                // Nothing may leave a slot of the event loop; the case fails with what stopped it.
                edited = true;
                ADD_FAILURE() << "the edit could not be written: "
                              << ExceptionMessageText(std::current_exception()).toStdString();
            }
        });
        watch.start();
        if (writer == EWriter::MoveUpdate || writer == EWriter::MoveReadBack) {
            CPictureMove engine(*user, *webKiss);
            engine.Init({rowId}, kEditSpace, kEditSpace, 0, kSeller);
            const int32_t state = engine.StartMove(0);
            EXPECT_TRUE(state == PicMoveFinished || state == PicMoveFinishedPartly)
                << state << engine.TakeProgress().Log.join(u'\n').toStdString();
        } else {
            std::vector<SGoodsUploadStruct> records;
            user->GetGoodsUploadStruct({rowId}, records);
            CUploadRun run(*user, *webKiss, records);
            const SUploadSpace space{0, 0, kEditSpace, kEditSpace};
            EXPECT_TRUE(RunSyncWorker(QStringLiteral("UploadGoodsDlg"), [&] { run.Run(space); }));
            EXPECT_EQ(run.RowStates(), std::vector<int32_t>{UploadRowUploaded}) << run.RowTexts()[0].toStdString();
        }
        watch.stop();
        return edited;
    }

    // One case: the goods, the hold, the run with the edit, and what the store, the item and the request log
    // hold afterwards. Every field the run took from the seller counts as an edit lost.
    void RunCase(EWriter writer, EEdit edit, int n) {
        const std::string name = std::string(WriterName(writer)) + ", " + EditName(edit) + " edited meanwhile";
        newerwins::CountCase(name);
        const int64_t rowId = GoodsFor(writer, n);
        ASSERT_GT(rowId, 0) << name;
        Sandbox().ClearRequests();
        AddFault({{"kind", "hold_answer"}, {"method", HeldMethod(writer)}, {"ms", kHoldMs}, {"count", 1}});
        test::SStoredGoods seller;
        const bool edited = RunEditing(writer, rowId, edit, seller);
        Sandbox().ClearFaults();
        ASSERT_TRUE(edited) << name << ": the run was never seen waiting";

        const SGoodsRecord stored = StoredGoods(rowId);
        // The item exists and its ids are the goods': they are stored whatever the seller changed.
        ASSERT_GT(stored.NumberId, 0) << name;
        const ZopItem item = MarketItem(stored.NumberId);
        EXPECT_EQ(item.num_iid, stored.NumberId) << name;
        EXPECT_EQ(item.iid, stored.ServerId) << name;
        EXPECT_EQ(MethodRequests(SendingMethod(writer)).size(), 1u) << name;
        EXPECT_TRUE(Store().Journal().Find(stored.ClientId, QString::fromUtf16(send_op::kItemAdd)).empty()) << name;
        EXPECT_TRUE(Store().Journal().Find(stored.ClientId, QString::fromUtf16(send_op::kItemUpdate)).empty()) << name;

        // The goods as the seller left it: the ids the item gave it, and (the move's update of a goods whose
        // own row nobody touched) the description the item took.
        SGoodsRecord expected = seller.Goods;
        expected.ServerId = stored.ServerId;
        expected.NumberId = stored.NumberId;
        if (writer == EWriter::MoveUpdate && (edit == EEdit::Sku || edit == EEdit::Picture))
            expected.Description = item.desc;
        const test::SStoredGoods after = test::ReadStoredGoods(Store(), stored.ClientId);
        QStringList differences;
        test::storedgoods::AppendFieldDifferences(QStringLiteral("goods"), GoodsFields(), expected, after.Goods,
                                                  differences);
        test::storedgoods::AppendRowDifferences(QStringLiteral("sku"), SkuUnitFields(), seller.Skus, after.Skus,
                                                differences);
        test::storedgoods::AppendRowDifferences(QStringLiteral("picture"), PictureChoiceFields(), seller.Pictures,
                                                after.Pictures, differences);
        // A picture the seller chose while another went up waits for the next upload.
        if (writer == EWriter::PictureSend && edit == EEdit::Picture)
            for (const SPicUnit& picture : after.Pictures)
                if (picture.Type == 0 && picture.PicIndex == 1 && picture.ImgStatus != ImgToUpload)
                    differences
                        << QStringLiteral("picture[1].ImgStatus: %1 -> %2").arg(ImgToUpload).arg(picture.ImgStatus);
        for (const QString& difference : differences)
            newerwins::CountLoss(newerwins::ELoss::EditLost, name + ": " + difference.toStdString());
    }

    void RunTable(EWriter writer, const std::vector<EEdit>& edits) {
        int n = int(writer) * 10;
        for (const EEdit edit : edits)
            RunCase(writer, edit, ++n);
    }
};

const std::vector<EEdit> kEveryEdit = {EEdit::Title, EEdit::Price, EEdit::Sku, EEdit::Picture, EEdit::Description};

TEST_F(EditDuringRunTest, AnEditWhileANewGoodsIsAddedStaysTheSellersToUpload) {
    RunTable(EWriter::UploadAdd, kEveryEdit);
}

TEST_F(EditDuringRunTest, AnEditWhileAChangedGoodsIsSentStaysTheSellersToUpload) {
    RunTable(EWriter::UploadUpdate, kEveryEdit);
}

TEST_F(EditDuringRunTest, AnEditWhileTheUploadReadsTheItemBackIsNeverWrittenOver) {
    RunTable(EWriter::UploadReadBack, kEveryEdit);
}

TEST_F(EditDuringRunTest, AnEditWhileAPictureOfTheGoodsGoesUpStaysTheSellersToUpload) {
    RunTable(EWriter::PictureSend, kEveryEdit);
}

// A field of the row edited while the description's pictures go up: the description with moved pictures is
// stored over the row the run read only. (Its SKU and picture rows are read when the goods is sent, later.)
TEST_F(EditDuringRunTest, AnEditWhileTheDescriptionsPicturesGoUpKeepsTheSellersRow) {
    RunTable(EWriter::PictureStep, {EEdit::Title, EEdit::Price, EEdit::Description});
}

TEST_F(EditDuringRunTest, AnEditWhileThePictureMoveUpdatesTheItemKeepsTheSellersGoods) {
    RunTable(EWriter::MoveUpdate, kEveryEdit);
}

TEST_F(EditDuringRunTest, AnEditWhileThePictureMoveReadsTheItemBackIsNeverWrittenOver) {
    RunTable(EWriter::MoveReadBack, kEveryEdit);
}

}  // namespace

}  // namespace live
