/*
 * Walks a data root for .db files and gathers what their tables hold into one JSON object, reading
 * them through SQLite directly. DumpStores opens one connection per file and runs the integrity
 * check on it; for the two store names it knows, it then runs fixed queries whose rows land under
 * fixed keys. A failing file or query leaves its reason in the result and the walk goes on, so one
 * damaged store does not hide the others.
 */
#include "StoreDump.h"

#include "database/DatabaseCfg.h"
#include "dbcommon/DbPageScrambler.h"
#include "dbcommon/PageCodec.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <sqlite3.h>

#include <string>
#include <vector>

namespace powercut {

namespace {

// Owns one SQLite handle for as long as it lives; copying is deleted because two owners would
// close the same handle twice.
class CReadConnection {
public:
    explicit CReadConnection(const QString& path) {
        // Read-write, since rolling back a hot journal writes to the file, but without the create
        // flag, so a missing file is an error and no empty store appears. A damaged file can still
        // open here, as SQLite reads its pages only when a statement needs them.
        m_result = sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~CReadConnection() { sqlite3_close_v2(m_db); }
    CReadConnection(const CReadConnection&) = delete;
    CReadConnection& operator=(const CReadConnection&) = delete;

    bool Opened() const { return m_result == SQLITE_OK; }
    // The handle is null only when SQLite had no memory for it; the text then has to come from the
    // result code.
    std::string Error() const { return m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(m_result); }

    // Every row of the query, its columns by the given names (texts, or integers for names ending in "#").
    bool Rows(const char* sql, const std::vector<std::string>& names, nlohmann::json& rows, std::string& error) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            error = std::string(sql) + ": " + sqlite3_errmsg(m_db);
            return false;
        }
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            nlohmann::json row = nlohmann::json::object();
            for (size_t i = 0; i < names.size(); ++i) {
                std::string name = names[i];
                if (!name.empty() && name.back() == '#') {
                    name.pop_back();
                    row[name] = sqlite3_column_int64(statement, int(i));
                } else {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, int(i)));
                    // SQLite keeps this text only until the next step, so it is copied; a NULL
                    // column becomes an empty string.
                    row[name] = text ? std::string(text) : std::string();
                }
            }
            rows.push_back(std::move(row));
        }
        // The loop also ends on an error, with the rows read so far kept; the message is taken
        // before finalize, while it still describes the failed step.
        if (step != SQLITE_DONE)
            error = std::string(sql) + ": " + sqlite3_errmsg(m_db);
        sqlite3_finalize(statement);
        return step == SQLITE_DONE;
    }

    // The integrity check's lines joined, "ok" for a sound file.
    std::string Integrity() {
        nlohmann::json rows = nlohmann::json::array();
        std::string error;
        if (!Rows("PRAGMA integrity_check", {"line"}, rows, error))
            return error;
        std::string text;
        for (const nlohmann::json& row : rows)
            text += (text.empty() ? "" : "; ") + row["line"].get<std::string>();
        // One line, short enough for a report of many cuts.
        for (char& c : text)
            if (c == '\n')
                c = ' ';
        return text.size() > 300 ? text.substr(0, 300) + "..." : text;
    }

private:
    sqlite3* m_db = nullptr;
    int m_result = SQLITE_ERROR;
};

// Stores the rows under the key even when the query failed, so a half-read table shows its
// readable part beside the reason in "errors".
void Read(CReadConnection& store, const char* sql, const std::vector<std::string>& names, const char* key,
          nlohmann::json& dump) {
    std::string error;
    nlohmann::json rows = nlohmann::json::array();
    if (!store.Rows(sql, names, rows, error))
        dump["errors"].push_back(error);
    dump[key] = rows;
}

}  // namespace

nlohmann::json DumpStores(const QString& dataRoot) {
    // Set before any store is opened, so all the connections below read under the same setting.
    SetPageCodec(GetDatabaseCfg()->Misc.Encrypted.load() != 0 ? ScrambleDbPage : nullptr);
    // Every key starts as an empty array, so a root without stores still gives the full shape.
    nlohmann::json dump = {{"files", nlohmann::json::array()},  {"errors", nlohmann::json::array()},
                           {"goods", nlohmann::json::array()},  {"pictures", nlohmann::json::array()},
                           {"videos", nlohmann::json::array()}, {"goods_intents", nlohmann::json::array()},
                           {"trades", nlohmann::json::array()}, {"trade_intents", nlohmann::json::array()}};
    QDirIterator files(dataRoot, {QStringLiteral("*.db")}, QDir::Files, QDirIterator::Subdirectories);
    const QDir root(dataRoot);
    while (files.hasNext()) {
        const QString path = files.next();
        const std::string relative = root.relativeFilePath(path).toStdString();
        CReadConnection store(path);
        if (!store.Opened()) {
            dump["files"].push_back({{"path", relative}, {"integrity", "cannot open: " + store.Error()}});
            continue;
        }
        // First, as the next start's first read does: a journal left hot rolls back here.
        dump["files"].push_back({{"path", relative}, {"integrity", store.Integrity()}});
        const QString name = QFileInfo(path).fileName();
        // Stores with other names get the integrity check alone. In each query the names pair with
        // the selected columns by position, so the two lists must change together.
        if (name == u"User4.db") {
            Read(store, "SELECT ClientId, Title, NumberId FROM Goods", {"client_id", "title", "number_id#"}, "goods",
                 dump);
            Read(store, "SELECT GoodsId, Type, PicIndex, Properties, ImgStatus FROM PicUnit",
                 {"goods", "type#", "index#", "properties", "status#"}, "pictures", dump);
            Read(store, "SELECT GoodsId, VideoId, VideoStatus FROM VideoUnit", {"goods", "video_id#", "status#"},
                 "videos", dump);
            Read(store, "SELECT Record, Operation, OpKey FROM SendIntent", {"record", "operation", "key"},
                 "goods_intents", dump);
        } else if (name == u"Trade.db") {
            Read(store, "SELECT tid, status FROM Trades", {"tid", "status"}, "trades", dump);
            Read(store, "SELECT Record, Operation, OpKey FROM SendIntent", {"record", "operation", "key"},
                 "trade_intents", dump);
        }
    }
    return dump;
}

}  // namespace powercut
