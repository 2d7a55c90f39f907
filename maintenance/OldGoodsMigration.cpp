// The old goods migration: checks and opening of the old file, the copy of groups and goods in one
// transaction, the picture copy before the commit, and the layout migration's worker body.

#include "maintenance/OldGoodsMigration.h"

#include "app/core/UserCenter.h"
#include "app/core/UserConfig.h"
#include "common/AppPathes.h"
#include "common/CatalogueError.h"
#include "common/ExactlyTime.h"
#include "common/ExceptionReport.h"
#include "common/MainLanguage.h"
#include "common/MainThreadCall.h"
#include "common/StoreFault.h"
#include "common/SystemErrorText.h"
#include "common/XException.h"
#include "database/DatabaseCfg.h"
#include "database/StoreTransaction.h"
#include "database/UserDBRowMapping.h"
#include "dbcommon/DbFailureLog.h"
#include "maintenance/OldGoodsLayout.h"
#include "maintenance/OldGoodsRows.h"
#include "maintenance/PropertyIdMapTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <exception>
#include <set>

using sqlite3xx::SQLite3Database;
using sqlite3xx::SQLite3Statement;

namespace {

// The picture files a run added to the Images folder; removed again when the run does not commit.
class CAddedPictures {
public:
    ~CAddedPictures() {
        if (!m_kept) {
            for (const QString& path : m_paths)
                QFile::remove(path);
        }
    }
    void Add(const QString& path) { m_paths << path; }
    void Keep() { m_kept = true; }

private:
    QStringList m_paths;
    bool m_kept = false;
};

// Copies the collected pictures into the member's Images folder before the rows that name them commit.
// A file already there is the same picture (names are content hashes) and stays. Returns false when the
// seller cancelled; a copy that fails raises.
bool CopyCollectedPictures(const QString& memberName, const std::vector<SOldPicture>& pictures,
                           SUserDataImportInfo& progress, CAddedPictures& added) {
    progress.SetStatusText(GetMainLanguage()->Strings.CopyingPicture);
    progress.TotalSteps = int32_t(pictures.size());
    progress.DoneSteps = 0;
    if (pictures.empty())
        return true;
    const QString folder = CAppPathes::instance().GetUserImagesFolder(memberName);
    CAppPathes::MakeSureDir(folder);
    std::set<QString> done;
    for (const SOldPicture& picture : pictures) {
        if (progress.Cancel)
            return false;
        ++progress.DoneSteps;
        const QString target = folder + picture.TargetName + QStringLiteral(".zvi");
        if (!done.insert(target).second || QFileInfo::exists(target))
            continue;
        if (!QFile::copy(picture.Source, target)) {
            RaiseCatalogueError(QStringLiteral("OldGoodsMigration"), __LINE__, QStringLiteral("DISKERR_COPY_FILE"),
                                SystemErrorText(EIO), &CErrorMsgs::Disk, &CErrorMsgs::SDisk::CopyFileW,
                                {picture.Source, target, EIO});
        }
        added.Add(target);
    }
    return true;
}

// The member whose picture folder holds the pictures the store's rows name: the store's own, or for a
// working copy of the store (an import's), which has no member, the member the copy is for.
QString PictureOwner(const CUserDB& store, const QString& memberName) {
    return store.GetMemberName().isEmpty() ? memberName : store.GetMemberName();
}

// The logged-in member's reference data must be downloaded again: the imported goods may name
// categories the store has not seen. The member's settings are changed on the UI thread.
void ForgetReferenceDataTime(const QString& memberName) {
    auto forget = [memberName] {
        IUserCenter* center = GetUserCenter();
        ILoginedUser* user = center ? center->GetLoginedUser() : nullptr;
        if (user && user->GetNick() == memberName)
            user->GetUserConfig().Updater.LastUpdate.clear();
    };
    CMainThreadCallWnd& window = CMainThreadCallWnd::instance();
    if (!window.Exists() || window.IsUIThread())
        forget();
    else
        window.Call(forget, kInfiniteWait);
}

// Steps 2 to 5 of the opening: the version and the number of goods. False with the result text set.
bool CheckOldFile(const SQLite3Database& oldDb, double& version, int32_t& goodsCount, SUserDataImportInfo& progress) {
    const ref_ptr<CMainLanguage> language = GetMainLanguage();
    version = ReadOldGoodsDbVersion(oldDb);
    if (!IsKnownOldGoodsDbVersion(version)) {
        progress.SetResultText(language->Strings.UnlawfulDb);
        return false;
    }
    goodsCount = oldDb.Query(QStringLiteral("select count(*) as icount from goods")).FieldAt(0).AsInt();
    if (goodsCount <= 0) {
        progress.SetResultText(language->Strings.NoRecordInDB);
        return false;
    }
    return true;
}

QString ReadOldMemberName(const SQLite3Database& oldDb) {
    if (oldDb.Query(QStringLiteral("SELECT * FROM sqlite_master WHERE name = 'UserInfo' AND type = 'table';")).IsEof())
        return QString();
    SQLite3Statement rows = oldDb.Query(QStringLiteral("select * from userinfo"));
    if (rows.IsEof())
        return QString();
    const int32_t column = rowmap::FindColumn(rows, QStringLiteral("UserName"), rowmap::EColumnMatch::AnyCase);
    return column < 0 ? QString() : rows.FieldAt(column).AsString();
}

// Copies the old non-root groups; the ids of those that mirror the marketplace (flag 0x200) come back
// instead, as their goods go to the OnlineSelling group.
std::set<QString> CopyOldGroups(CUserDB& store, const SQLite3Database& oldDb) {
    constexpr int32_t kMirrorsMarketplace = 0x200;
    std::set<QString> onlineGroups;
    SQLite3Statement rows = oldDb.Query(QStringLiteral("select * from goodsgroup where ParentId != '';"));
    const rowmap::CRowReader<SGoodsGroupRow> reader(GoodsGroupFields(), rows, rowmap::kByAnyCaseOrZero);
    while (!rows.IsEof()) {
        SGoodsGroupRow group;
        reader.Read(rows, group);
        if (group.Flags & kMirrorsMarketplace)
            onlineGroups.insert(group.Id);
        else
            store.InserGroup(group);
        rows.NextRow();
    }
    return onlineGroups;
}

// Steps 2 to 4 of the copy on an open, checked old file. Raises on any failure; the caller rolls back.
bool CopyOldGoods(CUserDB& store, const SQLite3Database& oldDb, const SOldCopyContext& context, int32_t goodsCount,
                  SUserDataImportInfo& progress, const MigrationPercentSink& percent, CAddedPictures& added) {
    const ref_ptr<CMainLanguage> language = GetMainLanguage();
    progress.TotalSteps = goodsCount / 10 + 1;
    progress.SetStatusText(language->Strings.ImportingData);

    SQLite3Statement oldGoods = oldDb.Query(QStringLiteral("SELECT * FROM Goods"));
    SOldCopyContext run = context;
    run.OldMemberName = ReadOldMemberName(oldDb);

    // Mode 1 takes the old file as the member's own when it is the logged-in member's.
    const bool restoresOwnFile = context.Mode == kRestore && CUserDB::IsCurrentMember(run.OldMemberName);
    run.SameMember = context.Mode == kLayoutMigration || restoresOwnFile;
    if (context.Mode == kRestore) {
        store.ClearGoods();
        // Videos go with their goods: left behind they would name goods that no longer exist.
        store.GetThreadConnection().Exec(QStringLiteral("DELETE FROM VideoUnit"));
        if (restoresOwnFile)
            store.GetThreadConnection().Exec(QStringLiteral("DELETE FROM GoodsGroup where ParentId != ''"));
    }
    progress.SetStatusText(language->Strings.ImportingData);
    if (run.SameMember)
        run.OnlineGroups = CopyOldGroups(store, oldDb);
    CExactlyTime::instance()->GetTimeText(run.ServerTime);

    COldGoodsCopier copier(store, oldDb, run);
    std::vector<SOldPicture> pictures;
    int32_t copied = 0;
    while (!oldGoods.IsEof() && !progress.Cancel) {
        for (SOldPicture& picture : copier.CopyOne(oldGoods, progress))
            pictures.push_back(std::move(picture));
        oldGoods.NextRow();
        if (++copied % 10 == 0) {
            ++progress.DoneSteps;
            if (percent)
                percent(progress.DoneSteps * 100 / progress.TotalSteps);
        }
    }
    if (progress.Cancel)
        return false;
    progress.SetStatusText(language->Strings.ImportDBFinish);
    progress.DoneSteps = progress.TotalSteps.load();
    return CopyCollectedPictures(PictureOwner(store, context.MemberName), pictures, progress, added);
}

// The error code of a failed copy goes to the database failure log (never its description, which may
// carry bound values of the goods); the seller sees ImportDataExcept.
void LogCopyFailure(const std::exception_ptr& failure) {
    QString reason = QStringLiteral("unknown failure");
    try {
        std::rethrow_exception(failure);
    } catch (const CXException& exception) {
        reason = exception.Code;
    } catch (...) {
    }
    WriteDbLog(GetUserDbFailureLog(), kDbLogSkippedStatementLevel, QStringLiteral("old goods copy failed: %s\n"),
               {reason});
}

// The store fault's words of a failed copy, for the seller's text; empty for any other failure.
QString CopyFailureReason(const std::exception_ptr& failure) {
    const EStoreFault fault = StoreFaultOf(failure);
    return fault == EStoreFault::None ? QString() : StoreFaultText(fault);
}

}  // namespace

