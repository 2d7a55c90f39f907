#pragma once
// Keeps a picture that a marketplace page named (a picture-space picture, a video's preview) as one of
// the member's picture files, named by the MD5 of its content: downloaded from http or https only,
// stopped past network.ini HttpOption UploadPicSize bytes, and kept only when its first bytes show a
// JPEG, PNG or GIF picture. Whatever fails, no file is left behind: neither the download's temporary
// file nor a part of the picture.
//
// Synchronous on the calling thread.

#include <QString>

// The picture's MD5 name (32 lower-case hexadecimal digits) after it was stored as `folder`/<md5>.zvi
// (an earlier file of that name is replaced); empty when the address is not http or https, the download
// failed or was too large, or the file is no picture. A folder, a file or a downloaded part that cannot be
// made, read or written raises CXException (DISKERR_...) with the file and the reason.
QString StorePagePicture(const QString& url, const QString& folder);
