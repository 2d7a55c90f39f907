/*
 * Requests one page of items and turns the JSON answer into records for the caller. The answer is
 * checked in stages: text that does not parse and an answer without the expected response object
 * each end the call with their own code and message, leaving `items` and `total` untouched. Only a
 * page that passes both is read, and its items go behind those already in the list, so one vector
 * can collect several pages.
 */
#include "app/core/dataservice/WebKissController.h"

#include "common/NetworkCfg.h"

#include <nlohmann/json.hpp>

void CWebKissController::GetItemPageWithOuterIds(bool onsale, int32_t pageNo, std::vector<SItemOuterId>& items,
                                                 int32_t& total, QString& code, QString& message) {
    const ref_ptr<CNetworkCfg> cfg = GetNetworkCfg();
    const auto pageParams = [&](ZopParamMap& params) {
        params.Set(QStringLiteral("fields"), QStringLiteral("iid,num_iid,outer_id,title,created"));
        params.Set(QStringLiteral("page_no"), pageNo);
        params.Set(QStringLiteral("page_size"), kItemPageSize);
    };
    const QString answer =
        SendZopRequest(onsale ? cfg->ZOPServer.ZOPItemsOnsaleGet : cfg->ZOPServer.ZOPItemsInventoryGet, pageParams,
                       QStringLiteral("HTTPCTLERR_GET_NUMBERID"), &error_msgs_detail::SHttpController::GetNumberID);

    ZopJsonValue root;
    if (!ReadZopJson(answer, root)) {
        GetConverter().NotJsonAnswer(code, message);
        return;
    }
    const ZopJsonValue* page = nullptr;
    // Has to follow the same `onsale` choice as the request above; with the other key a good
    // answer would be taken for an error response.
    const char* rootKey = onsale ? "items_onsale_get_response" : "items_inventory_get_response";
    if (!root.is_object() || !ZopJsonConverter::GetObject(root, rootKey, page)) {
        GetConverter().CheckErrorResponse(answer, root, code, message);
        return;
    }
    ZopJsonConverter::GetInt(*page, "total_results", total);
    const ZopJsonValue* wrapper = nullptr;
    const ZopJsonValue* list = nullptr;
    // A page without an item list is no failure: nothing is appended and the call still ends with
    // the success code.
    if (ZopJsonConverter::GetObject(*page, "items", wrapper) && ZopJsonConverter::GetArray(*wrapper, "item", list)) {
        for (const ZopJsonValue& element : *list) {
            if (!element.is_object())
                continue;
            // Made anew for each element, so a field missing from one item cannot keep the value
            // of the item before.
            SItemOuterId item;
            ZopJsonConverter::GetString(element, "iid", item.iid);
            ZopJsonConverter::GetInt64(element, "num_iid", item.num_iid);
            ZopJsonConverter::GetString(element, "outer_id", item.outer_id);
            ZopJsonConverter::GetString(element, "title", item.title);
            ZopJsonConverter::GetString(element, "created", item.created);
            items.push_back(item);
        }
    }
    code = ZopJsonConverter::kSuccessCode;
    message = ZopJsonConverter::kSuccessMessage;
}
