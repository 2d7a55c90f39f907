#pragma once
// The member's picture space as a quota, and the marketplace's refusals of goods it will not publish.
//
// The space is the shop's "services" entry of the picture-space service (`kPictureSpaceService`):
// {"total_num": capacity, "left_num": remaining, "state": ..}, both counts in bytes. Every picture
// uploaded into the space lowers left_num by its size and a deleted one gives its size back; an upload
// larger than what is left is refused with the marketplace's "PICTURE_OVER_AVAILSPACE" answer. "state"
// "not_ordered" or "expired" makes the usage question and every upload into the space fail with code 15
// and a sub-code ending in ":2001" or ":2006". A member whose data names no picture space is answered
// as not ordered when it asks for its usage; its uploads stay unlimited, as the demo members' item
// pictures always were.
//
//   POST /__control/picture-space  {"nick":..,"capacity":N,"left":N,"state":"ordered"|"not_ordered"|"expired"}
//                                  (all but nick optional) sets the member's space: a new capacity keeps
//                                  the bytes already used unless "left" is given too; answers
//                                  {"total_num","left_num","state"}
//
// Refusals: the fault "refuse_item" (Faults.h) with "reason" "old_goods" or "goods_deleted" refuses the
// next zanvel.item.vip.add or .update (of the member "nick" only, when given; of one "method", when
// given) with code 530 and a sub-code whose converted form (`RefusalCode`) the stand-in's network.ini
// names as RetOldGoods and RetGoodsDeleted, so that the program reads them as the marketplace means them.

#include "sandbox/Faults.h"
#include "sandbox/Marketplace.h"
#include "sandbox/NetworkIni.h"
#include "sandbox/SandboxServer.h"
#include "sandbox/ZopMethods.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zvsandbox {

inline constexpr char kPictureSpaceService[] = "APP_SERVICE_ALBUM";

// The answer to the usage question of a space that cannot be used; nullopt when it can.
std::optional<ZopError> PictureSpaceRefusal(const Member& member);

// Takes `bytes` off the space of the member for an upload into it; throws the marketplace's refusal
// when the space is not ordered, expired or has less room left.
void ChargePictureSpace(Member& member, uint64_t bytes);
// Gives the bytes of a deleted picture of the space back.
void ReleasePictureSpace(Member& member, uint64_t bytes);

// The refusal a scripted "refuse_item" fault makes of this add or update, taking the fault; nullopt
// when none applies.
std::optional<ZopError> TakeItemRefusal(FaultScript& faults, std::string_view path, std::string_view method,
                                        std::string_view nick);
bool IsItemRefusalReason(std::string_view reason);
// The code the program makes of a refusal ("code:530,subcode:..."); reason "old_goods" or "goods_deleted".
std::string RefusalCode(std::string_view reason);
// The network.ini settings that name the refusals' codes.
std::vector<IniSetting> RefusalIniSettings();

void RegisterPictureSpaceControl(SandboxServer& server);

}  // namespace zvsandbox
