#pragma once
// The control interface through which tests script the stand-in; every answer is JSON.
//   POST /__control/faults             add a fault (see Faults.h); {"id":n}
//   GET  /__control/faults             the faults still active
//   POST /__control/faults/clear       remove every fault
//   POST /__control/sessions/expire    {"nick":..} ends that member's sessions, {} every session
//   POST /__control/check-code         {"nick":..,"required":true|false} asks for a check code or not
//   POST /__control/user             {"nick":..,"set":{"sign_consumer_protection":true,..}} changes fields of
//                                      the member's user record as the marketplace would after a signing
//   POST /__control/shop               {"nick":..,"items":N} gives the member's shop N items generated from
//                                      its seed file (ShopGenerator.h), none of its others;
//                                      its seed file (ShopGenerator.h) with the keys of "seed" (optional)
//                                      laid over it, e.g. {"main_pictures":[9,11]};
//                                      {"nick":..,"reset":true} its items of the data file again
//   POST /__control/trades             {"nick":..,"trades":N,"orders":K} gives the member N trades made from
//                                      its trade seed (TradeGenerator.h), K order lines each, none of its others
//   POST /__control/trade              {"nick":..,"tid":..,"set":{"status":..,"seller_rate":..,"end_time":..,
//                                      "receiver_name":..,..}} changes the trade as the marketplace would, its
//                                      "modified" becoming the clock's time (unless set), and answers it
//   POST /__control/item               {"nick":..,"num_iid":..,"set":{"title":..,"price":..,"modified":..}}
//                                      changes the item, its "modified" becoming the clock's time (unless set);
//                                      "answer_without_ids":true makes item.get leave out its iid and num_iid;
//                                      {"nick":..,"num_iid":..,"delete":"deleted"|"missing"} deletes it: item.get
//                                      then answers 530 with the deleted or the not-found sub-code
//   POST /__control/clock              {"now":"YYYY-MM-DD hh:mm:ss"} pins the stand-in's clock there (it stands
//                                      still); {} lets it follow the system clock; answers {"now":..,"pinned":..}
//   GET  /__control/clock              the same answer
//   POST /__control/authorize          {"nick":..,"cids":[..],"brands":[..]} the categories and brands the
//                                      member's authorisation answer names (absent: the whole catalogue)
//   POST /__control/picture-space      the member's picture space: capacity, bytes left, ordered or not
//                                      (registered by PictureSpaceQuota.h)
//   GET  /__control/checkcode          the code of the last check-code picture, {"code":".."}
//   GET  /__control/requests           the requests received (see RequestLog.h)
//   POST /__control/requests/clear     forget them
//   GET  /__control/network-ini        network.ini settings pointing at this stand-in (ini text), the
//                                      same that --network-ini writes (RegisterNetworkIniControl)
//   POST /__control/reset              reload the data file; forget faults, sessions, logins, requests;
//                                      {"now":..} pins the clock there first (the data file's trades are dated
//                                      against it), {} lets it follow the system clock
//   POST /__control/shutdown           stop serving and end the process

#include "sandbox/NetworkIni.h"
#include "sandbox/SandboxServer.h"

#include <functional>

namespace zvsandbox {

void RegisterControlService(SandboxServer& server, std::function<void()> shutdown);
// Registered once the settings are known, that is after the product server has its port.
void RegisterNetworkIniControl(SandboxServer& server, std::vector<IniSetting> settings);

}  // namespace zvsandbox
