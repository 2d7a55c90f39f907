// The reference-data list answers: categories, authorised categories and brands, properties, property
// values, standard products, shop categories and postage templates.

#include "Network/ZopFieldReader.h"
#include "Network/ZopJsonConverter.h"

namespace {

// Shared by ParseItemCats and ParseItemCatsAuthorize, so a field added or changed here reaches the
// category records of both. The shop categories of ParseSellerCats are another record type and are
// filled there, with no status read.
ZopCategoryRecord ReadCategory(const ZopFieldReader& element) {
    ZopCategoryRecord record;
    record.cid = element.Int64("cid");
    record.name = element.Text("name");
    record.parent_cid = element.Int64("parent_cid");
    record.status = element.Text("status");
    record.sort_order = element.Int64Low32("sort_order", -1);
    return record;
}

}  // namespace

// The lambda runs inside ParseAnswer, before it returns, which is why capturing the outputs by
// reference holds. It is reached only when "itemcats_get_response" is an object; for an error
// answer or a text that is not JSON, categories and lastModified are left alone and only code and
// message can change. The other list parsers below follow the same pattern.
void ZopJsonConverter::ParseItemCats(const QString& text, std::vector<ZopCategoryRecord>& categories,
                                     QString& lastModified, QString& code, QString& message) {
    ParseAnswer(text, {"itemcats_get_response"}, code, message,
                [&](const ZopJsonValue& answer, size_t, ZopValueFaults& faults) {
                    const ZopFieldReader response(answer, faults);
                    // An assignment, so the caller's earlier value is replaced as soon as the
                    // response object is there, even when the list that follows is empty.
                    lastModified = response.Text("last_modified");
                    ForEachListElement(response, "item_cats", "item_cat", [&](const ZopFieldReader& element) {
                        categories.push_back(ReadCategory(element));
                    });
                });
}

// Both lists lie one level deeper than in ParseItemCats, inside "seller_authorize", so the answer
// is read in two steps: first that object, then the categories and the brands within it.
void ZopJsonConverter::ParseItemCatsAuthorize(const QString& text, std::vector<ZopCategoryRecord>& categories,
                                              std::vector<ZopBrandRecord>& brands, QString& code, QString& message) {
    ParseAnswer(text, {"itemcats_authorize_get_response"}, code, message,
                [&](const ZopJsonValue& answer, size_t, ZopValueFaults& faults) {
                    // The reader on this line is a temporary and is gone when the statement ends.
                    // The pointer is used after that, so it has to refer to the answer's tree, not
                    // to the reader.
                    const ZopJsonValue* authorized = ZopFieldReader(answer, faults).Object("seller_authorize");
                    // Leaving here is not an error: ParseAnswer still gives 1000 afterwards, and
                    // the caller sees a success with nothing added to either list.
                    if (!authorized)
                        return;
                    const ZopFieldReader lists(*authorized, faults);
                    ForEachListElement(lists, "item_cats", "item_cat", [&](const ZopFieldReader& element) {
                        categories.push_back(ReadCategory(element));
                    });
                    ForEachListElement(lists, "brands", "brand", [&](const ZopFieldReader& element) {
                        ZopBrandRecord brand;
                        brand.vid = element.Int64("vid");
                        brand.name = element.Text("name");
                        brand.pid = element.Int64Low32("pid");
                        brands.push_back(std::move(brand));
                    });
                });
}

void ZopJsonConverter::ParseItemProps(int64_t cid, const QString& text,
                                      std::vector<ZopCategoryPropertyRecord>& properties, QString& lastModified,
                                      QString& code, QString& message) {
    ParseAnswer(text, {"itemprops_get_response"}, code, message,
                [&](const ZopJsonValue& answer, size_t, ZopValueFaults& faults) {
                    const ZopFieldReader response(answer, faults);
                    lastModified = response.Text("last_modified");
                    ForEachListElement(response, "item_props", "item_prop", [&](const ZopFieldReader& element) {
                        // A new record for each element, so a key missing in one element cannot
                        // pick up the value of the element before it.
                        ZopCategoryPropertyRecord property;
                        // Comes from the parameter, not from the element, so the caller must pass
                        // the category it asked for; a different number would mark every appended
                        // property with the wrong category, and nothing here would notice.
                        property.cid = cid;
                        property.pid = element.Int64Low32("pid");
                        property.name = element.Text("name");
                        property.is_key_prop = element.Bool("is_key_prop");
                        property.is_sale_prop = element.Bool("is_sale_prop");
                        property.is_color_prop = element.Bool("is_color_prop");
                        property.is_enum_prop = element.Bool("is_enum_prop");
                        property.is_input_prop = element.Bool("is_input_prop");
                        property.child_template = element.Text("child_template");
                        property.must = element.Bool("must");
                        property.multi = element.Bool("multi");
                        property.parent_pid = element.Int64Low32("parent_pid");
                        property.parent_vid = element.Int64Low32("parent_vid");
                        property.status = element.Text("status");
                        property.sort_order = element.Int64Low32("sort_order", -1);
                        property.is_allow_alias = element.Bool("is_allow_alias");
                        properties.push_back(std::move(property));
                    });
                });
}

