// The operations on the batch editor's own pages, driven through the real dialog over a real member's
// stock group: category (with the sale data that cannot follow, cleared only by Save), pictures (the size
// limit to the byte, files and rows written together), release, location, shop categories, postage
// template, rebate ratio and recharge type; choosers, file dialogs and message boxes scripted.

#include "app/core/Categories.h"
#include "app/core/PagePictureStore.h"
#include "app/core/WebKiss.h"
#include "app/core/dataservice/WebKiss.h"
#include "app/widgets/PropertyBizWnd.h"
#include "batchedit/CategoryChange.h"
#include "batchedit/widgets/BatEditActionPointPage.h"
#include "batchedit/widgets/BatEditAutoFillPage.h"
#include "batchedit/widgets/BatEditCategoryPage.h"
#include "batchedit/widgets/BatEditInStoreCategoryPage.h"
#include "batchedit/widgets/BatEditLocationPage.h"
#include "batchedit/widgets/BatEditPicturePage.h"
#include "batchedit/widgets/BatEditPostPages.h"
#include "batchedit/widgets/BatEditPropertyPage.h"
#include "batchedit/widgets/BatEditTimingReleasePage.h"
#include "common/AppPathes.h"
#include "common/MainLanguage.h"
#include "common/PictureFiles.h"
#include "tests/batchedit_widgets/BatchEditFixture.h"
#include "tests/support/TestRoot.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimeEdit>

#include <gtest/gtest.h>

namespace {

using batchedit::EOperation;

// Base of the page tests. It adds the editor's reference data, typed access to the operation's
// page, and readers that go to the store and the picture folder, so that assertions see what was
// saved and not what the dialog holds.
class BatchPageTest : public test::BatchEditTest {
protected:
    void SetUp() override {
        // The base set-up comes first because the seeding below dereferences the member it
        // provides.
        BatchEditTest::SetUp();
        test::SeedEditorReferenceData(*user);
    }

    // Gives null both when the operation opened no page and when the first page is of another
    // class, so one check for null covers a wrong page for an operation.
    template <class Page>
    Page* PageOf(CBatEditMainDlg& dialog) {
        return dialog.Pages().empty() ? nullptr : qobject_cast<Page*>(dialog.Pages().front());
    }

    // The extra change runs after the category is set, so it sees the category and may overwrite
    // it. The default is an empty function, which must be tested before the call because calling
    // it would throw.
    QString StoreInCategory(int seed, int64_t category, const std::function<void(SGoodsRecord&)>& change = {}) {
        return StoreGoods(seed, [&](SGoodsRecord& goods) {
            goods.CategoryId = category;
            if (change)
                change(goods);
        });
    }

    // Reads the rows anew on each call, so a result taken before a save stays valid for comparison
    // with one taken after it.
    std::vector<SPicUnit> Pictures(const QString& clientId) {
        std::vector<SPicUnit> pictures;
        user->GetUserDB()->GetPicUnitProperty(clientId, pictures);
        return pictures;
    }

    // Sorted by name so that two listings can be compared directly; equal lists mean that no file
    // was added or removed in between.
    QStringList PictureFiles() {
        return QDir(CAppPathes::instance().GetUserImagesFolder(test::TestNick())).entryList(QDir::Files, QDir::Name);
    }

    // Makes the store refuse updates of one goods and accept the others, so a save over several
    // goods fails after it has begun. A TEMP trigger is seen only by the connection that created
    // it, hence the use of the thread's own connection. RAISE(ABORT) undoes just the refused
    // statement; going back on the rows already written is left to the save's transaction.
    void RefuseGoodsUpdates(const QString& clientId) {
        user->GetUserDB()->GetThreadConnection().Exec(
            QStringLiteral("CREATE TEMP TRIGGER refuse_goods BEFORE UPDATE ON Goods WHEN OLD.ClientId = '%1' "
                           "BEGIN SELECT RAISE(ABORT, 'disk refused'); END")
                .arg(clientId));
    }
};

// ---- category --------------------------------------------------------------------------------------

class BatchCategoryTest : public BatchPageTest {
protected:
    // Sets up two categories that overlap by name but not by number. 材质 is 21 in the goods'
    // category and 121 in the target, and its value 纯棉 is 2 in one and 502 in the other, so 21:2
    // can become 121:502. 颜色, a sale property, exists only in the goods' category and has nowhere
    // to go.
    void SetUp() override {
        BatchPageTest::SetUp();
        CUserDB& store = *user->GetUserDB();
        struct SProperty {
            int64_t category;
            int32_t id;
            const char* name;
            int32_t sale;
        };
        for (const SProperty& p :
             {SProperty{test::kEditorCategory, 20, "颜色", 1}, SProperty{test::kEditorCategory, 21, "材质", 0},
              SProperty{test::kEditorFeatureCategory, 121, "材质", 0}}) {
            CategoryPropertyRecord property;
            property.CategoryId = p.category;
            property.PropertyId = p.id;
            property.AliasName = QString::fromUtf8(p.name);
            property.SellProperty = p.sale;
            store.UpdateOrInsertCategoryProperty(property);
        }
        for (auto [category, property, value, name] :
             {std::tuple{test::kEditorCategory, 20, 1, "红色"}, std::tuple{test::kEditorCategory, 21, 2, "纯棉"},
              std::tuple{test::kEditorFeatureCategory, 121, 502, "纯棉"}}) {
            CategoryPropertyValueRecord record;
            record.CategoryId = category;
            record.PropertyId = property;
            record.ValueId = value;
            record.ValueName = QString::fromUtf8(name);
            store.UpdateOrInsertCategoryPropertyValue(record);
        }
    }

    // Pair 20:1 is 颜色 红色, the sale property that the target category lacks, so this row cannot
    // survive a change of category.
    void AddSku(const QString& clientId) {
        SSkuUnit sku;
        sku.GoodsId = clientId;
        sku.Properties = QStringLiteral("20:1");
        sku.Quantity = 4;
        user->GetUserDB()->UpdateOrInsertSkuUnit(sku);
    }

