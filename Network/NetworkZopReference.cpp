// The marketplace's reference data: categories and authorised categories with brands, category
// properties and their values, standard products, the seller's shop categories, delivery templates,
// member data, category features and the seller's service suites.

#include "Network/NetworkController.h"

#include "Network/ZopNick.h"

#include "common/NetworkCfg.h"

namespace {

using HttpTexts = error_msgs_detail::SHttpController;

constexpr int32_t kProductSearchPageSize = 20;

}  // namespace

// The answer goes whole to the converter, which fills the list, the answer's own time, the code
// and the message. The method returns nothing, so the outcome is told through code and message.
// Sending and parsing are one pair here, and the other methods below follow the same order.
void CNetworkController::GetCategories(const QString& lastModified, std::vector<ZopCategoryRecord>& categories,
                                       QString& answerLastModified, QString& code, QString& message) {
    // The lambda holds the arguments by reference, so it has to be run before SendZopRequest
    // returns and must not be stored for later use.
    const QString answer = SendZopRequest(
        GetNetworkCfg()->ZOPServer.ZOPCategoryGet,
        [&](ZopParamMap& params) {
            // The time goes out as the caller gave it, without a check. The answer's time comes
            // back in the separate answerLastModified, so the value that was asked with is still
            // at hand afterwards.
            params.Set(QStringLiteral("datetime"), lastModified);
            // A further column wanted from the marketplace has to be named in this list as well as
            // read in ParseItemCats.
            params.Set(QStringLiteral("fields"), QStringLiteral("cid,parent_cid,name,status,sort_order"));
        },
        QStringLiteral("HTTPCTLERR_GET_CATEGORYLIST"), &HttpTexts::GetCategoryList);
    m_converter.ParseItemCats(answer, categories, answerLastModified, code, message);
}

// One answer fills two lists, which is why the field names carry the prefixes "brand." and
// "item_cat.": both kinds have a "name", and the prefix tells them apart. No time is sent, so
// unlike GetCategories this cannot ask from a given moment on. The request depends on no argument,
// hence the lambda without captures.
void CNetworkController::GetAuthorizedCategories(std::vector<ZopCategoryRecord>& categories,
                                                 std::vector<ZopBrandRecord>& brands, QString& code, QString& message) {
    const QString answer = SendZopRequest(
        GetNetworkCfg()->ZOPServer.ZOPCategoryGetB,
        [](ZopParamMap& params) {
            // The blank after "brand.name," is what the marketplace has always been sent.
            params.Set(QStringLiteral("fields"),
                       QStringLiteral("brand.vid,brand.name, brand.pid,item_cat.cid,item_cat.name,item_cat.status,"
                                      "item_cat.sort_order,item_cat.parent_cid,item_cat.is_parent"));
        },
        QStringLiteral("HTTPCTLERR_GET_CATEGORYLIST"), &HttpTexts::GetCategoryList);
    m_converter.ParseItemCatsAuthorize(answer, categories, brands, code, message);
}

// The field list does not ask for the category's id, so cid is used twice: once to choose the
// properties and once more in ParseItemProps, which could not learn it from the requested fields.
void CNetworkController::GetItemProps(int64_t cid, const QString& lastModified,
                                      std::vector<ZopCategoryPropertyRecord>& properties, QString& answerLastModified,
                                      QString& code, QString& message) {
    const QString answer = SendZopRequest(
        GetNetworkCfg()->ZOPServer.ZOPPropertyGet,
        [&](ZopParamMap& params) {
            params.Set(QStringLiteral("datetime"), lastModified);
            params.Set(QStringLiteral("cid"), cid);
            params.Set(QStringLiteral("fields"),
                       QStringLiteral("pid,name,is_key_prop,is_sale_prop,is_color_prop,is_enum_prop,is_input_prop,"
                                      "child_template,must,multi,parent_pid,parent_vid,status,sort_order,"
                                      "is_allow_alias"));
        },
        QStringLiteral("HTTPCTLERR_GET_CATEGORY_PROPERTY"), &HttpTexts::GetCategoryProperty);
    m_converter.ParseItemProps(cid, answer, properties, answerLastModified, code, message);
}

