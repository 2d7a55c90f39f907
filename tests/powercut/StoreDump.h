#pragma once
// What the power-cut checks read of a data root's stores, straight from the files through the program's
// page transform and nothing else of the program (so a damaged store shows as it is, and the program's own
// opening writes nothing first): each store file's integrity check, the goods with their pictures and
// videos, the trades, and the open rows of both intent journals. A file that cannot be read adds its reason
// under "errors". Any thread, in a process that may already have stores open.
//
// {"files": [{"path", "integrity"}], "goods": [{"client_id", "title", "number_id"}],
//  "pictures": [{"goods", "type", "index", "properties", "status"}], "videos": [{"goods", "video_id", "status"}],
//  "goods_intents" / "trade_intents": [{"record", "operation", "key"}], "trades": [{"tid", "status"}],
//  "errors": [text]}

#include <QString>

#include <nlohmann/json.hpp>

namespace powercut {

nlohmann::json DumpStores(const QString& dataRoot);

}  // namespace powercut