    // Opens the category dialog and makes the choice in one step, without saving. The scripted
    // chooser stands in for the category window: it fills in id and path and returns true for
    // "confirmed". The check is an EXPECT because ASSERT cannot be used in a function that returns
    // a value.
    std::unique_ptr<CBatEditMainDlg> ChooseDresses(std::vector<int32_t> positions) {
        auto dialog = Batch(EOperation::Category, std::move(positions));
        auto* page = PageOf<CBatEditCategoryPage>(*dialog);
        EXPECT_NE(page, nullptr);
        page->SetCategoryChooser([](int64_t& id, QString& path, QWidget*) {
            id = test::kEditorFeatureCategory;
            path = QStringLiteral("女装/女士精品>>连衣裙");
            return true;
        });
        page->OnChooseCategory();
        return dialog;
    }
};

// The first goods decides the category that the batch works on. Goods 3 shares it and stays, goods
// 2 does not and is counted in the note, so two of the three remain. The old path is shown both on
// the page and in column 2.
TEST_F(BatchCategoryTest, KeepsTheFirstGoodsCategoryAndNotesTheOthers) {
    StoreInCategory(1, test::kEditorCategory);
    StoreInCategory(2, test::kEditorFeatureCategory);
    StoreInCategory(3, test::kEditorCategory);
    auto dialog = Batch(EOperation::Category, {0, 1, 2});
    ASSERT_EQ(dialog->WorkingGoods().size(), 2u);
    auto* page = PageOf<CBatEditCategoryPage>(*dialog);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->HintLabel()->text().contains(QStringLiteral("故有 1 个宝贝不能编辑")));
    EXPECT_EQ(test::FindControl<QLineEdit>(page, CBatEditCategoryPage::kOldEditId)->text(),
              user->GetCategories()->GetCategoryPath(test::kEditorCategory));
    EXPECT_EQ(Cell(*dialog, 0, 2), user->GetCategories()->GetCategoryPath(test::kEditorCategory));
}

TEST_F(BatchCategoryTest, ChoosingTheGoodsOwnCategoryChangesNothingAndTellsNobody) {
    StoreInCategory(1, test::kEditorCategory);
    auto dialog = Batch(EOperation::Category, {0});
    auto* page = PageOf<CBatEditCategoryPage>(*dialog);
    // The chooser leaves the id as it received it and confirms only if that id is the goods' own
    // category. This checks that the page hands the current category over, and it produces a
    // confirmed choice that changes nothing.
    page->SetCategoryChooser([](int64_t& id, QString&, QWidget*) { return id == test::kEditorCategory; });
    page->OnChooseCategory();
    EXPECT_FALSE(dialog->SaveButton()->isEnabled());
    dialog->Preview();
    EXPECT_EQ(dialog->WorkingGoods()[0].CategoryId, test::kEditorCategory);

    // Category 0 is chosen as "none": nothing is registered and no goods changes.
    page->SetCategoryChooser([](int64_t& id, QString& path, QWidget*) {
        id = 0;
        path.clear();
        return true;
    });
    page->OnChooseCategory();
    dialog->Preview();
    EXPECT_EQ(dialog->WorkingGoods()[0].CategoryId, test::kEditorCategory);
}

// The hint depends on four things: whether the category has the prepay feature, whether it lies
// below category 33, which services the member has, and the member's type. The table below varies
// them one or two at a time in a single open dialog.
TEST_F(BatchCategoryTest, AChosenCategoryShowsThePrepayHintItsFeaturesAndTheMembersServicesCallFor) {
    // Books hang below the top category whose sellers need a category permission; phones below another.
    constexpr int64_t kBooks = 33;
    constexpr int64_t kTextbooks = 50012001;
    constexpr int64_t kNovels = 50012002;
    constexpr int64_t kPhones = 50012003;
    CUserDB& store = *user->GetUserDB();
    const CategoryRecord categories[] = {
        {kBooks, QStringLiteral("书籍/杂志/报纸"), 0, 4, QString()},
        {kTextbooks, QStringLiteral("教材"), kBooks, 5, QStringLiteral("prepay_cat:1")},
        {kNovels, QStringLiteral("小说"), kBooks, 6, QString()},
        {kPhones, QStringLiteral("手机"), test::kEditorTopCategory, 7, QStringLiteral("prepay_cat:1")},
    };
    // The features are written by a call of their own beside the category row; the prepay cases
    // rest on them.
    for (const CategoryRecord& category : categories) {
        store.UpdateOrInsertCategory(category);
        store.UpdateFeatures(category);
    }
    // The rows went straight into the store, so the member's categories are loaded again before a
    // dialog uses them.
    user->ReloadCategories();
    // The program's data service finds a category's top category in the member's store.
    CWebKiss service;
    InstallWebKiss(&service);
    // This pointer deletes nothing: its deleter only uninstalls the service. Being declared after
    // the service, it runs first on every way out, including an early return from an ASSERT, so
    // the global pointer never outlives the object. The dialog is declared later still and is gone
    // before the service is uninstalled.
    const std::unique_ptr<CWebKiss, void (*)(CWebKiss*)> uninstall(&service,
                                                                   [](CWebKiss*) { InstallWebKiss(nullptr); });
    StoreInCategory(1, test::kEditorCategory);
    auto dialog = Batch(EOperation::Category, {0});
    auto* page = PageOf<CBatEditCategoryPage>(*dialog);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->HintLabel()->text().isEmpty());

    const SStringTexts& texts = CMainLanguage::BuiltIn().Strings;
    const struct {
        const char* name;
        int64_t category;
        int32_t userType;
        // The values combine as bits, so 12 means both services. For the textbooks, 8 alone still
        // gives a hint because the permission is missing, and 12 gives none. For the novels, which
        // have no prepay feature, 4 alone is enough.
        int32_t services;  // 8 consumer protection, 4 category permission
        QString hint;
    } cases[] = {
        {"prepay elsewhere, no protection", kPhones, 0, 0, texts.PhonePrePayHint},
        {"prepay below the permission root", kTextbooks, 0, 8, texts.BookPrePayHint},
        {"permission root without prepay", kNovels, 0, 8, texts.BookOnlyHint},
        {"a plain category clears the hint", test::kEditorFeatureCategory, 0, 0, QString()},
        {"prepay elsewhere, protected", kPhones, 0, 8, QString()},
        {"below the permission root with both services", kTextbooks, 0, 12, QString()},
        {"permission root, permitted", kNovels, 0, 4, QString()},
        {"a mall member is never reminded", kTextbooks, 1, 0, QString()},
    };
    // The order matters: cases that expect an empty hint follow cases that set one, so they also
    // prove that the page clears the old text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The member's services change while the dialog is open. The page therefore has to look
        // them up at each choice; values kept from its opening would fail from the second case on.
        SUserInfo info = user->GetUserInfo();
        info.UserType = c.userType;
        info.Is_Service_W_Shop = c.services;
        user->SetUserInfo(info);
        // From the first case on so that each choice is a change and the previous hint must give way.
        page->SetCategoryChooser([&c](int64_t& id, QString& path, QWidget*) {
            id = c.category;
            path = QString::number(c.category);
            return true;
        });
        page->OnChooseCategory();
        EXPECT_EQ(page->HintLabel()->text(), c.hint);
    }
}

