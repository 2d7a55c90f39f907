// The import of an old goods file into the member's store on a disk that fills up while the goods are
// copied: the seller reads that the import failed because the disk is full, not only that it failed, and the
// store holds every goods it held before once the disk has room again.

#include "FullDiskVfs.h"

#include "tests/maintenance/OldGoodsFixture.h"

#include "common/MainLanguage.h"
#include "common/StoreFault.h"
#include "dbcommon/PageCodec.h"

namespace {

// Below the page codec's layer, before any connection of the process.
const bool g_importFullDiskLayer = (fulldisk::InstallLayer(), true);

class OldGoodsImportOnAFullDiskTest : public test::OldGoodsTest {};

TEST_F(OldGoodsImportOnAFullDiskTest, ACopyThatFindsNoRoomSaysTheDiskIsFullAndKeepsTheStoreAsItWas) {
    ASSERT_TRUE(g_importFullDiskLayer && fulldisk::LayerInstalled());
    const QString path = OldPath(QStringLiteral("old.db"));
    test::WriteOldDb(
        path, test::OldV4Schema(QStringLiteral("4.8"), test::TestNick()) + test::OldV4Goods(12, QStringLiteral("x")));
    SGoodsRecord mine = test::FullGoodsRecord(1);
    Store().InsertGoods(GetDatabaseCfg()->GoodsGroupSqls.StockGroupId, mine);
    SUserDataImportInfo progress;
    {
        fulldisk::CFullDisk full;
        EXPECT_FALSE(Migrate(path, kImportIntoGroup, progress));
    }
    EXPECT_EQ(progress.ResultText(),
              GetMainLanguage()->Strings.ImportDataExcept + u'\n' + StoreFaultText(EStoreFault::DiskFull));
    EXPECT_EQ(test::CountOf(Store().GetThreadConnection(), QStringLiteral("SELECT COUNT(*) FROM Goods")), 1);
    // With room again the same file imports whole.
    SUserDataImportInfo again;
    EXPECT_TRUE(Migrate(path, kImportIntoGroup, again)) << again.ResultText().toStdString();
    EXPECT_EQ(test::CountOf(Store().GetThreadConnection(), QStringLiteral("SELECT COUNT(*) FROM Goods")), 13);
}

}  // namespace
