// The methods the gateway answers. A new method is one line here and its handler in the file of its
// area (ZopMethodsSession.cpp, ZopMethodsPictures.cpp, ...). Names are matched exactly.

#include "sandbox/ZopMethods.h"

namespace zvsandbox {

// ZopMethodsSession.cpp
nlohmann::json TimeGet(ZopCall& call);
// The prototypes in this block stand here instead of in ZopMethods.h, since nothing in the header
// needs them. Each must match its definition exactly: a definition with other parameters would be
// a different overload, and the address taken in kMethods would then find nothing at link time.
nlohmann::json UserGet(ZopCall& call);
// ZopMethodsPictures.cpp
nlohmann::json PictureUpload(ZopCall& call);
nlohmann::json ItemImageUpload(ZopCall& call);
nlohmann::json PropImageUpload(ZopCall& call);
// ZopMethodsItems.cpp
nlohmann::json ItemsDownload(ZopCall& call);
nlohmann::json ItemsOnsaleGet(ZopCall& call);
nlohmann::json ItemsInventoryGet(ZopCall& call);
nlohmann::json ItemGet(ZopCall& call);
nlohmann::json ItemVipAdd(ZopCall& call);
nlohmann::json ItemVipUpdate(ZopCall& call);
// ZopMethodsItemMedia.cpp
nlohmann::json ItemJointImg(ZopCall& call);
nlohmann::json ItemJointPropImg(ZopCall& call);
nlohmann::json ItemImgDelete(ZopCall& call);
nlohmann::json ItemPropImgDelete(ZopCall& call);
nlohmann::json ItemVideoUpload(ZopCall& call);
nlohmann::json ItemVideoDelete(ZopCall& call);

namespace {

// One row per method, in the member order of ZopMethod: name, session use, handler, effect. The
// handlers not declared above come from ZopMethods.h. The effect is a promise about the handler:
// one that changes kept state but is listed as Reads would have its change left out of the state
// written after the request. Public does not mean that a session is ignored, only that none is
// needed. The names must stay unique, because the lookup stops at the first match and a second row
// of the same name would never be reached.
constexpr ZopMethod kMethods[] = {
    {"zanvel.time.get", SessionUse::Public, &TimeGet, MethodEffect::Reads},
    {"zanvel.user.get", SessionUse::Required, &UserGet, MethodEffect::Reads},
    {"zanvel.picture.upload", SessionUse::Required, &PictureUpload, MethodEffect::Changes},
    {"zanvel.item.img.upload", SessionUse::Required, &ItemImageUpload, MethodEffect::Changes},
    {"zanvel.item.propimg.upload", SessionUse::Required, &PropImageUpload, MethodEffect::Changes},
    {"zanvel.items.download", SessionUse::Required, &ItemsDownload, MethodEffect::Reads},
    {"zanvel.items.onsale.get", SessionUse::Required, &ItemsOnsaleGet, MethodEffect::Reads},
    {"zanvel.items.inventory.get", SessionUse::Required, &ItemsInventoryGet, MethodEffect::Reads},
    {"zanvel.item.get", SessionUse::Required, &ItemGet, MethodEffect::Reads},
    {"zanvel.item.vip.add", SessionUse::Required, &ItemVipAdd, MethodEffect::Changes},
    {"zanvel.item.vip.update", SessionUse::Required, &ItemVipUpdate, MethodEffect::Changes},
    {"zanvel.item.joint.img", SessionUse::Required, &ItemJointImg, MethodEffect::Changes},
    {"zanvel.item.joint.propimg", SessionUse::Required, &ItemJointPropImg, MethodEffect::Changes},
    {"zanvel.item.img.delete", SessionUse::Required, &ItemImgDelete, MethodEffect::Changes},
    {"zanvel.item.propimg.delete", SessionUse::Required, &ItemPropImgDelete, MethodEffect::Changes},
    {"zanvel.item.video.upload", SessionUse::Required, &ItemVideoUpload, MethodEffect::Changes},
    {"zanvel.item.video.delete", SessionUse::Required, &ItemVideoDelete, MethodEffect::Changes},
    {"zanvel.itemcats.get", SessionUse::Public, &ItemcatsGet, MethodEffect::Reads},
    {"zanvel.itemcats.authorize.get", SessionUse::Required, &ItemcatsAuthorizeGet, MethodEffect::Reads},
    {"zanvel.itemprops.get", SessionUse::Public, &ItempropsGet, MethodEffect::Reads},
    {"zanvel.itempropvalues.get", SessionUse::Public, &ItempropvaluesGet, MethodEffect::Reads},
    {"zanvel.itemcat.features.get", SessionUse::Public, &ItemcatFeaturesGet, MethodEffect::Reads},
    {"zanvel.sellercats.list.get", SessionUse::Public, &SellercatsListGet, MethodEffect::Reads},
    {"zanvel.delivery.templates.get", SessionUse::Required, &DeliveryTemplatesGet, MethodEffect::Reads},
    {"zanvel.product.get", SessionUse::Public, &ProductGet, MethodEffect::Reads},
    {"zanvel.products.search", SessionUse::Public, &ProductsSearch, MethodEffect::Reads},
    {"zanvel.trades.sold.increment.get", SessionUse::Required, &TradesSoldIncrementGet, MethodEffect::Reads},
    {"zanvel.trade.fullinfo.get", SessionUse::Required, &TradeFullinfoGet, MethodEffect::Reads},
    {"zanvel.logistics.companies.get", SessionUse::Public, &LogisticsCompaniesGet, MethodEffect::Reads},
    {"zanvel.delivery.send", SessionUse::Required, &DeliverySend, MethodEffect::Changes},
    {"zanvel.delivery.cod.send", SessionUse::Required, &DeliveryCodSend, MethodEffect::Changes},
    {"zanvel.traderate.list.add", SessionUse::Required, &TraderateListAdd, MethodEffect::Changes},
    {"zanvel.suites.get", SessionUse::Required, &SuitesGet, MethodEffect::Reads},
    {"zanvel.vas.service.getServTimes", SessionUse::Required, &VasServiceGetServTimes, MethodEffect::Reads},
    {"zanvel.picture.get", SessionUse::Required, &PictureGet, MethodEffect::Reads},
    {"zanvel.picture.delete", SessionUse::Required, &PictureDelete, MethodEffect::Changes},
    {"zanvel.picture.category.get", SessionUse::Required, &PictureCategoryGet, MethodEffect::Reads},
};

}  // namespace

// Looks a method up by its whole name, upper and lower case included:
// "zanvel.vas.service.getServTimes" is found, the same name in lower case is not. The returned
// pointer leads into the constant table, so it stays valid for the whole run and nobody frees it.
// An unknown or empty name gives nullptr, which the caller has to test before it uses the handler.
const ZopMethod* FindZopMethod(std::string_view name) {
    // A walk through the rows in table order; the comparison is of the characters, so the name may
    // come from any buffer and need not outlive the call.
    for (const ZopMethod& method : kMethods)
        if (method.name == name)
            return &method;
    // No row matched; this is an ordinary result for a name a client got wrong, so it is returned
    // and not thrown.
    return nullptr;
}

}  // namespace zvsandbox
