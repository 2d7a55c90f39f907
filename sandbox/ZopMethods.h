#pragma once
// What a method of the ZOP gateway is: its name, whether it needs a member's session, and the handler
// that answers it. The gateway has checked the application key, the signature and the session before a
// handler runs. The methods themselves are listed in ZopMethodTable.cpp, one line each.

#include "sandbox/Marketplace.h"
#include "sandbox/WireText.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zvsandbox {

// An error answer; handlers throw it and the gateway answers it as "error_response".
struct ZopError {
    int code = 0;
    std::string msg;
    std::string subCode;
    std::string subMsg;
};

// The error codes of the gateway. The client gives 26 and 27 their meaning (renew the session), and
// 15 and 630 (no subscription); the others are this marketplace's.
namespace zop_error {
inline constexpr int kServiceNotSubscribed = 15;
inline constexpr int kMissingMethod = 21;
inline constexpr int kInvalidMethod = 22;
inline constexpr int kMissingSignature = 24;
inline constexpr int kInvalidSignature = 25;
inline constexpr int kMissingSession = 26;
inline constexpr int kInvalidSession = 27;
inline constexpr int kMissingAppKey = 28;
inline constexpr int kInvalidAppKey = 29;
inline constexpr int kMissingArgument = 40;
inline constexpr int kInvalidArgument = 41;
inline constexpr int kSuiteNotSubscribed = 630;
// A trade operation that the trade's state does not allow: a second consignment, a second rating.
inline constexpr int kTradeRefused = 560;
}  // namespace zop_error

ZopError MissingArgument(const std::string& name);
ZopError InvalidArgument(const std::string& name, const std::string& why);

struct UploadedFile {
    std::string field;
    std::string filename;
    std::string contentType;
    std::string bytes;
};

// One gateway request as a handler sees it.
struct ZopCall {
    const ParamMap& params;
    const std::vector<UploadedFile>& files;
    Marketplace& market;
    std::string method;
    std::string sessionNick;  // the session's member; empty for a public method called without session

    bool Has(const std::string& name) const { return params.count(name) != 0; }
    std::string Param(const std::string& name) const;  // empty when absent
    std::string RequireParam(const std::string& name) const;
    std::optional<int64_t> Int64Param(const std::string& name) const;   // throws InvalidArgument on a non-number
    const UploadedFile* File(const std::string& preferredField) const;  // that field, else the only file
};

enum class SessionUse {
    Public,    // answered without a session; a session that is sent must still be alive
    Required,  // answered only within a live session
};

// Whether a method changes what the marketplace keeps (a shop's items, trades or pictures): the stand-in writes
// its kept state after each request of a method that does (StateFile.h).
enum class MethodEffect {
    Reads,
    Changes,
};

using ZopHandler = nlohmann::json (*)(ZopCall& call);

struct ZopMethod {
    std::string_view name;
    SessionUse session;
    ZopHandler handler;
    MethodEffect effect;
};

const ZopMethod* FindZopMethod(std::string_view name);

// Reference data (ZopMethodsReference.cpp), trades (ZopMethodsTrades.cpp), subscriptions and the picture
// space (ZopMethodsServices.cpp).
nlohmann::json ItemcatsGet(ZopCall& call);
nlohmann::json ItemcatsAuthorizeGet(ZopCall& call);
nlohmann::json ItempropsGet(ZopCall& call);
nlohmann::json ItempropvaluesGet(ZopCall& call);
nlohmann::json ItemcatFeaturesGet(ZopCall& call);
nlohmann::json SellercatsListGet(ZopCall& call);
nlohmann::json DeliveryTemplatesGet(ZopCall& call);
nlohmann::json ProductGet(ZopCall& call);
nlohmann::json ProductsSearch(ZopCall& call);
nlohmann::json TradesSoldIncrementGet(ZopCall& call);
nlohmann::json TradeFullinfoGet(ZopCall& call);
nlohmann::json LogisticsCompaniesGet(ZopCall& call);
nlohmann::json DeliverySend(ZopCall& call);
nlohmann::json DeliveryCodSend(ZopCall& call);
nlohmann::json TraderateListAdd(ZopCall& call);
nlohmann::json SuitesGet(ZopCall& call);
nlohmann::json VasServiceGetServTimes(ZopCall& call);
nlohmann::json PictureGet(ZopCall& call);
nlohmann::json PictureDelete(ZopCall& call);
nlohmann::json PictureCategoryGet(ZopCall& call);

// The root key of a method's answer: the name without the "zanvel." prefix, dots turned into
// underscores, and "_response" appended ("zanvel.time.get" -> "time_get_response").
std::string ZopResponseKey(std::string_view method);

// An address as answers give it: picture paths of the data ("i1/...") become addresses on the
// picture host; anything else stays.
std::string AbsolutePictureUrl(const Marketplace& market, const std::string& address);

}  // namespace zvsandbox
