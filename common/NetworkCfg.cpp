/*
 * Pins the number of sections and keys of the network settings at compile time and turns the text
 * of ZVQM_Timeout into milliseconds. When a section gains or loses a key, the build stops until
 * its count here is changed too.
 */
#include "common/NetworkCfg.h"

#include <algorithm>

QUILLMATE_SETTINGS_HOLDERS_INSTANTIATE(CNetworkCfg);

static_assert(SettingsLayout<CNetworkCfg>().size() == 6, "network.ini has six sections");
static_assert(SettingsSectionKeys<CNetworkCfg>(u"CommunicateMode") == 6, "CommunicateMode has 6 keys");
static_assert(SettingsSectionKeys<CNetworkCfg>(u"LoginServer") == 25, "LoginServer has 25 keys");
static_assert(SettingsSectionKeys<CNetworkCfg>(u"AuctionWSServer") == 25, "AuctionWSServer has 25 keys");
static_assert(SettingsSectionKeys<CNetworkCfg>(u"HttpOption") == 14, "HttpOption has 14 keys");
static_assert(SettingsSectionKeys<CNetworkCfg>(u"ZOPServer") == 53, "ZOPServer has 53 keys");
static_assert(SettingsSectionKeys<CNetworkCfg>(u"OtherWebUrl") == 8, "OtherWebUrl has 8 keys");
static_assert(CountTaggedSettingKeys<CNetworkCfg>(CNetworkCfg::kZopMethodTag) == 41, "ZOPServer names 41 ZOP methods");

QString GetNetworkIniPath() { return SettingsFilePath<CNetworkCfg>(); }

int64_t ZvqmTimeoutMilliseconds(const CNetworkCfg& cfg) {
    const QString& text = cfg.CommunicateMode.ZVQM_Timeout;
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == u' ' || text.at(i) == u'\t'))
        ++i;
    // Seconds saturate far above any sensible wait, so a long run of digits cannot overflow.
    constexpr int64_t kMaxSeconds = int64_t(1) << 40;
    int64_t seconds = 0;
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i)
        seconds = std::min(kMaxSeconds, seconds * 10 + (text.at(i).unicode() - u'0'));
    // The cap of 2^40 keeps the step before std::min near 1.1e13 and this product near 1.1e15,
    // both well inside int64_t. For " 20s" the blank is skipped, seconds goes 2, then 20, the loop
    // stops at "s" and the result is 20000.
    return seconds * 1000;
}