// The list is flat and not grouped by property, so the pid is read from each element and kept
// beside its vid, while the cid is the caller's, as in ParseItemProps.
void ZopJsonConverter::ParseItemPropValues(int64_t cid, const QString& text,
                                           std::vector<ZopCategoryPropertyValueRecord>& values, QString& lastModified,
                                           QString& code, QString& message) {
    ParseAnswer(text, {"itempropvalues_get_response"}, code, message,
                [&](const ZopJsonValue& answer, size_t, ZopValueFaults& faults) {
                    const ZopFieldReader response(answer, faults);
                    lastModified = response.Text("last_modified");
                    ForEachListElement(response, "prop_values", "prop_value", [&](const ZopFieldReader& element) {
                        ZopCategoryPropertyValueRecord value;
                        value.cid = cid;
                        value.pid = element.Int64Low32("pid");
                        value.vid = element.Int64Low32("vid");
                        value.name = element.Text("name");
                        value.name_alias = element.Text("name_alias");
                        value.status = element.Text("status");
                        value.sort_order = element.Int64Low32("sort_order", -1);
                        values.push_back(std::move(value));
                    });
                });
}

void ZopJsonConverter::ParseProductsSearch(int64_t cid, const QString& text,
                                           std::vector<ZopProductSearchRecord>& products, int64_t& total, QString& code,
                                           QString& message) {
    ParseAnswer(text, {"products_search_response"}, code, message,
                [&](const ZopJsonValue& answer, size_t, ZopValueFaults& faults) {
                    const ZopFieldReader response(answer, faults);
                    // total is the number the answer states, not the number of records appended:
                    // with "total_results" 120 and 40 elements it is 120, while products grows by
                    // 40. A caller that needs the number of new records must count them itself.
                    response.Get("total_results", total);
                    ForEachListElement(response, "products", "product", [&](const ZopFieldReader& element) {
                        ZopProductSearchRecord product;
                        product.cid = cid;
                        product.product_id = element.Int64("product_id");
                        product.name = element.Text("name");
                        product.props = element.Text("props");
                        product.props_str = element.Text("props_str");
                        product.price = element.Amount("price");
                        products.push_back(std::move(product));
                    });
                });
}

void ZopJsonConverter::ParseSellerCats(const QString& text, std::vector<ZopShopCategoryRecord>& categories,
                                       QString& code, QString& message) {
    ParseAnswer(text, {"sellercats_list_get_response"}, code, message,
                [&](const ZopJsonValue& answer, size_t, ZopValueFaults& faults) {
                    // The temporary reader lives until the whole ForEachListElement call is over,
                    // so it is still there while the callback runs. Nothing else is read from the
                    // response, so it needs no name as it does in ParseItemCats.
                    ForEachListElement(ZopFieldReader(answer, faults), "seller_cats", "seller_cat",
                                       [&](const ZopFieldReader& element) {
                                           ZopShopCategoryRecord category;
                                           // cid and parent_cid are both read with Int64, as in
                                           // ReadCategory, so a child's parent_cid can be compared
                                           // with its parent's cid without a difference in width.
                                           category.cid = element.Int64("cid");
                                           category.parent_cid = element.Int64("parent_cid");
                                           category.name = element.Text("name");
                                           category.sort_order = element.Int64Low32("sort_order", -1);
                                           categories.push_back(std::move(category));
                                       });
                });
}

void ZopJsonConverter::ParseDeliveryTemplates(const QString& text, std::vector<ZopPostPageRecord>& templates,
                                              QString& code, QString& message) {
    ParseAnswer(text, {"delivery_templates_get_response"}, code, message,
                [&](const ZopJsonValue& answer, size_t, ZopValueFaults& faults) {
                    ForEachListElement(ZopFieldReader(answer, faults), "delivery_templates", "delivery_template",
                                       [&](const ZopFieldReader& element) {
                                           // An element with "name" "A" and "template_name" "B"
                                           // yields "A", as the second Get is not reached once the
                                           // first has stored a text.
                                           ZopPostPageRecord postPage;
                                           postPage.template_id = element.Int64Low32("template_id");
                                           // The request asks for "template_name", but the name has
                                           // come under "name": take either, "name" first.
                                           if (!element.Get("name", postPage.name))
                                               element.Get("template_name", postPage.name);
                                           // Appended whether or not a name was found, so a
                                           // template without one still reaches the caller with
                                           // its template_id.
                                           templates.push_back(std::move(postPage));
                                       });
                });
}