// The first dialog is previewed and then destroyed unsaved. Its working goods already carry the
// new category, yet the store keeps the old one and the SKU rows, so Preview works on the dialog's
// copy alone. The second dialog saves without a Preview and has to do the whole change itself.
TEST_F(BatchCategoryTest, PreviewThenCancelLeavesSkuRowsAndSaveMovesGoodsAndClearsTheirSaleData) {
    const QString first = StoreInCategory(1, test::kEditorCategory);
    const QString second = StoreInCategory(2, test::kEditorCategory);
    AddSku(first);
    AddSku(second);
    CUserDB& store = *user->GetUserDB();
    {
        auto dialog = ChooseDresses({0, 1});
        EXPECT_TRUE(dialog->SaveButton()->isEnabled());
        dialog->Preview();
        EXPECT_EQ(Cell(*dialog, 1, 3), user->GetCategories()->GetCategoryPath(test::kEditorFeatureCategory));
        EXPECT_EQ(dialog->WorkingGoods()[0].CategoryId, test::kEditorFeatureCategory);
    }  // cancelled
    EXPECT_EQ(store.GetSkuCountByGoodsId(first), 1);
    EXPECT_EQ(Stored(first).CategoryId, test::kEditorCategory);

    auto dialog = ChooseDresses({0, 1});
    ASSERT_TRUE(dialog->Save()) << (ui.messageBoxes.isEmpty() ? "" : ui.messageBoxes.back().text.toStdString());
    for (const QString& id : {first, second}) {
        const SGoodsRecord stored = Stored(id);
        EXPECT_EQ(stored.CategoryId, test::kEditorFeatureCategory);
        // 颜色 was a sale property the new category lacks; 材质 纯棉 follows by name.
        EXPECT_EQ(batchedit::ReadPropertyPairs(stored.PropertiesBytes()),
                  (std::vector<std::pair<int32_t, int32_t>>{{121, 502}}));
        // Typed-in properties and aliases are emptied together with the sale data; only the pair
        // that could be matched by name is left.
        EXPECT_TRUE(stored.InputPropIds.isEmpty());
        EXPECT_TRUE(stored.Properties_alias.isEmpty());
        EXPECT_EQ(stored.UploadStatus, 200);
        // The SKU rows are deleted by the save itself, for both goods.
        EXPECT_EQ(store.GetSkuCountByGoodsId(id), 0);
    }
}

TEST_F(BatchCategoryTest, AStoreFailureKeepsTheCategoryAndTheSkuRowsOfEveryGoods) {
    const QString first = StoreInCategory(1, test::kEditorCategory);
    const QString second = StoreInCategory(2, test::kEditorCategory);
    AddSku(first);
    AddSku(second);
    // Refusing the second goods and not the first means that the save has work to undo when it
    // fails.
    RefuseGoodsUpdates(second);
    auto dialog = ChooseDresses({0, 1});
    EXPECT_FALSE(dialog->Save());
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    for (const QString& id : {first, second}) {
        // Category, SKU row and alias are checked on both goods. The first would show a save that
        // was not one transaction: its SKU row could be gone or its category moved although the
        // second goods failed.
        EXPECT_EQ(Stored(id).CategoryId, test::kEditorCategory);
        EXPECT_EQ(user->GetUserDB()->GetSkuCountByGoodsId(id), 1);
        EXPECT_FALSE(Stored(id).Properties_alias.isEmpty());
    }
}

// ---- pictures --------------------------------------------------------------------------------------

class BatchPictureTest : public BatchPageTest {
protected:
    // The two limits differ on purpose. PicSize, 2 KB, applies to slot 0 and SkuPicSize, 3 KB, to
    // slot 1, so a page that mixed them up would take or refuse the wrong file. They are set
    // before a test opens its dialog.
    void SetUp() override {
        BatchPageTest::SetUp();
        SUserInfo info = user->GetUserInfo();
        info.PicCount = 5;
        info.PicSize = 2;
        info.SkuPicSize = 3;
        user->SetUserInfo(info);
    }

    // A PNG picture of exactly `bytes` bytes (padding after its end is ignored by readers).
    static QString PictureFile(const QString& name, qint64 bytes) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // Pads the encoded picture to the size asked for. `bytes` must not be smaller than the
        // encoded data: a negative count adds nothing, and the file would come out larger than
        // requested.
        data.append(QByteArray(bytes - data.size(), '\0'));
        const QString folder = test::ProcessDataRoot() + QStringLiteral("/chosen");
        QDir().mkpath(folder);
        QFile file(folder + u'/' + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        // The file closes when it goes out of scope, which writes out the buffered data, so the
        // picture is complete on disk by the time the caller uses the path.
        return file.fileName();
    }

    // Both preparations must come before OnLocalFile: the slot, because the chosen file goes to
    // the current one, and the scripted answer, because the file dialog takes it when it opens.
    void ChooseLocal(CBatEditPicturePage& page, int slot, const QString& path) {
        page.SlotCombo()->setCurrentIndex(slot);
        ui.fileDialogAnswers.push_back({path});
        page.OnLocalFile();
    }
};