// No property id is sent, so the request is for the values of the category as a whole. The "pid"
// in the field list is what ties a value to its property, and cid is handed on to the parser
// because it is not among the fields.
void CNetworkController::GetItemPropValues(int64_t cid, const QString& lastModified,
                                           std::vector<ZopCategoryPropertyValueRecord>& values,
                                           QString& answerLastModified, QString& code, QString& message) {
    const QString answer = SendZopRequest(
        GetNetworkCfg()->ZOPServer.ZOPPropValueGet,
        [&](ZopParamMap& params) {
            params.Set(QStringLiteral("datetime"), lastModified);
            params.Set(QStringLiteral("cid"), cid);
            params.Set(QStringLiteral("fields"), QStringLiteral("pid,vid,name,status,sort_order,name_alias"));
        },
        QStringLiteral("HTTPCTLERR_GET_PROPERTY_VALUE"), &HttpTexts::GetPropertyValue);
    m_converter.ParseItemPropValues(cid, answer, values, answerLastModified, code, message);
}

// Looks products up by category and property text. The props text is passed on unchanged, so the
// caller must already have it in the marketplace's form. As cid is not in the field list, the
// parser gets it from the argument.
void CNetworkController::GetProductByProps(int64_t cid, const QString& props, std::vector<ZopProductRecord>& products,
                                           QString& code, QString& message) {
    const QString answer = SendZopRequest(
        GetNetworkCfg()->ZOPServer.ZOPSPUInfoGet,
        [&](ZopParamMap& params) {
            params.Set(QStringLiteral("cid"), cid);
            params.Set(QStringLiteral("props"), props);
            params.Set(QStringLiteral("fields"),
                       QStringLiteral("product_id,name,binds,binds_str,price,status,sale_props,vertical_market"));
        },
        QStringLiteral("HTTPCTLERR_GET_SPU"), &HttpTexts::GetSPU);
    m_converter.ParseProductByProps(cid, answer, products, code, message);
}

// Calls the same marketplace method as GetProductByProps, but chooses the product by its id
// instead of by cid and props. The field lists differ too: this one brings the category and the
// properties, the other the name, binds, price and status, so neither answer alone gives the whole
// set. The id is not requested and is therefore passed to the parser.
void CNetworkController::GetProduct(int64_t productId, ZopProductRecord& product, QString& code, QString& message) {
    const QString answer = SendZopRequest(
        GetNetworkCfg()->ZOPServer.ZOPSPUInfoGet,
        [&](ZopParamMap& params) {
            params.Set(QStringLiteral("product_id"), productId);
            params.Set(QStringLiteral("fields"), QStringLiteral("cid,props,props_str"));
        },
        QStringLiteral("HTTPCTLERR_GET_SPU"), &HttpTexts::GetSPU);
    m_converter.ParseProductById(productId, answer, product, code, message);
}

// Fetches one page for each call. The caller moves through the results by raising pageNo and has
// to keep cid, keyword, status and verticalMarket the same meanwhile, or the pages would belong to
// different searches.
void CNetworkController::SearchProducts(int64_t cid, const QString& keyword, const QString& status, int64_t pageNo,
                                        int32_t verticalMarket, std::vector<ZopProductSearchRecord>& products,
                                        int64_t& total, QString& code, QString& message) {
    const QString answer = SendZopRequest(
        GetNetworkCfg()->ZOPServer.ZOPProductsSearch,
        [&](ZopParamMap& params) {
            params.Set(QStringLiteral("cid"), cid);
            params.Set(QStringLiteral("q"), keyword);
            params.Set(QStringLiteral("status"), status);
            // Zero stands for no choice of market: the parameter is then left out altogether
            // instead of being sent as 0.
            if (verticalMarket != 0)
                params.Set(QStringLiteral("vertical_market"), verticalMarket);
            // The page size is fixed here and not open to the caller, so anyone working out a page
            // number must count with kProductSearchPageSize.
            params.Set(QStringLiteral("page_size"), kProductSearchPageSize);
            params.Set(QStringLiteral("page_no"), pageNo);
            params.Set(QStringLiteral("fields"), QStringLiteral("product_id,name,props,props_str,price"));
        },
        QStringLiteral("HTTPCTLERR_REARCH_PRODUCETS"), &HttpTexts::SearchProducts);
    // The category is passed along because the field list above does not request it.
    m_converter.ParseProductsSearch(cid, answer, products, total, code, message);
}

