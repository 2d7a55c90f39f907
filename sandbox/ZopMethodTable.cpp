// The methods the gateway answers. A new method is one line here and its handler in the file of its
// area (ZopMethodsSession.cpp, ZopMethodsPictures.cpp, ...). Names are matched exactly.

#include "sandbox/ZopMethods.h"

namespace zvsandbox {

// ZopMethodsSession.cpp
nlohmann::json TimeGet(ZopCall& call);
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

constexpr ZopMethod kMethods[] = {
    {"zanvel.time.get", SessionUse::Public, &TimeGet},
    {"zanvel.user.get", SessionUse::Required, &UserGet},
    {"zanvel.picture.upload", SessionUse::Required, &PictureUpload},
    {"zanvel.item.img.upload", SessionUse::Required, &ItemImageUpload},
    {"zanvel.item.propimg.upload", SessionUse::Required, &PropImageUpload},
    {"zanvel.items.download", SessionUse::Required, &ItemsDownload},
    {"zanvel.items.onsale.get", SessionUse::Required, &ItemsOnsaleGet},
    {"zanvel.items.inventory.get", SessionUse::Required, &ItemsInventoryGet},
    {"zanvel.item.get", SessionUse::Required, &ItemGet},
    {"zanvel.item.vip.add", SessionUse::Required, &ItemVipAdd},
    {"zanvel.item.vip.update", SessionUse::Required, &ItemVipUpdate},
    {"zanvel.item.joint.img", SessionUse::Required, &ItemJointImg},
    {"zanvel.item.joint.propimg", SessionUse::Required, &ItemJointPropImg},
    {"zanvel.item.img.delete", SessionUse::Required, &ItemImgDelete},
    {"zanvel.item.propimg.delete", SessionUse::Required, &ItemPropImgDelete},
    {"zanvel.item.video.upload", SessionUse::Required, &ItemVideoUpload},
    {"zanvel.item.video.delete", SessionUse::Required, &ItemVideoDelete},
    {"zanvel.itemcats.get", SessionUse::Public, &ItemcatsGet},
    {"zanvel.itemcats.authorize.get", SessionUse::Required, &ItemcatsAuthorizeGet},
    {"zanvel.itemprops.get", SessionUse::Public, &ItempropsGet},
    {"zanvel.itempropvalues.get", SessionUse::Public, &ItempropvaluesGet},
    {"zanvel.itemcat.features.get", SessionUse::Public, &ItemcatFeaturesGet},
    {"zanvel.sellercats.list.get", SessionUse::Public, &SellercatsListGet},
    {"zanvel.delivery.templates.get", SessionUse::Required, &DeliveryTemplatesGet},
    {"zanvel.product.get", SessionUse::Public, &ProductGet},
    {"zanvel.products.search", SessionUse::Public, &ProductsSearch},
    {"zanvel.trades.sold.increment.get", SessionUse::Required, &TradesSoldIncrementGet},
    {"zanvel.trade.fullinfo.get", SessionUse::Required, &TradeFullinfoGet},
    {"zanvel.logistics.companies.get", SessionUse::Public, &LogisticsCompaniesGet},
    {"zanvel.delivery.send", SessionUse::Required, &DeliverySend},
    {"zanvel.delivery.cod.send", SessionUse::Required, &DeliveryCodSend},
    {"zanvel.traderate.list.add", SessionUse::Required, &TraderateListAdd},
    {"zanvel.suites.get", SessionUse::Required, &SuitesGet},
    {"zanvel.vas.service.getServTimes", SessionUse::Required, &VasServiceGetServTimes},
    {"zanvel.picture.get", SessionUse::Required, &PictureGet},
    {"zanvel.picture.delete", SessionUse::Required, &PictureDelete},
    {"zanvel.picture.category.get", SessionUse::Required, &PictureCategoryGet},
};

}  // namespace

const ZopMethod* FindZopMethod(std::string_view name) {
    for (const ZopMethod& method : kMethods)
        if (method.name == name)
            return &method;
    return nullptr;
}

}  // namespace zvsandbox
