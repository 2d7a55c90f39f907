#pragma once
// The login dialog's decisions that need no window: how a typed member name is cleaned and which names
// are refused, the longest password the marketplace accepts, and what the dialog says, and where, for
// each result of the login service. Pure functions; any thread.

#include "common/MainLanguage.h"

#include <QString>

#include <cstdint>

// The marketplace accepts passwords of at most this many characters. A longer one is refused with a
// message; it is never cut, since a cut password would log in as something the member did not type.
inline constexpr int kMaxPasswordLength = 20;

// The member name as it is logged in: blanks cut from both ends, in lower case.
QString NormaliseMemberName(const QString& name);

// Exactly eleven decimal digits: a mobile number typed in place of the member name.
bool IsPhoneNumberName(const QString& name);

// Shaped like an e-mail address: letters or digits with single '-', '+' or '.' between them, '@', and a
// domain of letters or digits with single '-' or '.' between them that has at least one '.'.
bool IsEmailName(const QString& name);

// Where the dialog shows the text of a login result.
enum class EBalloonAt { MemberName, Password, CheckCode, OkButton };

struct SLoginReaction {
    QString text;
    EBalloonAt at = EBalloonAt::OkButton;
};

// The balloon for a failed login result (any result but 0) of IWebKissSession::ValidateUser or SafeLogin, with
// the catalogue's texts. Results 18 and those the table does not know show the service's own message;
// an unknown result without one shows UnknownRemoteFailure.
SLoginReaction LoginFailureReaction(const CMainLanguage& catalogue, int32_t result, const QString& serviceMessage);