void CNetworkController::GetSellerCategories(std::vector<ZopShopCategoryRecord>& categories, QString& code,
                                             QString& message) {
    // The nick is that of the login, so this works for the logged-in seller alone. It is converted
    // into a local before the request, and the local outlives the lambda that refers to it.
    const QString nick = ZopNickForRequest(GetLoginNick());
    const QString answer = SendZopRequest(
        GetNetworkCfg()->ZOPServer.ZOPSellerCategoryGet,
        [&](ZopParamMap& params) { params.Set(QStringLiteral("nick"), nick); },
        QStringLiteral("HTTPCTLERR_GET_SELLER_CATEGORY"), &HttpTexts::GetSellerCategory);
    m_converter.ParseSellerCats(answer, categories, code, message);
}

// Takes no selection from the caller and requests just the id and the name of a template, so the
// charges or regions of a template cannot be had from here.
void CNetworkController::GetDeliveryTemplates(std::vector<ZopPostPageRecord>& templates, QString& code,
                                              QString& message) {
    const QString answer = SendZopRequest(
        GetNetworkCfg()->ZOPServer.ZOPDeliveryTemplateGet,
        [](ZopParamMap& params) { params.Set(QStringLiteral("fields"), QStringLiteral("template_id,template_name")); },
        QStringLiteral("HTTPCTLERR_GET_POSTPAGES"), &HttpTexts::GetPostages);
    m_converter.ParseDeliveryTemplates(answer, templates, code, message);
}

void CNetworkController::GetUser(const QString& nick, ZopUserRecord& user, QString& code, QString& message) {
    const QString answer = SendZopRequest(
        GetNetworkCfg()->ZOPServer.ZOPUserInfoGet,
        [&](ZopParamMap& params) {
            params.Set(QStringLiteral("fields"),
                       QStringLiteral("user_id,type,item_img_num,item_img_size,prop_img_num,prop_img_size,"
                                      "promoted_type,vertical_market,consumer_protection,manage_book,fine_goods,"
                                      "sign_consumer_protection,is_lightning_consignment"));
            // Only the request carries the converted nick. ParseUser below is given the nick as
            // the caller wrote it, so the two forms must not be swapped.
            params.Set(QStringLiteral("nick"), ZopNickForRequest(nick));
        },
        QStringLiteral("HTTPCTLERR_GET_USERINFO"), &HttpTexts::GetUserInfo);
    m_converter.ParseUser(answer, nick, user, code, message);
}

// The keys go out as one text, in the form the caller gives. The parser is not told the category,
// so a caller asking for several categories has to keep track of which map belongs to which cid.
void CNetworkController::GetItemCatFeatures(int64_t cid, const QString& attrKeys, TextMap& features, QString& code,
                                            QString& message) {
    const QString answer = SendZopRequest(
        GetNetworkCfg()->ZOPServer.ZOPItemFeaturesGet,
        [&](ZopParamMap& params) {
            params.Set(QStringLiteral("cid"), cid);
            params.Set(QStringLiteral("attr_keys"), attrKeys);
        },
        QStringLiteral("HTTPCTLERR_GETITEMFEATURES"), &HttpTexts::GetFeatures);
    m_converter.ParseItemCatFeatures(answer, features, code, message);
}

// Hands back a single number for the service code, not a list. Check the code before using
// suiteId, since the number by itself does not tell a failed request from an answered one.
void CNetworkController::GetSuites(const QString& serviceCode, int32_t& suiteId, QString& code, QString& message) {
    const QString answer = SendZopRequest(
        GetNetworkCfg()->ZOPServer.ZOPSuitesGet,
        [&](ZopParamMap& params) { params.Set(QStringLiteral("service_code"), serviceCode); },
        QStringLiteral("HTTPCTLERR_GET_SUITES"), &HttpTexts::GetSuites);
    m_converter.ParseSuites(answer, suiteId, code, message);
}
