#include "common/NetworkCfg.h"
#include "common/TextFormat.h"

#include "common/AppPathes.h"
#include "common/Startup.h"
#include "support/TestRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

std::string NameUtf8(std::u16string_view name) { return QString::fromStdU16String(std::u16string(name)).toStdString(); }

// The ZOP method keys with their texts in `cfg`, in table order.
std::vector<std::pair<std::string, QString>> ZopMethods(const CNetworkCfg& cfg) {
    std::vector<std::pair<std::string, QString>> methods;
    ForEachSettingKey(cfg, [&](const SSettingKeyName& key, const auto& value) {
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, QString>) {
            if (key.tag == CNetworkCfg::kZopMethodTag) {
                EXPECT_EQ(NameUtf8(key.section), "ZOPServer");
                methods.emplace_back(NameUtf8(key.key), value);
            }
        }
    });
    return methods;
}

// The built-in text of every text key, with its section, in table order.
struct SBuiltInText {
    std::string section;
    std::string key;
    QString value;
};

std::vector<SBuiltInText> BuiltInTexts(const CNetworkCfg& cfg) {
    std::vector<SBuiltInText> texts;
    ForEachSettingKey(cfg, [&](const SSettingKeyName& key, const auto& value) {
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, QString>)
            texts.push_back({NameUtf8(key.section), NameUtf8(key.key), value});
    });
    return texts;
}

CNetworkCfg LoadText(const QString& iniText) {
    const QString path = test::NewTempFolder() + QStringLiteral("network.ini");
    test::WriteBytes(path, iniText.toUtf8());
    CNetworkCfg cfg;
    EXPECT_TRUE(LoadSettingsFile(path, cfg));
    return cfg;
}

void PutInConfigurations(const QString& fixture) {
    QDir().mkpath(CAppPathes::instance().ConfigurationsFolder);
    QFile::remove(GetNetworkIniPath());
    ASSERT_TRUE(QFile::copy(test::DataFile(fixture), GetNetworkIniPath()));
}

}  // namespace

TEST(NetworkCfg, DefaultsWithoutAFile) {
    ASSERT_FALSE(QFileInfo::exists(GetNetworkIniPath()));
    const auto cfg = GetNetworkCfg();
    ASSERT_TRUE(cfg);

    // Product server first, HTTP on failure; 60 s HTTP time-outs, three attempts, 15 s product-server wait.
    EXPECT_EQ(cfg->CommunicateMode.NetworkType, u"3");
    EXPECT_EQ(ZvqmTimeoutMilliseconds(*cfg), 15000);
    EXPECT_FALSE(IsZopNotifyLogOn(*cfg));
    EXPECT_FALSE(IsNetworkLogOn(*cfg));
    EXPECT_FALSE(IsPlainFraming(*cfg));
    EXPECT_EQ(cfg->HttpOption.ConnectTimeout, 60000u);
    EXPECT_EQ(cfg->HttpOption.SendTimeout, 60000u);
    EXPECT_EQ(cfg->HttpOption.RecvTimeout, 60000u);
    EXPECT_EQ(cfg->AuctionWSServer.ZopRetryTimes, 3);
    // Answers of up to 64 MiB as text and 256 MiB as a download.
    EXPECT_EQ(cfg->HttpOption.MaxTextAnswerSize, 64u << 20);
    EXPECT_EQ(cfg->HttpOption.MaxDownloadSize, 256u << 20);

    EXPECT_EQ(cfg->HttpOption.UserAngent, u"Zanvel Quillmate V4.7");
    EXPECT_EQ(cfg->HttpOption.UploadPicSize, 1048576u);
    EXPECT_EQ(cfg->HttpOption.PicMoveUrlSaveDay, 180);
    EXPECT_FALSE(cfg->HttpOption.PicMoveDebug);
    EXPECT_EQ(cfg->AuctionWSServer.UploadMinDelay, 2000u);
    EXPECT_EQ(cfg->AuctionWSServer.PublishCallDelay, 200u);
    EXPECT_EQ(cfg->AuctionWSServer.DownloadMinDelay, 2000u);
    EXPECT_EQ(cfg->AuctionWSServer.UpdateDataMinDelay, 1000u);
    EXPECT_EQ(cfg->AuctionWSServer.DateTimeFormat, u"%Y-%m-%d %H:%M:%S");
    EXPECT_EQ(cfg->LoginServer.TwiceVerificationDefaultMode, 1);
    EXPECT_EQ(cfg->LoginServer.ExtraHeader, u"Content-Type: application/x-www-form-urlencoded\r\n");
    EXPECT_EQ(cfg->ZOPServer.ExtraHeader, cfg->LoginServer.ExtraHeader);
    EXPECT_EQ(cfg->ZOPServer.ZOPAppSeviceSpace, u"APP_SERVICE_ALBUM");
    // The login body keeps "version==%s" exactly as the login service has always received it.
    EXPECT_TRUE(cfg->LoginServer.LoginDoubleCheck.contains(u"&version==%s&"));
    EXPECT_EQ(cfg->LoginServer.LoginFormMd5,
              QString(cfg->LoginServer.LoginForm)
                  .replace(QStringLiteral("LGN_password=%s"), QStringLiteral("md5_password=%s&use_md5_password=yes")));
    EXPECT_EQ(cfg->LoginServer.LoginFormBase64, cfg->LoginServer.LoginFormMd5 + QStringLiteral("&encode=base64"));

    const auto methods = ZopMethods(*cfg);
    EXPECT_EQ(methods, ZopMethods(CNetworkCfg()));
    for (const auto& [key, method] : methods)
        EXPECT_TRUE(method.startsWith(u"zanvel.")) << key;

    // Loading never writes the file.
    EXPECT_FALSE(QFileInfo::exists(GetNetworkIniPath()));
}

