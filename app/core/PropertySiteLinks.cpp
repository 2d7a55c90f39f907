/*
 * Both addresses are read from the settings afresh on each call, fall back to the built-in default
 * when the holder has no configuration, and pass through WebAddressOnly last, so a caller gets the
 * whole address or an empty text.
 */
#include "app/core/PropertySiteLinks.h"

#include "common/CommonConfiguration.h"
#include "common/TextFormat.h"

#include <QUrl>

namespace {

QString WebAddressOnly(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    const bool web = url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") && !url.host().isEmpty();
    return web ? address : QString();
}

}  // namespace

QString CategoryNewProductAddress(int64_t categoryId) {
    const auto config = GetCommonConfigHolder().Get();
    // The reference keeps the temporary configuration alive until the function returns, so
    // FormatText can still use it.
    const QString& builtIn = CCommonConfiguration().SearchProduct.CategoryNewProductSite;
    const QString format = config ? config->SearchProduct.CategoryNewProductSite : builtIn;
    return WebAddressOnly(FormatText(format, builtIn, {static_cast<unsigned long long>(categoryId)}));
}

QString SignConsumerAddress() {
    const auto config = GetCommonConfigHolder().Get();
    return WebAddressOnly(config ? config->HelpInfor.SignConsumerUrl
                                 : CCommonConfiguration().HelpInfor.SignConsumerUrl);
}