TEST_F(BatchPictureTest, AFileOfExactlyTheLimitIsTakenAndOneByteMoreIsRefusedWithItsSlotsMessage) {
    StoreTitled(1);
    auto dialog = Batch(EOperation::Pictures, {0});
    auto* page = PageOf<CBatEditPicturePage>(*dialog);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->SlotCombo()->count(), 5);
    EXPECT_EQ(page->SlotCombo()->itemText(0), QStringLiteral("第 1 张*"));
    EXPECT_EQ(dialog->GoodsList()->columnCount(), 2);
    EXPECT_FALSE(dialog->PreviewButton()->isVisible());
    struct SCase {
        int slot;
        qint64 bytes;
        const char* refusal;  // null: taken
    };
    // For each slot the refused size comes first. Once a file has been taken the slot is no longer
    // unchanged, so the check after a refusal would fail in the other order. Slot 0 refuses 2049
    // bytes and takes 2048; slot 1 refuses 3073 and takes 3072.
    const SCase cases[] = {
        {0, 2 * 1024 + 1, "宝贝的主图片大小不能超过 2 KB"},
        {0, 2 * 1024, nullptr},
        {1, 3 * 1024 + 1, "上传至图片空间的图片大小不能超过 3 KB"},
        {1, 3 * 1024, nullptr},
    };
    for (const SCase& c : cases) {
        ui.messageBoxes.clear();
        const QString path = PictureFile(QStringLiteral("p%1-%2.png").arg(c.slot).arg(c.bytes), c.bytes);
        ChooseLocal(*page, c.slot, path);
        if (c.refusal) {
            ASSERT_EQ(ui.messageBoxes.size(), 1) << c.bytes;
            EXPECT_EQ(ui.messageBoxes[0].text, QString::fromUtf8(c.refusal));
            EXPECT_EQ(ui.messageBoxes[0].icon, EMsgIcon::Information);
            // A refused file leaves the slot as it was, so Save would not write anything for it.
            EXPECT_EQ(page->Slots().State(c.slot), batchedit::kSlotUnchanged);
        } else {
            EXPECT_TRUE(ui.messageBoxes.isEmpty()) << c.bytes;
            EXPECT_EQ(page->Slots().State(c.slot), batchedit::kSlotLocalFile);
            EXPECT_TRUE(page->StatusLabel()->isHidden());
        }
    }
    EXPECT_TRUE(dialog->SaveButton()->isEnabled());
}

TEST_F(BatchPictureTest, SaveGivesEveryGoodsTheNewMainPictureAndMarksItForUpload) {
    const std::vector<QString> ids = StoreTitled(2);
    auto dialog = Batch(EOperation::Pictures, {0, 1});
    auto* page = PageOf<CBatEditPicturePage>(*dialog);
    ChooseLocal(*page, 0, PictureFile(QStringLiteral("主图.png"), 1500));
    page->SlotCombo()->setCurrentIndex(2);
    // The picture space hands back two things: the address through the reference, and the name
    // under which the picture lies in the member's picture folder. The chooser has to write the
    // file under that name before it returns, as a real download would.
    page->SetPictureSpaceChooser([](QWidget*, QString& address) {
        address = QStringLiteral("https://img.zanvel.test/space/9.png");
        const QString md5 = QStringLiteral("0123456789abcdef0123456789abcdef");
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::blue);
        image.save(GetGoodsPictureFile(test::TestNick(), md5), "PNG");
        return md5;
    });
    page->OnPictureSpace();
    ASSERT_TRUE(dialog->Save()) << (ui.messageBoxes.isEmpty() ? "" : ui.messageBoxes.back().text.toStdString());
    for (const QString& id : ids) {
        const std::vector<SPicUnit> pictures = Pictures(id);
        // A goods starts with one picture row, as the failure test below shows. Two rows after the
        // save mean that slot 0 was replaced and slot 2 added, with nothing written for slot 1,
        // which was not touched.
        ASSERT_EQ(pictures.size(), 2u) << id.toStdString();
        EXPECT_EQ(pictures[0].PicIndex, 0);
        EXPECT_EQ(pictures[0].ImgStatus, 2);
        EXPECT_TRUE(QFile::exists(GetGoodsPictureFile(test::TestNick(), pictures[0].Name)));
        EXPECT_EQ(pictures[1].PicIndex, 2);
        EXPECT_EQ(pictures[1].Url, QStringLiteral("https://img.zanvel.test/space/9.png"));
        EXPECT_EQ(Stored(id).UploadStatus, 200);
    }
}

// Pictures live in two places, rows in the store and files in the folder, and only the rows are
// covered by a store transaction. The listing taken here, before the dialog opens, lets the end of
// the test show that a failed save leaves no new file behind.
TEST_F(BatchPictureTest, AStoreFailureLeavesEveryPictureRowAndTheFolderAsTheyWere) {
    const std::vector<QString> ids = StoreTitled(2);
    const std::vector<SPicUnit> before = Pictures(ids[0]);
    const QStringList filesBefore = PictureFiles();
    RefuseGoodsUpdates(ids[1]);
    auto dialog = Batch(EOperation::Pictures, {0, 1});
    auto* page = PageOf<CBatEditPicturePage>(*dialog);
    ChooseLocal(*page, 0, PictureFile(QStringLiteral("主图.png"), 1500));
    EXPECT_FALSE(dialog->Save());
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    for (const QString& id : ids) {
        const std::vector<SPicUnit> pictures = Pictures(id);
        ASSERT_EQ(pictures.size(), 1u);
        EXPECT_NE(Stored(id).UploadStatus, 200);
    }
    // The count of one row would also hold if the main picture had been replaced, so the name is
    // compared as well.
    EXPECT_EQ(Pictures(ids[0])[0].Name, before[0].Name);
    EXPECT_EQ(PictureFiles(), filesBefore);
}

