#pragma once
// Small shared helpers: the MD5 text of a file, hexadecimal texts of bytes and of new UUIDs, a
// lower-cased and trimmed copy of a text, the picture-server part of a picture address and the removal
// of a trailing run of one character.

#include <QString>

#include <cstddef>

// The MD5 of the file's contents as 32 lower-case hexadecimal digits, read in chunks of the general
// setting CalcFileHashBufSize (at least 1 byte). The file's length is taken when it is opened; a file
// that ends earlier while it is read gives the digest of what was read. A file that cannot be opened
// raises CXException DISKERR_CREATE_READING_FILE, a failing read DISKERR_READ_FILE.
QString GetFileMD5(const QString& path);

// Two upper-case hexadecimal digits per byte, the high half first.
QString BytesToHex(const void* bytes, std::size_t count);

// A new random UUID as 32 upper-case hexadecimal digits: its 16 bytes in the memory order of the
// Windows GUID structure, so the first three fields (32, 16 and 16 bits) appear byte-reversed against the
// usual GUID text. Goods client ids and picture names are such texts.
QString NewUuidText();

// A copy with 'A'..'Z' turned into 'a'..'z' (nothing else changed) and white space removed at both ends.
QString LowerCaseAscii(const QString& text);

// Cuts the address in place so that it begins at the first picture-server segment "i1/" .. "i8/".
// The numbers are tried in order, 1 first, whatever their position; without any segment the address
// stays as it is.
void StripToPictureServerSegment(QString& address);

// Removes the run of `c` at the end of the text, in place, and returns the same text.
QString& TrimTrailingChar(QString& text, QChar c);
