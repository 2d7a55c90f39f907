/*
 * Gathers everything the preview page needs for one goods before any HTML is built. The record is
 * copied, the picture names come from the goods store, and a temporary sale-property model loaded
 * with just this goods yields the selected values and SKU rows. Child attributes are not collected
 * here but fetched later through a callback, so the category tree must outlive the returned data.
 */
#include "app/core/GoodsPreviewData.h"

#include "app/core/Categories.h"
#include "app/core/GoodsSkuRecord.h"
#include "database/UserDB.h"

namespace {

// The names of the goods' own pictures (not those of sale values) in store order, with an empty name
// first when none of them is the main picture.
QStringList PictureFiles(CUserDB& store, const SGoodsRecord& goods, const QString& imagesFolder) {
    std::vector<SPicUnit> units;
    store.GetPicUnitProperty(goods.ClientId, units);
    QStringList files;
    bool first = true;
    for (const SPicUnit& unit : units) {
        if (unit.Type == 1)
            continue;
        // Tested on the first picture that is not a sale value's: pictures with indexes 1 and 2
        // give an empty entry and then the two files, while 0 and 1 give just the two files.
        if (first && unit.PicIndex != 0)
            files << QString();
        first = false;
        files << (unit.Name.isEmpty() ? QString() : imagesFolder + unit.Name + QStringLiteral(".zvi"));
    }
    return files;
}

void CollectSaleModel(const SGoodsRecord& goods, SGoodsPreviewData& data) {
    SGoodsSkuRecord model;
    model.LoadFromGoods(goods.CategoryId, {goods});
    std::vector<SSalePropertyItem> properties;
    model.GetSaleProperties(properties);
    for (const SSalePropertyItem& property : properties) {
        SPreviewSaleProperty shown;
        shown.AliasName = property.AliasName;
        shown.AllowPic = property.AllowPic;
        std::vector<SSaleValueItem> values;
        model.GetPropertyValues(property.PropertyId, values);
        for (const SSaleValueItem& value : values) {
            // A property whose values are all unselected is still pushed, with an empty value
            // list.
            if (!model.IsPropertyValueSelected(property.PropertyId, value.ValueId))
                continue;
            SPreviewSaleValue selected;
            selected.PropertyId = property.PropertyId;
            selected.ValueId = value.ValueId;
            model.GetValueAlias(property.PropertyId, value.ValueId, selected.Text);
            if (selected.Text.isEmpty())
                selected.Text = value.ValueName;
            // GetValuePicturePath leaves the path untouched for a value without a picture, so
            // `selected` must be a fresh object in each round or it would show the previous
            // value's picture.
            model.GetValuePicturePath(property.PropertyId, value.ValueId, selected.PicturePath);
            shown.SelectedValues.push_back(selected);
        }
        data.SaleProperties.push_back(std::move(shown));
    }
    std::vector<SSkuLine> lines;
    model.GetSkuLines(lines);
    for (const SSkuLine& line : lines)
        data.Skus.push_back({line.Properties, line.Price, line.Quantity});
}

}  // namespace

SGoodsPreviewData CollectGoodsPreviewData(const SGoodsRecord& goods, CUserDB& store, ICategories* categories,
                                          const QString& imagesFolder) {
    SGoodsPreviewData data;
    data.Goods = goods;
    data.PictureFiles = PictureFiles(store, goods, imagesFolder);
    CollectSaleModel(goods, data);
    if (categories) {
        data.CategoryPath = categories->GetCategoryPath(goods.CategoryId);
        categories->GetCategoryProperties(goods.CategoryId, data.AttributeProperties, data.AttributeValues);
        // Copied so that the callback holds no reference to `goods`, which may be gone when the
        // page is built.
        const int64_t categoryId = goods.CategoryId;
        data.ChildAttributes = [categories, categoryId](int32_t propertyId, int32_t valueId,
                                                        std::vector<CategoryPropertyRecord>& properties,
                                                        std::multimap<int32_t, CategoryPropertyValueRecord>& values) {
            categories->GetAdditionalProperties(categoryId, propertyId, valueId, properties, values);
        };
    }
    return data;
}
