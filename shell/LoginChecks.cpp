/*
 * Holds the login's checks that need no network: cleaning up a member name, telling phone numbers
 * and e-mail addresses by their form, and turning a failed result into a message and the place to
 * show it. The functions share no changing state and can be called in any order.
 */
#include "shell/LoginChecks.h"

#include "Network/LoginResult.h"

#include <QRegularExpression>

#include <array>

namespace {

struct SFailureRow {
    int32_t result;
    // A pointer to member rather than a text, so the table stays constant while the words come
    // from the catalogue given at the call.
    QString SMessageTexts::*text;
    EBalloonAt at;
};

// Results 0 (success), 13 (second verification) and 18 (the service's own words) are handled apart.
constexpr std::array kFailureRows{
    SFailureRow{LoginWrongMemberName, &SMessageTexts::WrongUserNick, EBalloonAt::MemberName},
    SFailureRow{LoginWrongPassword, &SMessageTexts::WrongRemotePassword, EBalloonAt::Password},
    SFailureRow{LoginWrongCheckCode, &SMessageTexts::WrongCheckCode, EBalloonAt::CheckCode},
    SFailureRow{LoginCheckCodeNeeded, &SMessageTexts::NeedCheckCode, EBalloonAt::CheckCode},
    SFailureRow{LoginWrongStatus, &SMessageTexts::WrongStatusCode, EBalloonAt::OkButton},
    SFailureRow{LoginSecondVerification, &SMessageTexts::NeedChkDoubleStatusCode, EBalloonAt::OkButton},
    SFailureRow{LoginSecondVerificationFailed, &SMessageTexts::NeedChkFailedStatusCode, EBalloonAt::OkButton},
    SFailureRow{LoginTimedOut, &SMessageTexts::LoginTimeOut, EBalloonAt::OkButton},
    SFailureRow{LoginLinkInvalid, &SMessageTexts::LoginLinkInvalid, EBalloonAt::OkButton},
    SFailureRow{LoginAccountNotSafe, &SMessageTexts::AccountNotSafe, EBalloonAt::OkButton},
    SFailureRow{LoginChildAccountInvalid, &SMessageTexts::LoginChildInvalid, EBalloonAt::OkButton},
};

}  // namespace

QString NormaliseMemberName(const QString& name) { return name.trimmed().toLower(); }

bool IsPhoneNumberName(const QString& name) {
    if (name.size() != 11)
        return false;
    // Only the ASCII digits pass; QChar::isDigit would also let in digits of other scripts.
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
    // Reached only by results without a row, so the service's words never replace a text from the
    // table.
    if (!serviceMessage.isEmpty())
        return {serviceMessage, EBalloonAt::OkButton};
    return {catalogue.Messages.UnknownRemoteFailure, EBalloonAt::OkButton};
}
