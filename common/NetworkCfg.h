#pragma once
// The network settings, "network.ini": how requests reach the marketplace (product server, plain HTTP,
// or the product server with HTTP as fallback), the marketplace's endpoints, the login form texts, the
// name of every ZOP method the program calls, HTTP time-outs, answer size limits, retries, pacing and picture limits.
//
// One object is loaded once per run over the built-in defaults and never changed afterwards, so
// readers on any thread read its members without a lock. The program never writes the file, and no
// value is checked when it is loaded: readers use what they find.

#include "common/ConfigHolder.h"

#include <QString>

#include <algorithm>

#include <cstdint>
#include <string_view>

class CNetworkCfg {
public:
    // One record per ini section, one member per key, named like the key.
#define SETTINGS_TABLE "common/NetworkCfgTable.inc"
#include "common/SettingsSections.inc"
#undef SETTINGS_TABLE

    static QString SettingsFileName() { return QStringLiteral("network.ini"); }

    // Only ever loaded: the file is never written back. Sections are visited in the file's record order.
    static constexpr bool kSettingsNeverWritten = true;
    static constexpr auto SettingsSections() { return TableSections<CNetworkCfg>(); }

    // The tag of the keys naming a ZOP method, each put unchanged into the "method" parameter of its
    // request.
    static constexpr std::string_view kZopMethodTag = "ZopMethod";
};

QUILLMATE_SETTINGS_HOLDERS(CNetworkCfg);

// The configurations folder followed by "network.ini".
QString GetNetworkIniPath();

// A counted snapshot of the network settings (loaded on the first call).
inline ref_ptr<CNetworkCfg> GetNetworkCfg() { return CAutoLoadConfigIni<CNetworkCfg>::instance().Get(); }

// The text switches of CommunicateMode compare exactly, case included: "true" or "1" is not "TRUE".
// The communicator log and the ZOP notification log are kept only for exactly "TRUE".
inline bool IsZopNotifyLogOn(const CNetworkCfg& cfg) { return cfg.CommunicateMode.ZopNotifyLog == u"TRUE"; }
// The product-server client keeps its own log only for exactly "TRUE".
inline bool IsNetworkLogOn(const CNetworkCfg& cfg) { return cfg.CommunicateMode.NetworkLog == u"TRUE"; }
// Only exactly "FALSE" asks the product-server client for plain framing; anything else keeps encryption.
inline bool IsPlainFraming(const CNetworkCfg& cfg) { return cfg.CommunicateMode.Encrypt == u"FALSE"; }

// How many times a marketplace request is attempted. A setting below 1 would send nothing at all, so it
// is taken as 1.
inline int32_t ZopAttemptCount(const CNetworkCfg& cfg) { return std::max(1, cfg.AuctionWSServer.ZopRetryTimes); }

// The product-server wait of ZVQM_Timeout in milliseconds. The text is read leniently: the decimal
// digits it starts with (after blanks) count as seconds, so "20s" is 20 seconds and a text without
// leading digits is 0.
int64_t ZvqmTimeoutMilliseconds(const CNetworkCfg& cfg);
