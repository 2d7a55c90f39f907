#pragma once
// The general settings, "common.ini": last login, business limits of goods data, language choice,
// marketplace page addresses, the trade synchronisation window and a few marketplace error codes.
// One object lives for the whole run; the UI thread changes LastLoginUser, LanguageID and AutoSelect in
// place and the file is written back at exit.

#include "common/ConfigHolder.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <cstdint>

class CCommonConfiguration {
public:
    struct SLogin {
        QString LastLoginUser;
        // Only the exact text "true" posts the browser login form to the secure address. The default is
        // the secure one, so a password never crosses the network in clear unless the seller asks.
        QString IsHttps = QStringLiteral("true");
    } Login;

    struct SMisc {
        uint32_t CalcFileHashBufSize = 32768;
        bool SaveLanguageFile = false;
    } Misc;

    struct SBizRules {
        int32_t StoryMaxChars = 4000;
        int32_t DescMaxChars = 25000;
        int32_t PostMaxBytes = 512000;
        int32_t TitleMaxBytes = 60;
        QString DescAppendHead = QStringLiteral(
            "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\" /></head>"
            "<body>%s</body></html>");
        int32_t DatamoveTopChosen = 100;
    } BizRules;

    struct SLanguage {
        bool AutoSelect = true;
        // Read by workers building marketplace requests while the UI thread may switch the language.
        std::atomic<int32_t> LanguageID{0};
    } Language;

    struct SHelpInfor {
        QString Url = QStringLiteral("https://help.zanvel.example/support/11933.htm");
        QString SignConsumerUrl = QStringLiteral("https://www.zanvel.example/prepay/sign_agreement.htm");
    } HelpInfor;

    struct STradesCheck {
        int32_t TradesCheckFrequence = 30;
        int32_t DownloadPerTime = 1;
    } TradesCheck;

    struct STradeManager {
        QString TradeManagerEnable = QStringLiteral("TRUE");
    } TradeManager;

    // The instant-messaging client: the path of its program file (empty: looked for beside this program).
    struct SMurmel {
        QString Program;
    } Murmel;

    struct SSearchProduct {
        QString SeeDetailInfo = QStringLiteral("https://sell.zanvel.example/auction/spu/detail.htm?");
        QString CategoryNewProductSite =
            QStringLiteral("https://sell.zanvel.example/auction/spu/add_spu.htm?cat_id=%I64u&pvs=");
    } SearchProduct;

    struct SUploadImage {
        QString NoGood = QStringLiteral("code:530,subcode:app.item-image-upload-service-error:ITEM_NOT_FOUND");
        QString NoItem = QStringLiteral("code:530,subcode:app.item-get-service-error:ITEM_NOT_FOUND");
        QString itemDeleted = QStringLiteral("code:530,subcode:app.item-is-delete:invalid-numIid-or-iid");
        // Result codes on which a picture or video call of a publish is sent again; empty texts match no code.
        QString WebServiceError;
        QString WebServiceFailed;
    } UploadImage;

    static QString SettingsFileName() { return QStringLiteral("common.ini"); }

    static constexpr auto SettingsSections() {
        using C = CCommonConfiguration;
        return std::tuple{
            KeySection(u"Login", &C::Login,
                       std::array{SettingKey(u"LastLoginUser", &SLogin::LastLoginUser),
                                  SettingKey(u"IsHttps", &SLogin::IsHttps)}),
            KeySection(u"Misc", &C::Misc,
                       std::array{SettingKey(u"CalcFileHashBufSize", &SMisc::CalcFileHashBufSize),
                                  SettingKey(u"SaveLanguageFile", &SMisc::SaveLanguageFile)}),
            KeySection(u"BizRules", &C::BizRules,
                       std::array{SettingKey(u"StoryMaxChars", &SBizRules::StoryMaxChars),
                                  SettingKey(u"DescMaxChars", &SBizRules::DescMaxChars),
                                  SettingKey(u"PostMaxBytes", &SBizRules::PostMaxBytes),
                                  SettingKey(u"TitleMaxBytes", &SBizRules::TitleMaxBytes),
                                  SettingKey(u"DescAppendHead", &SBizRules::DescAppendHead),
                                  SettingKey(u"DatamoveTopChosen", &SBizRules::DatamoveTopChosen)}),
            KeySection(u"Language", &C::Language,
                       std::array{SettingKey(u"AutoSelect", &SLanguage::AutoSelect),
                                  SettingKey(u"LanguageID", &SLanguage::LanguageID)}),
            KeySection(u"HelpInfor", &C::HelpInfor,
                       std::array{SettingKey(u"Url", &SHelpInfor::Url),
                                  SettingKey(u"SignConsumerUrl", &SHelpInfor::SignConsumerUrl)}),
            KeySection(u"TradesCheck", &C::TradesCheck,
                       std::array{SettingKey(u"TradesCheckFrequence", &STradesCheck::TradesCheckFrequence),
                                  SettingKey(u"DownloadPerTime", &STradesCheck::DownloadPerTime)}),
            KeySection(u"TradeManager", &C::TradeManager,
                       std::array{SettingKey(u"TradeManagerEnable", &STradeManager::TradeManagerEnable)}),
            KeySection(u"Murmel", &C::Murmel, std::array{SettingKey(u"Program", &SMurmel::Program)}),
            KeySection(u"SearchProduct", &C::SearchProduct,
                       std::array{SettingKey(u"SeeDetailInfo", &SSearchProduct::SeeDetailInfo),
                                  SettingKey(u"CategoryNewProductSite", &SSearchProduct::CategoryNewProductSite)}),
            KeySection(
                u"UploadImage", &C::UploadImage,
                std::array{SettingKey(u"NoGood", &SUploadImage::NoGood), SettingKey(u"NoItem", &SUploadImage::NoItem),
                           SettingKey(u"itemDeleted", &SUploadImage::itemDeleted),
                           SettingKey(u"WebServiceError", &SUploadImage::WebServiceError),
                           SettingKey(u"WebServiceFailed", &SUploadImage::WebServiceFailed)}),
        };
    }
};

QUILLMATE_SETTINGS_HOLDERS(CCommonConfiguration);

QString GetCommonIniPath();

// Settings that must be at least 1 to make progress (a chunk of 0 bytes or a slice of 0 days would loop
// forever) are taken as 1 when smaller.
inline uint32_t HashChunkBytes(const CCommonConfiguration& cfg) { return std::max(1u, cfg.Misc.CalcFileHashBufSize); }
inline int32_t TradeDownloadSliceDays(const CCommonConfiguration& cfg) {
    return std::max(1, cfg.TradesCheck.DownloadPerTime);
}

// The general settings object. It is never replaced during the run.
inline CAutoLoadConfigIni<CCommonConfiguration>& GetCommonConfigHolder() {
    return CAutoLoadConfigIni<CCommonConfiguration>::instance();
}