TEST_F(BatchPictureTest, AFileThatIsNoPictureIsSaidSoAndChangesNothing) {
    StoreTitled(1);
    auto dialog = Batch(EOperation::Pictures, {0});
    auto* page = PageOf<CBatEditPicturePage>(*dialog);
    const QString folder = test::ProcessDataRoot() + QStringLiteral("/chosen");
    QDir().mkpath(folder);
    // The extension says picture and the content does not: the page has to judge the file by its
    // bytes.
    QFile text(folder + QStringLiteral("/说明.jpg"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture at all");
    // Closed by hand because this QFile lives on to the end of the test; without it the text might
    // still sit in the buffer when the page reads the file.
    text.close();
    ChooseLocal(*page, 0, text.fileName());
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, QStringLiteral("“%1”不是JPG、PNG或GIF图片，没有选用").arg(text.fileName()));
    EXPECT_EQ(page->Slots().State(0), batchedit::kSlotUnchanged);
    EXPECT_FALSE(dialog->SaveButton()->isEnabled());

    // An empty name with an address filled in means that something was chosen but no picture came
    // of it. The page then reports the address instead of treating the answer as a cancel.
    page->SetPictureSpaceChooser([](QWidget*, QString& address) {
        address = QStringLiteral("https://img.zanvel.test/space/page.html");
        return QString();  // the download was no picture
    });
    page->OnPictureSpace();
    ASSERT_EQ(ui.messageBoxes.size(), 2);
    EXPECT_TRUE(ui.messageBoxes[1].text.contains(QStringLiteral("page.html")));
    EXPECT_EQ(page->Slots().State(0), batchedit::kSlotUnchanged);

    // A picture the disk cannot keep (a file stands where its folder goes) is said so, with the folder,
    // never passed over as a picture that did not come.
    const QString blocked = folder + QStringLiteral("/不是文件夹");
    test::WriteBytes(blocked, "a file where the folder goes");
    // Here the real StorePagePicture runs with a path that is a file and not a folder, so the
    // failure comes from the disk and not from a scripted answer.
    page->SetPictureSpaceChooser([blocked](QWidget*, QString& address) {
        address = QStringLiteral("https://img.zanvel.test/space/9.png");
        return StorePagePicture(address, blocked);
    });
    page->OnPictureSpace();
    ASSERT_EQ(ui.messageBoxes.size(), 3);
    EXPECT_TRUE(ui.messageBoxes[2].text.contains(blocked)) << ui.messageBoxes[2].text.toStdString();
    EXPECT_EQ(page->Slots().State(0), batchedit::kSlotUnchanged);
}

// Deleting counts as a change even for a slot in which nothing was chosen before, because the
// goods may have a stored picture there. The status text belongs to the slot: moving from slot 3
// to slot 1 shows "not changed" again.
TEST_F(BatchPictureTest, DeletingASlotWithoutAChoiceStillTellsTheDialog) {
    StoreTitled(1);
    auto dialog = Batch(EOperation::Pictures, {0});
    auto* page = PageOf<CBatEditPicturePage>(*dialog);
    page->SlotCombo()->setCurrentIndex(3);
    page->OnDelete();
    EXPECT_EQ(page->StatusLabel()->text(), QStringLiteral("图片已删除，但未保存！"));
    EXPECT_TRUE(dialog->SaveButton()->isEnabled());
    page->SlotCombo()->setCurrentIndex(1);
    EXPECT_EQ(page->StatusLabel()->text(), QStringLiteral("图片未修改"));
}

// ---- release ---------------------------------------------------------------------------------------

class BatchReleaseTest : public BatchPageTest {
protected:
    // Qt emits activated only for a choice made by the user, so setCurrentIndex alone would not
    // reach a page that listens to it. The explicit emit also covers the case in which the index
    // stays the same.
    static void ChooseMode(CBatEditTimingReleasePage& page, int mode) {
        page.ModeCombo()->setCurrentIndex(mode);
        emit page.ModeCombo()->activated(mode);
    }
};

TEST_F(BatchReleaseTest, TheControlsFollowTheModeTheRadiosAndTheCheckBoxes) {
    StoreTitled(1);
    auto dialog = Batch(EOperation::Release, {0});
    auto* page = PageOf<CBatEditTimingReleasePage>(*dialog);
    struct SState {
        const char* name;
        int mode;
        bool formula;
        bool withTime;
        bool stagger;
        // radios, date, with-time box, time, stagger box, count and unit, sign and days
        bool radios, date, withTimeBox, time, staggerBox, count, sign;
    };
    // The rows show a chain within mode 1: the time needs the with-time box, the stagger box needs
    // the time, and count and unit need the stagger box. The formula replaces that whole chain
    // with sign and days. In "now" and "warehouse" both boxes are ticked and still enable nothing,
    // so a leftover tick has no effect outside mode 1.
    const SState states[] = {
        {"now", 0, false, true, true, false, false, false, false, false, false, false},
        {"warehouse", 2, false, true, true, false, false, false, false, false, false, false},
        {"timed, new date only", 1, false, false, false, true, true, true, false, false, false, false},
        {"timed with a time", 1, false, true, false, true, true, true, true, true, false, false},
        {"timed, staggered", 1, false, true, true, true, true, true, true, true, true, false},
        {"timed by formula", 1, true, true, true, true, false, false, false, false, false, true},
    };
    for (const SState& s : states) {
        page->FormulaRadio()->setChecked(s.formula);
        page->NewDateRadio()->setChecked(!s.formula);
        page->WithTimeCheck()->setChecked(s.withTime);
        page->StaggerCheck()->setChecked(s.stagger);
        // The mode is chosen last, so the page works out the enabled controls after the radios and
        // boxes have their values. Those can be set while disabled, because setChecked ignores the
        // enabled state.
        ChooseMode(*page, s.mode);
        EXPECT_EQ(page->NewDateRadio()->isEnabled(), s.radios) << s.name;
        EXPECT_EQ(page->FormulaRadio()->isEnabled(), s.radios) << s.name;
        EXPECT_EQ(page->DatePicker()->isEnabled(), s.date) << s.name;
        EXPECT_EQ(page->WithTimeCheck()->isEnabled(), s.withTimeBox) << s.name;
        EXPECT_EQ(page->TimePicker()->isEnabled(), s.time) << s.name;
        EXPECT_EQ(page->StaggerCheck()->isEnabled(), s.staggerBox) << s.name;
        EXPECT_EQ(page->CountEdit()->isEnabled(), s.count) << s.name;
        EXPECT_EQ(page->UnitCombo()->isEnabled(), s.count) << s.name;
        EXPECT_EQ(page->SignCombo()->isEnabled(), s.sign) << s.name;
        EXPECT_EQ(page->DaysEdit()->isEnabled(), s.sign) << s.name;
    }
    EXPECT_TRUE(dialog->SaveButton()->isEnabled()) << "choosing a mode tells the dialog";
    // Redo takes the page back to its opening state: no mode chosen, and the new-date radio
    // checked although it is disabled until a mode allows it.
    dialog->Redo();
    EXPECT_EQ(page->ModeCombo()->currentIndex(), -1);
    EXPECT_FALSE(page->NewDateRadio()->isEnabled());
    EXPECT_TRUE(page->NewDateRadio()->isChecked());
}

TEST_F(BatchReleaseTest, AFormulaWithoutASignIsRefusedAndNothingIsStored) {
    const std::vector<QString> ids = StoreTitled(2);
    auto dialog = Batch(EOperation::Release, {0, 1});
    auto* page = PageOf<CBatEditTimingReleasePage>(*dialog);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->NewDateRadio()->isEnabled()) << "only the mode is usable at first";
    ChooseMode(*page, 1);
    page->FormulaRadio()->setChecked(true);
    EXPECT_TRUE(page->SignCombo()->isEnabled());
    EXPECT_FALSE(page->DatePicker()->isEnabled());
    // Three days is a valid count, so the missing sign is the one thing left for Save to object
    // to.
    page->DaysEdit()->setText(QStringLiteral("3"));
    EXPECT_FALSE(dialog->Save());
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, QStringLiteral("请为公式选择“+”（推后）或“-”（提前）"));
    // A timed save would have set ApproveStatus to -1010, as the next test shows; 0 means that
    // neither goods was written.
    for (const QString& id : ids)
        EXPECT_EQ(Stored(id).ApproveStatus, 0);
}

