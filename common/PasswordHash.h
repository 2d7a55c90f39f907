#pragma once
// The two password hashes of a member: the login hash the login sends and the member list keeps, and the
// local hash the member list keeps to check a password offline.
//
// The login hash is what the marketplace login service expects instead of the password: it travels in
// the login request, is kept for the session and is remembered in Common.db. The local hash only lets
// this computer check a password without asking the marketplace; it is stored and compared, never sent.
//
// Both salts are fixed texts. The login salt is part of the login protocol: the marketplace's login
// service applies the same salt, so a deployment cannot change it on its own and it is no secret of a
// deployment. The local salt never leaves this computer; changing it would only make every stored local
// hash fail. Neither is a key: both stay built in.

#include <QString>

// 30 lower-case letters and digits; the marketplace login service uses the same text.
inline constexpr char kLoginPasswordSalt[] = "1f3k5ztqzoxd2rv3osvryvne25lvaz";
// 32 upper-case hexadecimal digits.
inline constexpr char kLocalPasswordSalt[] = "2A0A506C1DDC27CC0608770F89ED454F";

// MD5 of the login salt followed by the password in the ANSI code page, as 32 lower-case hex digits.
QString MakeLoginPasswordHash(const QString& password);

// MD5 of the local salt, the machine identifier text and the password (both in the ANSI code page), as
// 32 lower-case hex digits.
QString MakeLocalPasswordHash(const QString& password);

// The machine identifier of the local hash: the fixed text "not implement".
QString GetMachineIdText();