TEST(NetworkCfg, BuiltInAddressesNeverNameARealHost) {
    const CNetworkCfg cfg;
    int addresses = 0;
    for (const SBuiltInText& text : BuiltInTexts(cfg)) {
        if (!text.value.startsWith(u"http"))
            continue;
        ++addresses;
        // The picture servers' address holds the server number as its one conversion.
        const QString value = text.key == "CdnPictureServer" ? *TryFormat(text.value, {1}) : text.value;
        const QUrl url(value);
        ASSERT_TRUE(url.isValid()) << text.key;
        EXPECT_TRUE(url.host().endsWith(u".zanvel.example")) << text.key << " " << url.host().toStdString();
    }
    EXPECT_EQ(addresses, 30);
    EXPECT_EQ(cfg.CommunicateMode.ZVQM_URL, u"zvqm.zanvel.example:80");
    // The address inside the order page's query is on the reserved domain too.
    EXPECT_TRUE(
        cfg.ZOPServer.OrderPicSpaceUrl.startsWith(cfg.ZOPServer.UpSpaceUrl + QStringLiteral("?turbine_uri=http://")));
    EXPECT_TRUE(cfg.ZOPServer.OrderPicSpaceUrl.contains(u".zanvel.example/mysub/subplan&goto_page="));
}

TEST(NetworkCfg, LoginAndSessionEndpointsDefaultToHttps) {
    const CNetworkCfg cfg;
    const std::vector<std::pair<const char*, QString>> secure = {
        {"ServerUrlForHttps", cfg.LoginServer.ServerUrlForHttps},
        {"ServerUrlForHttp", cfg.LoginServer.ServerUrlForHttp},
        {"LoginIsNeedCheckcode", cfg.LoginServer.LoginIsNeedCheckcode},
        {"ServerUrlForSafe", cfg.LoginServer.ServerUrlForSafe},
        {"LoginSysInfo", cfg.LoginServer.LoginSysInfo},
        {"RequestLoginURLForHTTPS", cfg.LoginServer.RequestLoginURLForHTTPS},
        {"ZOPServer.ServerUrl", cfg.ZOPServer.ServerUrl},
        {"ZOPGetSessionIdUrl", cfg.ZOPServer.ZOPGetSessionIdUrl},
        // The browser login posts a login token, the verification page hands one out, the web services
        // and the test gateway carry the session.
        {"RequestLoginURLForHTTP", cfg.LoginServer.RequestLoginURLForHTTP},
        {"TwiceVerificationUrl", cfg.LoginServer.TwiceVerificationUrl},
        {"AuctionWSServer.ServerUrl", cfg.AuctionWSServer.ServerUrl},
        {"AuctionWSServer.UploadUrl", cfg.AuctionWSServer.UploadUrl},
        {"ZOPServer.TestServerUrl", cfg.ZOPServer.TestServerUrl},
        {"MarketplaceHomeUrl", cfg.LoginServer.MarketplaceHomeUrl},
        // Pages opened logged in and services that take the login's cookies carry the session.
        {"CheckCodeUrl", cfg.LoginServer.CheckCodeUrl},
        {"DetailUrlPrex", cfg.LoginServer.DetailUrlPrex},
        {"DetailUrlNumber", cfg.LoginServer.DetailUrlNumber},
        {"orbmallDetailUrlPrex", cfg.LoginServer.orbmallDetailUrlPrex},
        {"UpSpaceUrl", cfg.ZOPServer.UpSpaceUrl},
        {"OrderPicSpaceUrl", cfg.ZOPServer.OrderPicSpaceUrl},
        {"PicMoveIncrementUrl", cfg.ZOPServer.PicMoveIncrementUrl},
        {"picListIframe", cfg.OtherWebUrl.picListIframe},
        {"flashListIframe", cfg.OtherWebUrl.flashListIframe},
        {"videoListIframe", cfg.OtherWebUrl.videoListIframe},
    };
    for (const auto& [key, url] : secure)
        EXPECT_TRUE(url.startsWith(u"https://")) << key;
    EXPECT_TRUE(cfg.ZOPServer.ServerUrl.endsWith(u"/openapi/rest?"));
    EXPECT_TRUE(cfg.ZOPServer.ZOPGetSessionIdUrl.endsWith(u"/container?"));
    EXPECT_TRUE(cfg.LoginServer.ServerUrlForSafe.endsWith(u"/member/loginBySafe.do?"));
}

