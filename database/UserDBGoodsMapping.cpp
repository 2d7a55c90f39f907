#include "database/UserDBGoodsMapping.h"

#include "database/StatementText.h"
#include "database/UserDBFieldMap.h"

using sqlite3xx::SQLite3Statement;
using userdb::FieldList;
using userdb::SMappedField;

namespace {

struct SGoodsColumn {
    SMappedField<SGoodsRecord> Field;
    bool HasSetter;
};

#define COLUMN(name, setter) {{QStringLiteral(#name), &SGoodsRecord::name}, setter}

// The mapping in the order binding and reading visit it.
const std::vector<SGoodsColumn>& GoodsColumns() {
    static const std::vector<SGoodsColumn> columns{
        COLUMN(ApproveStatus, true),    COLUMN(ClientId, true),         COLUMN(GoodsGroupId, true),
        COLUMN(Title, true),            COLUMN(ServerId, true),         COLUMN(AuctionType, true),
        COLUMN(CategoryId, true),       COLUMN(ShopCategoryIds, true),  COLUMN(Quantity, true),
        COLUMN(Duration, true),         COLUMN(StartDate, true),        COLUMN(StuffStatus, true),
        COLUMN(Price, true),            COLUMN(Increment, true),        COLUMN(Prov, true),
        COLUMN(City, true),             COLUMN(ShippingOption, true),   COLUMN(OrdinaryPostFee, true),
        COLUMN(FastPostFee, true),      COLUMN(EMSPostFee, true),       COLUMN(HaveInvoice, true),
        COLUMN(HaveGuarantee, true),    COLUMN(HaveFastDeliver, true),  COLUMN(AutoRepost, true),
        COLUMN(InShopWindow, true),     COLUMN(UploadFailedMsg, true),  COLUMN(Description, true),
        COLUMN(SyncStatus, true),       COLUMN(Properties, true),       COLUMN(Rebate, true),
        COLUMN(PostPageId, true),       COLUMN(otherInfo, false),       COLUMN(LastModifyTime, true),
        COLUMN(UploadStatus, true),     COLUMN(Action_Point, true),     COLUMN(Properties_alias, true),
        COLUMN(InputPropIds, true),     COLUMN(InputPropStr, true),     COLUMN(AutoFill, true),
        COLUMN(SellerCode, true),       COLUMN(NumberId, true),         COLUMN(isViolate, false),
        COLUMN(SecondKill, true)};
    return columns;
}

#undef COLUMN

const FieldList<SGoodsRecord>& GoodsFields() {
    static const FieldList<SGoodsRecord> fields = [] {
        FieldList<SGoodsRecord> made;
        for (const SGoodsColumn& column : GoodsColumns())
            made.push_back(column.Field);
        return made;
    }();
    return fields;
}

// Binds through the parameter's name, so a statement without it fails with the type's binding error.
GoodsColumnBinder MakeSetter(const SMappedField<SGoodsRecord>& field) {
    return [field](const SQLite3Statement& statement, const SGoodsRecord& record) {
        std::visit(
            [&](auto member) {
                using Value = std::remove_cvref_t<decltype(record.*member)>;
                if constexpr (std::is_same_v<Value, bool>)
                    statement.ParamByName(field.Name).BindInt(record.*member ? 1 : 0);
                else
                    sqlite3xx::BindParamByName(statement, {field.Name, &(record.*member)});
            },
            field.Member);
    };
}

}  // namespace

void BindGoodsRecord(const SGoodsRecord& record, const SQLite3Statement& statement) {
    userdb::BindFields(GoodsFields(), record, statement);
}

void ReadGoodsRecord(SGoodsRecord& record, const SQLite3Statement& statement) {
    userdb::ReadFields(GoodsFields(), record, statement);
}

const std::map<QString, GoodsColumnBinder>& GoodsColumnBinders() {
    static const std::map<QString, GoodsColumnBinder> binders = [] {
        std::map<QString, GoodsColumnBinder> made;
        for (const SGoodsColumn& column : GoodsColumns()) {
            if (column.HasSetter)
                made.emplace(column.Field.Name, MakeSetter(column.Field));
        }
        return made;
    }();
    return binders;
}

const QStringList& GoodsColumnBinderNames() {
    static const QStringList names = [] {
        QStringList made;
        for (const auto& entry : GoodsColumnBinders())
            made << entry.first;
        return made;
    }();
    return names;
}

const QStringList& GoodsSortColumns() {
    static const QStringList columns{
        QStringLiteral("rowid"),           QStringLiteral("ClientId"),        QStringLiteral("ServerId"),
        QStringLiteral("NumberId"),        QStringLiteral("GoodsGroupId"),    QStringLiteral("GoodsGroupPath"),
        QStringLiteral("Title"),           QStringLiteral("AuctionType"),     QStringLiteral("CategoryId"),
        QStringLiteral("ShopCategoryIds"), QStringLiteral("Quantity"),        QStringLiteral("Duration"),
        QStringLiteral("StartDate"),       QStringLiteral("StuffStatus"),     QStringLiteral("Price"),
        QStringLiteral("Increment"),       QStringLiteral("Prov"),            QStringLiteral("City"),
        QStringLiteral("ShippingOption"),  QStringLiteral("OrdinaryPostFee"), QStringLiteral("FastPostFee"),
        QStringLiteral("EMSPostFee"),      QStringLiteral("PaymentOption"),   QStringLiteral("HaveInvoice"),
        QStringLiteral("HaveGuarantee"),   QStringLiteral("AutoRepost"),      QStringLiteral("InShopWindow"),
        QStringLiteral("UploadFailedMsg"), QStringLiteral("Description"),     QStringLiteral("SyncStatus"),
        QStringLiteral("ApproveStatus"),   QStringLiteral("Properties"),      QStringLiteral("Rebate"),
        QStringLiteral("PostPageId"),      QStringLiteral("otherInfo"),       QStringLiteral("LastModifyTime"),
        QStringLiteral("UploadStatus"),    QStringLiteral("Action_Point"),    QStringLiteral("Properties_alias"),
        QStringLiteral("InputPropIds"),    QStringLiteral("InputPropStr"),    QStringLiteral("AutoFill"),
        QStringLiteral("SellerCode"),      QStringLiteral("HaveFastDeliver"), QStringLiteral("SecondKill")};
    return columns;
}

QString JoinRowIds(const std::vector<int64_t>& rowIds) { return JoinIds(rowIds); }

const QString& GetRowIdColumnName() {
    static const QString name = QStringLiteral("rowid");
    return name;
}
