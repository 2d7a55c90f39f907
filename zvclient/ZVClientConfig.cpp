/*
 * Turns the product-server section of the client's settings into the structure the framework works
 * with. ZVFrameworkSettings passes the currently held configuration through ToFrameworkSettings,
 * and answers the structure's own defaults when there is none.
 */
#include "zvclient/ZVClientConfig.h"

#include <algorithm>

QUILLMATE_SETTINGS_HOLDERS_INSTANTIATE(CZVClientConfig);

namespace {

// Raises 0 to 1 and leaves every other value alone.
uint32_t AtLeastOne(uint32_t value) { return std::max<uint32_t>(1, value); }

}  // namespace

SZVFrameworkSettings ToFrameworkSettings(const CZVClientConfig& config) {
    const auto& source = config.ProductServer;
    SZVFrameworkSettings settings;
    const QByteArray key = source.InitialKey.toUtf8();
    settings.initialKey.assign(key.constData(), std::size_t(key.size()));
    // Only the low byte counts: 256 becomes 0, 511 becomes 255.
    settings.keyFiller = uint8_t(source.KeyFiller & 0xFFu);
    settings.maxPackageBytes = source.MaxPackageBytes;
    settings.keepAliveMs = AtLeastOne(source.KeepAliveMs);
    settings.receiveTimeoutMs = source.ReceiveTimeoutMs;
    settings.reconnectDelayMs = AtLeastOne(source.ReconnectDelayMs);
    settings.reconnectAttempts = AtLeastOne(source.ReconnectAttempts);
    settings.connectTimeoutMs = AtLeastOne(source.ConnectTimeoutMs);
    settings.startPauseMs = source.StartPauseMs;
    settings.readyPollMs = AtLeastOne(source.ReadyPollMs);
    return settings;
}

SZVFrameworkSettings ZVFrameworkSettings() {
    const auto config = CAutoLoadConfigIni<CZVClientConfig>::instance().Get();
    return config ? ToFrameworkSettings(*config) : SZVFrameworkSettings();
}