TEST(NetworkCfg, EveryZopMethodKeyLandsInItsOwnMember) {
    CNetworkCfg cfg;
    ASSERT_TRUE(LoadSettingsFile(test::DataFile(QStringLiteral("network/zop_methods.ini")), cfg));

    const auto methods = ZopMethods(cfg);
    ASSERT_EQ(methods.size(), 41u);
    for (const auto& [key, method] : methods)
        EXPECT_EQ(method, QStringLiteral("custom.method.") + QString::fromStdString(key)) << key;

    // The section's other keys keep their defaults.
    const CNetworkCfg defaults;
    EXPECT_EQ(cfg.ZOPServer.ServerUrl, defaults.ZOPServer.ServerUrl);
    EXPECT_EQ(cfg.ZOPServer.ZOPUploadImageName, u"image");
    EXPECT_EQ(cfg.ZOPServer.ZOPUploadToSpaceImgName, u"img");
    EXPECT_EQ(cfg.ZOPServer.ZOPUploadGoodsRetryTimes, 3);
}

TEST(NetworkCfg, WrongCaseAndUnreadableValuesFollowTheReadingRules) {
    CNetworkCfg cfg;
    ASSERT_TRUE(LoadSettingsFile(test::DataFile(QStringLiteral("network/mixed_case.ini")), cfg));
    const CNetworkCfg defaults;

    EXPECT_EQ(cfg.CommunicateMode.NetworkType, u"2");
    // Switches in another case are loaded as written and read as not given.
    EXPECT_EQ(cfg.CommunicateMode.Encrypt, u"false");
    EXPECT_FALSE(IsPlainFraming(cfg));
    EXPECT_FALSE(IsNetworkLogOn(cfg));
    EXPECT_FALSE(IsZopNotifyLogOn(cfg));
    EXPECT_EQ(ZvqmTimeoutMilliseconds(cfg), 20000);

    // Keys and sections match case-sensitively.
    EXPECT_EQ(cfg.HttpOption.UserAngent, defaults.HttpOption.UserAngent);
    // A number that cannot be read leaves the default; a leading number is taken.
    EXPECT_EQ(cfg.HttpOption.ConnectTimeout, 60000u);
    EXPECT_EQ(cfg.HttpOption.SendTimeout, 60000u);
    EXPECT_EQ(cfg.HttpOption.RecvTimeout, 30000u);
    EXPECT_EQ(cfg.AuctionWSServer.DownloadMinDelay, 2000u);
    // A boolean other than "0" or "1" leaves the default.
    EXPECT_FALSE(cfg.HttpOption.PicMoveDebug);
    // A present key with an empty value gives an empty text.
    EXPECT_TRUE(cfg.HttpOption.DailyPicUrl.isEmpty());
    // Nothing is clamped at load: readers see the 0 and decide.
    EXPECT_EQ(cfg.AuctionWSServer.ZopRetryTimes, 0);
    // A method key takes any text, known to the marketplace or not.
    EXPECT_EQ(cfg.ZOPServer.ZOPItemAdd, u"zanvel.item.add.v2");
    EXPECT_EQ(cfg.ZOPServer.ZOPItemUpdate, u"zanvel.item.vip.update");
}

