#pragma once
// The request and the answer of the marketplace's second-verification page, without the window that
// shows it (Network/widgets/TwiceVerifyWnd.h): the page's address for a member and a mode, its
// signature, the reading of the page's JSON answer, and which pages may answer at all.
//
// Mode 1 is the automatic certificate step, mode 2 the member typing the code sent to the phone; the
// page is told the mode as its priority. Pure functions; any thread.

#include <QString>

#include <cstdint>

class QUrl;

// What the verification window reports at each change of its state (CTwiceVerifyWnd::fileSendEvent; the
// login dialog hears it through ITwiceVerifyWindow::ConnectEvents). The numbers are those of the old
// window's registered message.
enum ETwiceVerifyEvent : int32_t {
    TwiceVerifyAnswered = 0,           // the page delivered its answer
    TwiceVerifyStarted = 255,          // a verification starts
    TwiceVerifyNavigationError = 256,  // the page could not be loaded
    TwiceVerifyTimedOut = 257,         // the limit of mode 1 struck
};

// What the window's modal run gives.
enum ETwiceVerifyModal : int {
    TwiceVerifyModalSuccess = 255,  // the page reported success
    TwiceVerifyModalFailure = 256,  // anything else, the member's closing the window too
};

// The outcome of one verification.
struct SVerifyResult {
    bool success = false;
    // 1 when the page reported failure while the mode was not 1 (the member's own attempt failed),
    // else 0.
    int32_t failureFlag = 0;
    int32_t mode = 1;
    QString token;  // the token that finishes the login; meaningful only with success
};

// The lower-case hexadecimal MD5 of the UTF-8 of the login password hash: what the signature uses in
// place of the hash itself.
QString TwiceVerifyPasswordDigest(const QString& passwordHash);

// The lower-case hexadecimal MD5 of the UTF-8 of nick + code type + mode in decimal + password digest.
QString MakeTwiceVerifySign(const QString& nick, const QString& codeType, int32_t mode, const QString& passwordDigest);

// network.ini TwiceVerificationUrl followed by "?_input_charset=utf-8", the nick (UTF-8, percent-encoded),
// the code type (TwiceVerificationCodeType), the mode as priority, the signature and the time in seconds
// since 1970 (UTC).
QString BuildTwiceVerifyUrl(const QString& nick, int32_t mode, const QString& passwordDigest, int64_t unixSeconds);

// Reads the page's answer into the result. A text that is not a JSON object changes nothing. With a
// member "success", success is cleared first; true sets it and takes the string "token" when there is one;
// false sets the failure flag to 1 unless the mode is 1. A member of the wrong type ends the reading with
// the state reached so far.
void ParseVerifyResult(const QString& answer, SVerifyResult& result);

// Whether a page may report to the window: its scheme, host and port are those of the verification address
// (network.ini TwiceVerificationUrl). Any other page, local ones included, is not heard.
bool IsTwiceVerifyPage(const QUrl& pageUrl, const QString& verificationUrl);
