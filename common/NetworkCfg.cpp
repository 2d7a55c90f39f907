#include "common/NetworkCfg.h"

#include <algorithm>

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
    return seconds * 1000;
}
