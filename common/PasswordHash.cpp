/*
 * Feeds the salt, then for the local hash the machine text, then the password into one MD5;
 * another order would give other hashes.
 */
#include "common/PasswordHash.h"

#include "common/Md5.h"
#include "platform/AnsiCodec.h"

QString MakeLoginPasswordHash(const QString& password) {
    CMd5 md5;
    // Without the - 1, the array's closing zero byte would be digested too.
    md5.Update(kLoginPasswordSalt, sizeof kLoginPasswordSalt - 1);
    md5.Update(platform::ToAnsi(password));
    return md5.FinishHex();
}

QString MakeLocalPasswordHash(const QString& password) {
    CMd5 md5;
    md5.Update(kLocalPasswordSalt, sizeof kLocalPasswordSalt - 1);
    md5.Update(platform::ToAnsi(GetMachineIdText()));
    md5.Update(platform::ToAnsi(password));
    return md5.FinishHex();
}

QString GetMachineIdText() { return QStringLiteral("not implement"); }
