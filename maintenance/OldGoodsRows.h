#pragma once
// The old goods migration's row work: one old goods row, with its pictures, videos and SKUs, turned into
// the rows of the current layout and stored on the calling thread's connection of the store. Used by
// MigrateFromOldDB (maintenance/OldGoodsMigration.h) inside its transaction.

#include "database/UserDB.h"
#include "maintenance/OldGoodsLayout.h"

#include <QString>

#include <cstdint>
#include <set>
#include <vector>

// What stays the same for every goods of one copy.
struct SOldCopyContext {
    int32_t Mode = 0;
    double Version = 0;
    EOldLayoutFamily Family = EOldLayoutFamily::V4;
    QString TargetGroupId;
    QString MemberName;              // the member the copy is for
    QString OldMemberName;           // the member of the old file's UserInfo; empty when it has none
    bool SameMember = false;         // the old file is the member's own: groups and marketplace ids go along
    std::set<QString> OnlineGroups;  // old groups that mirrored the marketplace
    QString OnlineSellingGroupId;
    QString PicturesFolder;  // the old file's pictures, with a trailing "/"
    QString ServerTime;      // "%Y-%m-%d %H:%M:%S"
};

// A picture file the stored rows name: copied into the member's Images folder as TargetName + ".zvi".
struct SOldPicture {
    QString Source;
    QString TargetName;
};

class COldGoodsCopier {
public:
    COldGoodsCopier(CUserDB& store, const sqlite3xx::SQLite3Database& oldDb, const SOldCopyContext& context);

    // Stores the goods of the old row the statement stands on with its pictures, videos and SKUs, adds
    // what it stored to the goods stored, and returns the picture files its rows name. Raises on failure.
    std::vector<SOldPicture> CopyOne(const sqlite3xx::SQLite3Statement& oldRow, SUserDataImportInfo& progress);

    // The record a goods row of the old file becomes (pictures and the rest aside); public for tests.
    SGoodsRecord ConvertGoods(const sqlite3xx::SQLite3Statement& oldRow) const;

private:
    void AddLocalPicture(const QString& goodsId, const QString& path, std::vector<SOldPicture>& pictures);
    void CopyUnits(const QString& oldGoodsId, const QString& newGoodsId, std::vector<SOldPicture>& pictures);

    CUserDB& m_store;
    sqlite3xx::SQLite3Database m_oldDb;
    const SOldCopyContext& m_context;
    sqlite3xx::SQLite3Statement m_insert;
};
