/*
 * Reads a member's profile and finds out which paid services the member has. `GetUserInfo` copies
 * the user record and folds the shop-suite answers into `Is_Service_W_Shop`. The three media
 * checks each pass one bit and its service codes to `CheckMediaService`, which keeps the bits in
 * the member's store, so that a failed query falls back on the last known answer.
 */
#include "app/core/dataservice/WebKiss.h"

#include "app/core/UserCenter.h"
#include "app/core/dataservice/ResultCodes.h"
#include "app/core/dataservice/WebKissController.h"
#include "common/NetworkCfg.h"

namespace {

const QString kUserFields = QStringLiteral(
    "user_id,type,item_img_num,item_img_size,prop_img_num,prop_img_size,promoted_type,vertical_market,"
    "consumer_protection,manage_book,fine_goods,sign_consumer_protection,is_lightning_consignment");
const QString kServiceTimesFields = QStringLiteral("total_num,left_num");

// The shop-service bits of Is_Service_W_Shop.
constexpr int32_t kShopCategoryPermission = 4;
constexpr int32_t kShopConsumerProtection = 8;
constexpr int32_t kShopFineGoods = 0x10;
constexpr int32_t kShopSignedConsumerProtection = 0x20;

// The answer of a service the member has not subscribed to.
constexpr int64_t kServiceNotSubscribed = 15;
// The answer of a shop service the member has no suite of.
constexpr int64_t kNoShopSuite = 630;

// The MediaSupport bits.
constexpr int32_t kMediaPictureSpace = 1;
constexpr int32_t kMediaVideo = 2;
constexpr int32_t kMediaFlash = 4;

}  // namespace

// When the user query fails, `info` is left untouched. The suite look-ups use a code of their own,
// so their failure shows only in `Is_Service_W_Shop`, not in `code`.
void CWebKiss::GetUserInfo(const QString& nick, SUserInfo& info, QString& code, QString& message) {
    ZopUserRecord user;
    m_controller->GetUser(nick, user, code, message);
    if (!IsSuccessCode(code))
        return;
    info.UserId = user.user_id;
    info.UserName = nick;
    info.UserType = user.user_type;
    info.PicCount = user.item_img_num;
    info.PicSize = user.item_img_size;
    info.SkuPicCount = user.prop_img_num;
    info.SkuPicSize = user.prop_img_size;
    info.promotedType_ = user.promoted_type;
    info.VerticalMarket = user.vertical_market;
    info.FastDeliver_ = user.is_lightning_consignment;
    // These bits are added to the value the caller passed in: from 0, both flags give 0x10 | 0x20
    // = 0x30. They last only if the first suite look-up succeeds, as the later outcomes assign the
    // whole value.
    if (user.fine_goods)
        info.Is_Service_W_Shop |= kShopFineGoods;
    if (user.sign_consumer_protection)
        info.Is_Service_W_Shop |= kShopSignedConsumerProtection;

    int32_t suiteId = 0;
    QString suiteCode, suiteMessage;
    GetSuites(QStringLiteral("App_Service_W_Shop"), suiteId, suiteCode, suiteMessage);
    if (IsSuccessCode(suiteCode)) {
        if (user.consumer_protection)
            info.Is_Service_W_Shop |= kShopConsumerProtection;
        if (user.manage_book)
            info.Is_Service_W_Shop |= kShopCategoryPermission;
        return;
    }
    for (const QString& service :
         {QStringLiteral("App_Service_W_Shop_Extend"), QStringLiteral("App_Service_W_Shop_Venture")}) {
        // Each pass overwrites `suiteCode`, so when both fail, the last answer chooses between 0
        // and -1 below.
        GetSuites(service, suiteId, suiteCode, suiteMessage);
        if (IsSuccessCode(suiteCode)) {
            info.Is_Service_W_Shop = 1;
            return;
        }
    }
    // -1: not known (the shop-service answers failed); the user centre then keeps what it knew.
    info.Is_Service_W_Shop = IsZopErrorNumber(suiteCode, kNoShopSuite) ? 0 : -1;
}

// Returns false without asking when no member is logged in or the store is missing. The codes are
// alternatives, and one subscribed service is enough. For bit 2 and a stored 1, a success gives 1
// | 2 = 3.
bool CWebKiss::CheckMediaService(int32_t bit, const std::vector<QString>& serviceCodes) {
    IUserCenter* center = GetUserCenter();
    ILoginedUser* user = center ? center->GetLoginedUser() : nullptr;
    CUserDB* store = user ? user->GetUserDB() : nullptr;
    if (!store)
        return false;
    const QString nick = user->GetNick();
    int32_t media = store->GetMediaSupport(nick);
    for (std::size_t i = 0; i < serviceCodes.size(); ++i) {
        ZopServiceTimes times;
        QString code, message;
        ZopSpaceInfoRequest request;
        request.fields = kServiceTimesFields;
        request.serv_code = serviceCodes[i];
        m_controller->GetUserSpaceInfo(request, times, code, message);
        if (IsSuccessCode(code)) {
            media |= bit;
            break;
        }
        if (!IsZopErrorNumber(code, kServiceNotSubscribed))
            break;  // any other failure tells nothing: the bit stays as it was
        // Reached with the last code only if every earlier one was answered as not subscribed;
        // only then is the bit cleared, for example 3 & ~2 = 1.
        if (i + 1 == serviceCodes.size())
            media &= ~bit;
    }
    store->SetMediaSupport(nick, media);
    // After an inconclusive answer this is the bit as it was stored before.
    return (media & bit) != 0;
}

void CWebKiss::CheckVideoService(bool& available) {
    available = CheckMediaService(kMediaVideo, {QStringLiteral("ISV_VIDEO_TUDOU"), QStringLiteral("ISV_VIDEO_56"),
                                                QStringLiteral("ISV_VIDEO_KU6"), QStringLiteral("ISV_VIDEO_YOUKU")});
}

void CWebKiss::CheckFlashService(bool& available) {
    available = CheckMediaService(kMediaFlash, {QStringLiteral("ISV_FLASH_123SHOW")});
}

void CWebKiss::CheckPictureSpaceService(bool& available) {
    available = CheckMediaService(kMediaPictureSpace, {GetNetworkCfg()->ZOPServer.ZOPAppSeviceSpace});
}