TEST(NetworkCfg, TextSwitchesTurnOnlyForTheExactWord) {
    struct SCase {
        const char* value;
        bool notifyAndNetworkLogOn;
        bool plainFraming;
    };
    const SCase cases[] = {
        {"TRUE", true, false},  {"true", false, false},  {"True", false, false},  {"1", false, false},
        {"FALSE", false, true}, {"false", false, false}, {"False", false, false}, {"0", false, false},
        {"", false, false},     {" TRUE", false, false},
    };
    for (const SCase& c : cases) {
        const QString value = QString::fromLatin1(c.value);
        const CNetworkCfg cfg =
            LoadText(QStringLiteral("[CommunicateMode]\nZopNotifyLog=") + value + QStringLiteral("\nNetworkLog=") +
                     value + QStringLiteral("\nEncrypt=") + value + QStringLiteral("\n"));
        EXPECT_EQ(IsZopNotifyLogOn(cfg), c.notifyAndNetworkLogOn) << c.value;
        EXPECT_EQ(IsNetworkLogOn(cfg), c.notifyAndNetworkLogOn) << c.value;
        EXPECT_EQ(IsPlainFraming(cfg), c.plainFraming) << c.value;
    }
}

TEST(NetworkCfg, ProductServerWaitUsesTheLeadingDigits) {
    const std::pair<const char*, int64_t> cases[] = {
        {"20", 20000},
        {"20x", 20000},
        {"abc", 0},
        {"", 0},
        {" 7", 7000},
        {"-5", 0},
        {"0", 0},
        // A run of digits no number type holds saturates instead of wrapping to a short or negative wait.
        {"99999999999999999999999", (int64_t(1) << 40) * 1000},
    };
    for (const auto& [text, milliseconds] : cases) {
        const CNetworkCfg cfg = LoadText(QStringLiteral("[CommunicateMode]\nZVQM_Timeout=") +
                                         QString::fromLatin1(text) + QStringLiteral("\n"));
        EXPECT_EQ(ZvqmTimeoutMilliseconds(cfg), milliseconds) << text;
    }
}

TEST(NetworkCfg, PicMoveDebugTakesOnlyZeroOrOne) {
    const std::pair<const char*, bool> cases[] = {
        {"1", true}, {"0", false}, {"2", false}, {"TRUE", false}, {"yes", false}};
    for (const auto& [text, expected] : cases) {
        CNetworkCfg cfg =
            LoadText(QStringLiteral("[HttpOption]\nPicMoveDebug=") + QString::fromLatin1(text) + QStringLiteral("\n"));
        EXPECT_EQ(cfg.HttpOption.PicMoveDebug, expected) << text;
    }
}

TEST(NetworkCfg, HolderLoadsTheConfigurationsFileOncePerRun) {
    PutInConfigurations(QStringLiteral("network/mixed_case.ini"));
    EXPECT_TRUE(GetNetworkIniPath().endsWith(u"/network.ini"));
    EXPECT_EQ(GetNetworkIniPath(), CAppPathes::instance().ConfigurationsFolder + QStringLiteral("network.ini"));

    const auto first = GetNetworkCfg();
    EXPECT_EQ(first->CommunicateMode.NetworkType, u"2");

    // A file changed during the run takes effect only at the next start.
    PutInConfigurations(QStringLiteral("network/zop_methods.ini"));
    const auto second = GetNetworkCfg();
    EXPECT_EQ(second.get(), first.get());
    EXPECT_EQ(second->ZOPServer.ZOPItemGet, u"zanvel.item.get");
}

TEST(NetworkCfg, StartUpLoadsTheNetworkSettingsAndExitLeavesTheFileAlone) {
    PutInConfigurations(QStringLiteral("network/mixed_case.ini"));
    const QByteArray before = test::ReadBytes(GetNetworkIniPath());
    InitFoundation();
    // Loaded by start-up: a later change of the file is not seen.
    PutInConfigurations(QStringLiteral("network/zop_methods.ini"));
    EXPECT_EQ(GetNetworkCfg()->CommunicateMode.NetworkType, u"2");

    PutInConfigurations(QStringLiteral("network/mixed_case.ini"));
    SaveFoundationAtExit();
    EXPECT_EQ(test::ReadBytes(GetNetworkIniPath()), before);
}

TEST(NetworkCfg, RequestsAreAttemptedAtLeastOnce) {
    CNetworkCfg cfg;
    for (const auto& [configured, attempts] : {std::pair{3, 3}, {1, 1}, {0, 1}, {-5, 1}}) {
        cfg.AuctionWSServer.ZopRetryTimes = configured;
        EXPECT_EQ(ZopAttemptCount(cfg), attempts) << configured;
    }
}
