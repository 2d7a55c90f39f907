#include "app/core/CategoryFeatures.h"

#include "app/core/MemberGoodsStore.h"
#include "common/UrlEncode.h"
#include "database/UserDB.h"

void GetCategoryFeatures(int64_t categoryId, std::map<QString, QString>& features) {
    QString text;
    GetMemberGoodsStore().GetCategoryFeatures(categoryId, text);
    if (text.isEmpty())
        return;
    for (const QString& item : text.split(u';')) {
        // Each item is encoded as a whole, so its first colon is found only after decoding.
        const QString decoded = CURLEncode::Decode(item);
        const qsizetype colon = decoded.indexOf(u':');
        const QString key = colon < 0 ? QString() : decoded.left(colon);
        const QString value = colon < 0 ? decoded : decoded.mid(colon + 1);
        features.emplace(key, value);
    }
}