// The interval is multiplied by the goods' place in the list: 10:00 plus 0, 1 and 2 times two
// hours gives 10:00, 12:00 and 14:00. The first goods gets exactly the time entered.
TEST_F(BatchReleaseTest, ANewDateEveryTwoHoursIsStoredGoodsAfterGoods) {
    const std::vector<QString> ids = StoreTitled(3);
    auto dialog = Batch(EOperation::Release, {0, 1, 2});
    auto* page = PageOf<CBatEditTimingReleasePage>(*dialog);
    ChooseMode(*page, 1);
    page->DatePicker()->setDate(QDate(2024, 5, 1));
    page->WithTimeCheck()->setChecked(true);
    page->TimePicker()->setTime(QTime(10, 0));
    page->StaggerCheck()->setChecked(true);
    EXPECT_TRUE(page->CountEdit()->isEnabled());
    page->CountEdit()->setText(QStringLiteral("2"));
    // The unit combo carries its length in seconds as item data, so 3600 picks hours and a count
    // of 2 makes 7200 seconds.
    page->UnitCombo()->setCurrentIndex(page->UnitCombo()->findData(3600));
    dialog->Preview();
    EXPECT_EQ(Cell(*dialog, 1, 3), QStringLiteral("定时(2024-05-01 12:00:00)"));
    ASSERT_TRUE(dialog->Save());
    const char* expected[] = {"2024-05-01 10:00:00", "2024-05-01 12:00:00", "2024-05-01 14:00:00"};
    for (size_t i = 0; i < ids.size(); ++i) {
        const SGoodsRecord stored = Stored(ids[i]);
        EXPECT_EQ(stored.StartDate, QString::fromLatin1(expected[i]));
        EXPECT_EQ(stored.ApproveStatus, -1010);
    }
}

TEST_F(BatchReleaseTest, NowClearsTheStartAndTooManyDaysAreRefused) {
    const std::vector<QString> ids = StoreTitled(1);
    auto dialog = Batch(EOperation::Release, {0});
    auto* page = PageOf<CBatEditTimingReleasePage>(*dialog);
    ChooseMode(*page, 1);
    page->FormulaRadio()->setChecked(true);
    page->SignCombo()->setCurrentIndex(0);
    // 366 is the first value above the allowed range.
    page->DaysEdit()->setText(QStringLiteral("366"));
    EXPECT_FALSE(dialog->Save());
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, QStringLiteral("请确保操作天数在0到365之间"));
    page->DaysEdit()->setText(QStringLiteral("3"));
    // The formula radio, the sign and the days all stay set when the mode changes to 0. The save
    // succeeds and stores no date derived from them, so the mode decides which inputs count.
    ChooseMode(*page, 0);
    ASSERT_TRUE(dialog->Save());
    // A cleared start is stored as this fixed date and not as an empty text, so code that looks
    // for goods without a start has to compare with it.
    EXPECT_EQ(Stored(ids[0]).StartDate, QStringLiteral("1980-01-01 00:00:00"));
    EXPECT_EQ(Stored(ids[0]).ApproveStatus, 0);
}

// ---- location, shop categories, postage template -------------------------------------------------

TEST_F(BatchPageTest, LocationTakesTheChosenProvinceAndCity) {
    const std::vector<QString> ids = StoreTitled(2);
    auto dialog = Batch(EOperation::Location, {0, 1});
    auto* page = PageOf<CBatEditLocationPage>(*dialog);
    ASSERT_NE(page, nullptr);
    QString seenProvince;
    // Province and city are passed in both directions: the chooser receives what the page holds
    // and overwrites it. The first call records whatever the page started with, the second must
    // see the 广东 set by the first.
    page->SetLocationChooser([&](QString& province, QString& city, QWidget*) {
        seenProvince = province;
        province = QStringLiteral("广东");
        city = QStringLiteral("深圳");
        return true;
    });
    page->OnChooseLocation();
    // The page shows one joined text, but the goods keep province and city in separate fields, as
    // the checks after Save show.
    EXPECT_EQ(page->LocationEdit()->text(), QStringLiteral("广东/深圳"));
    page->OnChooseLocation();
    EXPECT_EQ(seenProvince, QStringLiteral("广东")) << "the chooser starts at the location shown";
    ASSERT_TRUE(dialog->Save());
    for (const QString& id : ids) {
        EXPECT_EQ(Stored(id).Prov, QStringLiteral("广东"));
        EXPECT_EQ(Stored(id).City, QStringLiteral("深圳"));
    }
}

// Opening a chooser enables the Save button even when the chooser is cancelled, so the button is
// no proof of a choice. Save itself returns false when nothing was chosen, and it does so without
// a message.
TEST_F(BatchPageTest, CancelledChoosersLeaveTheGoodsLocationAndShopCategories) {
    const std::vector<QString> ids = StoreTitled(1);
    const SGoodsRecord before = Stored(ids[0]);
    {
        auto dialog = Batch(EOperation::Location, {0});
        auto* page = PageOf<CBatEditLocationPage>(*dialog);
        page->SetLocationChooser([](QString&, QString&, QWidget*) { return false; });
        page->OnChooseLocation();
        EXPECT_TRUE(dialog->SaveButton()->isEnabled());
        EXPECT_FALSE(dialog->Save());
    }
    {
        auto dialog = Batch(EOperation::ShopCategories, {0});
        auto* page = PageOf<CBatEditInStoreCategoryPage>(*dialog);
        page->SetShopCategoryChooser([](QString&, QString&, QWidget*) { return false; });
        page->OnChooseShopCategory();
        EXPECT_TRUE(dialog->SaveButton()->isEnabled());
        EXPECT_FALSE(dialog->Save());
    }
    const SGoodsRecord stored = Stored(ids[0]);
    EXPECT_EQ(stored.Prov, before.Prov);
    EXPECT_EQ(stored.City, before.City);
    EXPECT_EQ(stored.ShopCategoryIds, before.ShopCategoryIds);
    EXPECT_TRUE(ui.messageBoxes.isEmpty());
}

