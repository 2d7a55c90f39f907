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

class CNetworkCfg {
public:
    // One record per ini section, one member per key, named like the key.
#define NETWORK_SECTION(name) struct S##name {
#define NETWORK_SECTION_END \
    }                       \
    ;
#define NETWORK_TEXT(section, key, text) QString key = QStringLiteral(text);
#define NETWORK_METHOD(section, key, text) QString key = QStringLiteral(text);
#define NETWORK_INT(section, key, value) int32_t key = value;
#define NETWORK_ULONG(section, key, value) uint32_t key = value;
#define NETWORK_BOOL(section, key, value) bool key = value;
#include "common/NetworkCfgTable.inc"
#undef NETWORK_SECTION
#undef NETWORK_SECTION_END
#undef NETWORK_TEXT
#undef NETWORK_METHOD
#undef NETWORK_INT
#undef NETWORK_ULONG
#undef NETWORK_BOOL

#define NETWORK_SECTION(name) S##name name;
#define NETWORK_SECTION_END
#define NETWORK_TEXT(section, key, text)
#define NETWORK_METHOD(section, key, text)
#define NETWORK_INT(section, key, value)
#define NETWORK_ULONG(section, key, value)
#define NETWORK_BOOL(section, key, value)
#include "common/NetworkCfgTable.inc"
#undef NETWORK_SECTION
#undef NETWORK_SECTION_END
#undef NETWORK_TEXT
#undef NETWORK_METHOD
#undef NETWORK_INT
#undef NETWORK_ULONG
#undef NETWORK_BOOL

    static QString SettingsFileName() { return QStringLiteral("network.ini"); }

    // Load list only: the file is never written back. Sections are visited in the file's record order.
    template <class Self, class Binder>
    static void BindSettings(Self& self, Binder& b) {
        static_assert(!Binder::kSaving, "network.ini is never written");
#define NETWORK_SECTION(name) b.Section(QStringLiteral(#name));
#define NETWORK_SECTION_END
#define NETWORK_TEXT(section, key, text) b.Key(QStringLiteral(#key), self.section.key);
#define NETWORK_METHOD(section, key, text) b.Key(QStringLiteral(#key), self.section.key);
#define NETWORK_INT(section, key, value) b.Key(QStringLiteral(#key), self.section.key);
#define NETWORK_ULONG(section, key, value) b.Key(QStringLiteral(#key), self.section.key);
#define NETWORK_BOOL(section, key, value) b.Key(QStringLiteral(#key), self.section.key);
#include "common/NetworkCfgTable.inc"
#undef NETWORK_SECTION
#undef NETWORK_SECTION_END
#undef NETWORK_TEXT
#undef NETWORK_METHOD
#undef NETWORK_INT
#undef NETWORK_ULONG
#undef NETWORK_BOOL
    }

    // Keys per section, in the file's record order.
    static constexpr int kKeysPerSection[] = {
#define NETWORK_SECTION(name) 0
#define NETWORK_SECTION_END ,
#define NETWORK_TEXT(section, key, text) +1
#define NETWORK_METHOD(section, key, text) +1
#define NETWORK_INT(section, key, value) +1
#define NETWORK_ULONG(section, key, value) +1
#define NETWORK_BOOL(section, key, value) +1
#include "common/NetworkCfgTable.inc"
#undef NETWORK_SECTION
#undef NETWORK_SECTION_END
#undef NETWORK_TEXT
#undef NETWORK_METHOD
#undef NETWORK_INT
#undef NETWORK_ULONG
#undef NETWORK_BOOL
    };
    static constexpr int kSectionCount = int(sizeof kKeysPerSection / sizeof kKeysPerSection[0]);

    // The keys naming a ZOP method, each put unchanged into the "method" parameter of its request.
    static constexpr int kZopMethodCount = 0
#define NETWORK_SECTION(name)
#define NETWORK_SECTION_END
#define NETWORK_TEXT(section, key, text)
#define NETWORK_METHOD(section, key, text) +1
#define NETWORK_INT(section, key, value)
#define NETWORK_ULONG(section, key, value)
#define NETWORK_BOOL(section, key, value)
#include "common/NetworkCfgTable.inc"
#undef NETWORK_SECTION
#undef NETWORK_SECTION_END
#undef NETWORK_TEXT
#undef NETWORK_METHOD
#undef NETWORK_INT
#undef NETWORK_ULONG
#undef NETWORK_BOOL
        ;
};

static_assert(CNetworkCfg::kSectionCount == 6, "network.ini has six sections");
static_assert(CNetworkCfg::kKeysPerSection[0] == 6, "CommunicateMode has 6 keys");
static_assert(CNetworkCfg::kKeysPerSection[1] == 23, "LoginServer has 23 keys");
static_assert(CNetworkCfg::kKeysPerSection[2] == 24, "AuctionWSServer has 24 keys");
static_assert(CNetworkCfg::kKeysPerSection[3] == 12, "HttpOption has 12 keys");
static_assert(CNetworkCfg::kKeysPerSection[4] == 53, "ZOPServer has 53 keys");
static_assert(CNetworkCfg::kKeysPerSection[5] == 6, "OtherWebUrl has 6 keys");
static_assert(CNetworkCfg::kZopMethodCount == 41, "ZOPServer names 41 ZOP methods");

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
