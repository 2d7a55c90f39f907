#include "database/NewGoodsWriter.h"

#include "database/RowMapping.h"
#include "database/UserDB.h"
#include "database/UserDBGoodsMapping.h"
#include "database/UserDBRowMapping.h"

using rowmap::ETextBinding;
using sqlite3xx::SQLite3Database;
using sqlite3xx::SQLite3Statement;

namespace {

// The statement, prepared on its first use.
SQLite3Statement& Prepared(const SQLite3Database& connection, SQLite3Statement& statement, const QString& sql) {
    if (!statement.get())
        statement = connection.Prepare(sql);  // raises for a text that does not prepare
    return statement;
}

// Binds the record with its texts in place and runs the statement, then lets go of the texts whether binding
// and running worked or not: the record they live in may be gone before the statement runs again.
template <class R>
void BindInPlaceAndRun(const rowmap::CFieldTable<R>& fields, const R& record, SQLite3Statement& statement) {
    struct SLetGo {
        SQLite3Statement& Statement;
        ~SLetGo() {
            if (sqlite3xx::SQLite3StatementHandle* handle = Statement.get())
                handle->Reset();  // a failed step was raised when it happened
            Statement.ClearBindings();
        }
    } letGo{statement};
    fields.Bind(record, statement, ETextBinding::InPlace);
    statement.Execute();
}

}  // namespace

CNewGoodsWriter::CNewGoodsWriter(CUserDB& store) : m_connection(store.GetThreadConnection()), m_cfg(GetDatabaseCfg()) {}

void CNewGoodsWriter::StoreNewGoods(const QString& groupId, SGoodsRecord& record) {
    RequireDescriptionRead(record, m_cfg->GoodsSqls.InsertGoods);
    SetNewGoodsIds(groupId, record);
    SQLite3Statement& insert = Prepared(m_connection, m_goods, m_cfg->GoodsSqls.InsertGoods);
    BindInPlaceAndRun(GoodsFields(), record, insert);
}

void CNewGoodsWriter::StoreSkuUnits(const std::vector<SSkuUnit>& skus) {
    if (skus.empty())
        return;
    SQLite3Statement& statement = Prepared(m_connection, m_sku, m_cfg->SkuUnitSqls.UpdateOrInsertSkuUnit);
    for (const SSkuUnit& sku : skus)
        BindInPlaceAndRun(SkuUnitFields(), sku, statement);
}

void CNewGoodsWriter::StorePicUnits(const std::vector<SPicUnit>& pictures) {
    for (const SPicUnit& picture : pictures) {
        if (picture.Name.isEmpty())
            continue;
        SQLite3Statement& statement = Prepared(m_connection, m_picture, m_cfg->PicUnitSqls.UpdateOrInsertPicUnit);
        BindInPlaceAndRun(PicUnitFields(), picture, statement);
    }
}

void CNewGoodsWriter::StoreVideoUnits(const std::vector<SVideoUnit>& videos) {
    if (videos.empty())
        return;
    SQLite3Statement& statement = Prepared(m_connection, m_video, m_cfg->VideoUnitSqls.UpdateOrInsertVideoUnit);
    for (const SVideoUnit& video : videos)
        BindInPlaceAndRun(VideoUnitFields(), video, statement);
}