TEST_F(BatchPageTest, AShopCategoryCombinationChosenTwiceIsListedOnce) {
    const std::vector<QString> ids = StoreTitled(1);
    auto dialog = Batch(EOperation::ShopCategories, {0});
    auto* page = PageOf<CBatEditInStoreCategoryPage>(*dialog);
    ASSERT_NE(page, nullptr);
    // One answer is used up per call and four calls follow, so a further call would need a further
    // answer: front() on an empty deque is undefined. The last two answers differ by a trailing
    // space alone.
    std::deque<std::pair<QString, QString>> answers{{QStringLiteral(",12,"), QStringLiteral("夏季新品")},
                                                    {QStringLiteral(",12,345,"), QStringLiteral("夏季新品,热卖推荐")},
                                                    {QStringLiteral(",12,"), QStringLiteral("夏季新品")},
                                                    {QStringLiteral(",12, "), QStringLiteral("夏季新品")}};
    page->SetShopCategoryChooser([&](QString& chosenIds, QString& names, QWidget*) {
        chosenIds = answers.front().first;
        names = answers.front().second;
        answers.pop_front();
        return true;
    });
    for (int i = 0; i < 3; ++i)
        page->OnChooseShopCategory();
    // Three choices leave two entries: the third repeats the first and selects the existing entry
    // instead of adding one, which is why the selected ids are ",12," again.
    EXPECT_EQ(page->Combo()->count(), 2);
    EXPECT_EQ(page->GetSelectedIds(), QStringLiteral(",12,"));
    page->OnChooseShopCategory();  // the texts differ: compared exactly
    EXPECT_EQ(page->Combo()->count(), 3);
    // Row 1 is the second combination. Preview shows its names while Save stores its ids.
    page->Combo()->setCurrentIndex(1);
    dialog->Preview();
    EXPECT_EQ(Cell(*dialog, 0, 3), QStringLiteral("夏季新品,热卖推荐"));
    ASSERT_TRUE(dialog->Save());
    EXPECT_EQ(Stored(ids[0]).ShopCategoryIds, QStringLiteral(",12,345,"));
}

TEST_F(BatchPageTest, PostageTemplateKeepsFixedPriceGoodsAndWantsATemplate) {
    const QString fixed = StoreGoods(1);
    // AuctionType "a" is what takes this goods out of the operation; it still has its template id
    // 0 at the end.
    const QString auction = StoreGoods(2, [](SGoodsRecord& goods) { goods.AuctionType = QStringLiteral("a"); });
    auto dialog = Batch(EOperation::PostageTemplate, {0, 1});
    auto* page = PageOf<CBatEditPostPages>(*dialog);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(dialog->WorkingGoods().size(), 1u);
    EXPECT_TRUE(
        test::FindControl<QLabel>(page, CBatEditPostPages::kNoteId)->text().contains(QStringLiteral("故有 1 个")));
    EXPECT_EQ(page->Combo()->count(), 2);
    // No template is selected at the start, and Save asks for one instead of taking the first of
    // the two listed.
    EXPECT_FALSE(dialog->Save());
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, QStringLiteral("请选择有效的邮费模版"));
    // The template is found by its id, held as item data, and the same 8 is what Save stores in
    // the goods.
    page->Combo()->setCurrentIndex(page->Combo()->findData(8));
    dialog->Preview();
    EXPECT_EQ(Cell(*dialog, 0, 3), QStringLiteral("偏远地区另计"));
    ASSERT_TRUE(dialog->Save());
    EXPECT_EQ(Stored(fixed).PostPageId, 8);
    EXPECT_EQ(Stored(auction).PostPageId, 0);
}

// ---- rebate ratio and recharge type ----------------------------------------------------------------

TEST_F(BatchPageTest, RebateRatioTakesOneToAThousandAndPutsTheLastGoodRatioBack) {
    const QString id = StoreInCategory(1, test::kEditorFeatureCategory);
    auto dialog = Batch(EOperation::ActionPoint, {0});
    auto* page = PageOf<CBatEditActionPointPage>(*dialog);
    ASSERT_NE(page, nullptr);
    struct SCase {
        const char* text;
        bool saved;
    };
    // The values lie at the edges of 1 to 1000: 0 and 1001 just outside, 1000 just inside. All
    // three go through one dialog, so the last save also shows that two refusals leave it working.
    for (const SCase& c : {SCase{"0", false}, SCase{"1001", false}, SCase{"1000", true}}) {
        ui.messageBoxes.clear();
        page->RatioEdit()->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(dialog->Save(), c.saved) << c.text;
        if (!c.saved) {
            ASSERT_EQ(ui.messageBoxes.size(), 1);
            EXPECT_EQ(ui.messageBoxes[0].text, QStringLiteral("请填写合适的返点比例（1-1000之间的数）"));
            // After a refusal the page puts "1" back in place of the refused text, so the bad
            // value cannot be saved by pressing Save again.
            EXPECT_EQ(page->RatioText(), QStringLiteral("1"));
        }
    }
    EXPECT_EQ(Stored(id).Action_Point, 1000);
}

TEST_F(BatchPageTest, RechargeTypeDropsGoodsWhoseCategoryOffersNoneAndNeedsAChoice) {
    // Both goods start from AutoFill 0, so the 2 found later can only come from this save, and the
    // 0 of the second goods shows that it was left alone.
    const QString offered = StoreInCategory(1, test::kEditorFeatureCategory, [](SGoodsRecord& g) { g.AutoFill = 0; });
    const QString plain = StoreInCategory(2, test::kEditorCategory, [](SGoodsRecord& g) { g.AutoFill = 0; });
    auto dialog = Batch(EOperation::AutoFill, {0, 1});
    auto* page = PageOf<CBatEditAutoFillPage>(*dialog);
    ASSERT_NE(page, nullptr);
    // The category alone decides here: the first goods' category offers recharge types, the
    // other's does not. The note counts the one that was dropped.
    ASSERT_EQ(dialog->WorkingGoods().size(), 1u);
    EXPECT_EQ(page->NoteLabel()->text(),
              QStringLiteral("注意：代充类型只适用于部分卡密商品，故有1个宝贝不能编辑而被过滤"));
    EXPECT_FALSE(dialog->Save()) << "no choice stores nothing";
    EXPECT_EQ(Stored(offered).AutoFill, 0);
    page->Combo()->setCurrentIndex(2);
    ASSERT_TRUE(dialog->Save());
    EXPECT_EQ(Stored(offered).AutoFill, 2);
    EXPECT_EQ(Stored(plain).AutoFill, 0);
}

// Even with an empty goods list the page exists, but its combo is disabled, so no type can be
// picked for nothing.
TEST_F(BatchPageTest, RechargeTypeOnGoodsThatAreAllDroppedDisablesTheChoice) {
    StoreInCategory(1, test::kEditorCategory);
    auto dialog = Batch(EOperation::AutoFill, {0});
    auto* page = PageOf<CBatEditAutoFillPage>(*dialog);
    EXPECT_TRUE(dialog->WorkingGoods().empty());
    EXPECT_FALSE(page->Combo()->isEnabled());
}

