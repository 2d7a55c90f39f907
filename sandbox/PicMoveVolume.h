#pragma once
// The picture-move volume service: POST /picture/pmove/picture_move_volume.htm with user_id, volume and
// timestamp, signed with the secret kPicMoveVolumeSecret (upper-case Base64 of the upper-case hex MD5 of
// the secret followed by the names and values in the order sent). A good report answers "ok" and goes to
// the request log with its user_id and volume; a wrong signature answers 403.

#include "sandbox/SandboxServer.h"

namespace zvsandbox {

// The 16 characters the stand-in shares with the client's PicMove.ini.
inline constexpr char kPicMoveVolumeSecret[] = "ZVSANDBOXVOLUME1";

void RegisterPicMoveVolume(SandboxServer& server);

}  // namespace zvsandbox