bool MigrateFromOldDB(CUserDB& store, const QString& oldFilePath, const QString& targetGroupId,
                      const QString& memberName, SUserDataImportInfo& progress, int32_t mode,
                      const MigrationPercentSink& percent) {
    const ref_ptr<CMainLanguage> language = GetMainLanguage();
    if (!HasGoodsDbExtension(oldFilePath)) {
        progress.SetResultText(language->Strings.UnlawfulDb);
        return false;
    }
    progress.GoodsStored = 0;

    SQLite3Database oldDb;
    double version = 0;
    int32_t goodsCount = 0;
    try {
        // Opening creates a missing file: an old file must exist, and is never made here.
        if (!QFileInfo(oldFilePath).isFile()) {
            progress.SetResultText(language->Strings.UnlawfulDb);
            return false;
        }
        oldDb.Open(oldFilePath, 0, 0);
        if (!CheckOldFile(oldDb, version, goodsCount, progress)) {
            oldDb.Close();
            return false;
        }
    } catch (const CXException& failure) {
        // Only a file SQLite finds damaged or no database at all is one the program cannot take; a file it
        // could not read (locked by another program, a failed read) may be a sound old store: the seller
        // reads why, never that the file is not one.
        if (StoreFaultOf(failure) == EStoreFault::Damaged)
            progress.SetResultText(language->Strings.UnlawfulDb);
        else
            progress.SetResultText(language->Strings.ImportDataExcept + u'\n' + StoreFailureReason(failure));
        return false;
    }

    SOldCopyContext context;
    context.Mode = mode;
    context.Version = version;
    context.Family = OldLayoutFamilyOf(version);
    context.TargetGroupId = targetGroupId;
    context.MemberName = memberName;
    // The file a layout migration copies is the member's own store moved aside: its pictures are the ones
    // in the member's picture folder, not in a folder beside it.
    context.PicturesFolder = mode == kLayoutMigration
                                 ? CAppPathes::instance().GetUserImagesFolder(PictureOwner(store, memberName))
                                 : OldPicturesFolder(oldFilePath);
    context.OnlineSellingGroupId = GetDatabaseCfg()->GoodsGroupSqls.OnlineSellingGroupId;

    bool result = false;
    {
        CAddedPictures added;
        try {
            SQLite3Database connection = store.GetThreadConnection();
            CStoreTransaction transaction(connection, CStoreTransaction::ENesting::Refuse);
            if (CopyOldGoods(store, oldDb, context, goodsCount, progress, percent, added)) {
                transaction.Commit();
                added.Keep();
            } else {
                // Cancelled: nothing of the run stays; the scope undoes it.
                progress.GoodsStored = 0;
                progress.SetStatusText(language->Strings.ImportDBFinish);
            }
            result = true;
        } catch (...) {
            LogCopyFailure(std::current_exception());
            progress.GoodsStored = 0;
            // A damaged store or a full disk is told in its own words, which say what the seller can do.
            progress.SetResultText(
                WithStoreFaultText(language->Strings.ImportDataExcept, CopyFailureReason(std::current_exception())));
            result = false;
        }
    }

    CPropertyIdMapTable::Release();
    ForgetReferenceDataTime(memberName);
    try {
        oldDb.Close();
    } catch (const CXException&) {
        // Statements of the run are gone; a close that still fails leaves the handle to its last holder.
    }
    return result;
}

QString MigrateOldUserDb(CUserDB& store, const MigrationPercentSink& percent) {
    SUserDataImportInfo progress;
    QString failure;
    try {
        // A store that moved no file aside has no goods to miss.
        if (!MigrateFromOldDB(store, store.GetOldFilePath(), GetDatabaseCfg()->GoodsGroupSqls.StockGroupId,
                              store.GetMemberName(), progress, kLayoutMigration, percent) &&
            !store.GetOldFilePath().isEmpty() && progress.ResultText() != GetMainLanguage()->Strings.NoRecordInDB)
            failure = progress.ResultText();
    } catch (...) {
        WriteDbLog(GetUserDbFailureLog(), kDbLogSkippedStatementLevel, QStringLiteral("db3todb4失败\n!"), {});
        failure = ExceptionMessageText(std::current_exception());
    }
    if (percent)
        percent(100);
    store.SetMigrationDone();
    return failure;
}

uint32_t MigrationThread(void* store) {
    if (store)
        MigrateOldUserDb(*static_cast<CUserDB*>(store));
    return 0;
}
