#include "shell/LoginChecks.h"

#include <QRegularExpression>

#include <array>

namespace {

struct SFailureRow {
    int32_t result;
    QString SMessageTexts::*text;
    EBalloonAt at;
};

// Results 0 (success), 13 (second verification) and 18 (the service's own words) are handled apart.
constexpr std::array kFailureRows{
    SFailureRow{2, &SMessageTexts::WrongUserNick, EBalloonAt::MemberName},
    SFailureRow{3, &SMessageTexts::WrongRemotePassword, EBalloonAt::Password},
    SFailureRow{4, &SMessageTexts::WrongCheckCode, EBalloonAt::CheckCode},
    SFailureRow{5, &SMessageTexts::NeedCheckCode, EBalloonAt::CheckCode},
    SFailureRow{6, &SMessageTexts::WrongStatusCode, EBalloonAt::OkButton},
    SFailureRow{13, &SMessageTexts::NeedChkDoubleStatusCode, EBalloonAt::OkButton},
    SFailureRow{14, &SMessageTexts::NeedChkFailedStatusCode, EBalloonAt::OkButton},
    SFailureRow{16, &SMessageTexts::LoginTimeOut, EBalloonAt::OkButton},
    SFailureRow{17, &SMessageTexts::LoginLinkInvalid, EBalloonAt::OkButton},
    SFailureRow{19, &SMessageTexts::AccountNotSafe, EBalloonAt::OkButton},
    SFailureRow{20, &SMessageTexts::LoginChildInvalid, EBalloonAt::OkButton},
};

}  // namespace

QString NormaliseMemberName(const QString& name) { return name.trimmed().toLower(); }

bool IsPhoneNumberName(const QString& name) {
    if (name.size() != 11)
        return false;
    for (const QChar c : name) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

bool IsEmailName(const QString& name) {
    static const QRegularExpression pattern(
        QStringLiteral("^[\\p{L}\\p{N}]+([-+.][\\p{L}\\p{N}]+)*@[\\p{L}\\p{N}]+([-.][\\p{L}\\p{N}]+)*\\.[\\p{L}\\p{N}]+"
                       "([-.][\\p{L}\\p{N}]+)*$"));
    return pattern.match(name).hasMatch();
}

SLoginReaction LoginFailureReaction(const CMainLanguage& catalogue, int32_t result, const QString& serviceMessage) {
    for (const SFailureRow& row : kFailureRows) {
        if (row.result == result)
            return {catalogue.Messages.*row.text, row.at};
    }
    if (!serviceMessage.isEmpty())
        return {serviceMessage, EBalloonAt::OkButton};
    return {catalogue.Messages.UnknownRemoteFailure, EBalloonAt::OkButton};
}