// ---- properties ------------------------------------------------------------------------------------

TEST_F(BatchPageTest, PropertiesWithNothingEditedKeepEveryGoodsOwnValues) {
    const QString id = StoreInCategory(1, test::kEditorCategory);
    const SGoodsRecord before = Stored(id);
    auto dialog = Batch(EOperation::Properties, {0});
    auto* page = PageOf<CBatEditPropertyPage>(*dialog);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(test::FindControl<QLineEdit>(page, CBatEditPropertyPage::kCategoryEditId)->text(),
              user->GetCategories()->GetCategoryPath(test::kEditorCategory));
    ASSERT_TRUE(dialog->Save());
    const SGoodsRecord stored = Stored(id);
    EXPECT_EQ(stored.PropertiesBytes(), before.PropertiesBytes());
    EXPECT_EQ(stored.Description, before.Description);
}

}  // namespace

namespace {

// Builds a small property tree in the goods' category: brand 30, model 31 below it, and an
// independent material 40. The model belongs to brand value 301 alone, so a goods that changes to
// brand 302 has no place for it.
class BatchPropertyTest : public BatchPageTest {
protected:
    void SetUp() override {
        BatchPageTest::SetUp();
        CUserDB& store = *user->GetUserDB();
        struct SProperty {
            int32_t id;
            const char* name;
            int32_t parent;
            int32_t parentValue;
        };
        // The last two numbers are the parent property and the parent value under which a property
        // appears; 0, 0 marks a top-level one.
        for (const SProperty& p :
             {SProperty{30, "品牌", 0, 0}, SProperty{31, "型号", 30, 301}, SProperty{40, "材质", 0, 0}}) {
            CategoryPropertyRecord property;
            property.CategoryId = test::kEditorCategory;
            property.PropertyId = p.id;
            property.AliasName = QString::fromUtf8(p.name);
            property.ParentId = p.parent;
            property.ParentValueId = p.parentValue;
            property.SortOrder = p.id;
            store.UpdateOrInsertCategoryProperty(property);
        }
        for (auto [property, value, name] : {std::tuple{30, 301, "甲牌"}, std::tuple{30, 302, "乙牌"},
                                             std::tuple{31, 311, "甲一号"}, std::tuple{40, 401, "纯棉"}}) {
            CategoryPropertyValueRecord record;
            record.CategoryId = test::kEditorCategory;
            record.PropertyId = property;
            record.ValueId = value;
            record.ValueName = QString::fromUtf8(name);
            store.UpdateOrInsertCategoryPropertyValue(record);
        }
        // Properties and values were written directly to the store, so they are loaded again
        // before a test opens its dialog.
        user->ReloadCategories();
    }
};

TEST_F(BatchPropertyTest, AChosenBrandReplacesTheGoodsBrandAndItsModelAndKeepsTheRest) {
    const QString id = StoreInCategory(1, test::kEditorCategory, [](SGoodsRecord& goods) {
        goods.SetPropertiesBytes(batchedit::WritePropertyPairs({{30, 301}, {31, 311}, {40, 401}}));
    });
    auto dialog = Batch(EOperation::Properties, {0});
    auto* page = PageOf<CBatEditPropertyPage>(*dialog);
    ASSERT_NE(page, nullptr);
    CPropertyModel* model = page->PropertyWindow()->Model();
    ASSERT_NE(model, nullptr);
    SPropertyItem* brand = model->FindItem(30);
    ASSERT_NE(brand, nullptr);
    // Choosing in the model stands in for the seller's choice in the property window. 302 replaces
    // 301, the value that the model 31:311 depends on.
    model->SelectValue(*brand, 302);
    ASSERT_TRUE(dialog->Save()) << (ui.messageBoxes.isEmpty() ? "" : ui.messageBoxes.back().text.toStdString());
    // Of the three stored pairs only 40:401 is kept. 30:301 is replaced, 31:311 goes with its
    // brand, and the new 30:302 is written after the kept pairs. The comparison includes the
    // order.
    EXPECT_EQ(batchedit::ReadPropertyPairs(Stored(id).PropertiesBytes()),
              (std::vector<std::pair<int32_t, int32_t>>{{40, 401}, {30, 302}}));
}

}  // namespace

namespace {

TEST_F(BatchPropertyTest, AWrongIsbnTypedIntoTheWindowIsRefusedAndNothingIsStored) {
    CategoryPropertyRecord isbn;
    isbn.CategoryId = test::kEditorCategory;
    isbn.PropertyId = 60;
    // The name is taken from the program's own texts and not typed here, so the property carries
    // exactly the name that the program uses for an ISBN.
    isbn.AliasName = CMainLanguage::BuiltIn().Strings.ISBNname;
    isbn.IsEnumProp = 0;
    isbn.SortOrder = 60;
    user->GetUserDB()->UpdateOrInsertCategoryProperty(isbn);
    user->ReloadCategories();
    const QString id = StoreInCategory(1, test::kEditorCategory);
    const SGoodsRecord before = Stored(id);
    auto dialog = Batch(EOperation::Properties, {0});
    auto* page = PageOf<CBatEditPropertyPage>(*dialog);
    CPropertyModel* model = page->PropertyWindow()->Model();
    SPropertyItem* item = model->FindItem(60);
    ASSERT_NE(item, nullptr);
    struct SCase {
        const char* isbn;
        bool saved;
    };
    // Both numbers have 13 digits and differ in their check digit, found with weights 1 and 3 in
    // turn. The first twelve digits of 9787111111111 sum to 75, which calls for 5 and not 1. Those
    // of 9787111213826 sum to 94, which calls for the 6 it has.
    for (const SCase& c : {SCase{"9787111111111", false}, SCase{"9787111213826", true}}) {
        ui.messageBoxes.clear();
        model->SetText(*item, QString::fromLatin1(c.isbn));
        EXPECT_EQ(dialog->Save(), c.saved) << c.isbn;
        if (!c.saved) {
            ASSERT_EQ(ui.messageBoxes.size(), 1) << c.isbn;
            EXPECT_EQ(ui.messageBoxes[0].text, QStringLiteral("输入了错误的ISBN编号!"));
            // The typed text sits in the dialog's model only; the stored goods still has its
            // earlier input text after the refusal.
            EXPECT_EQ(Stored(id).InputPropStr, before.InputPropStr);
        }
    }
}

}  // namespace
