#pragma once
// A category's description template: an HTML file on the marketplace's picture servers, named by a path
// the category's features give. The servers are settings (network.ini OtherWebUrl CdnPictureServer, an
// address with the server number 1 to 4 as its one "%02d"); the path is only ever taken as relative
// segments below "/zvfscom/", so a feature value cannot name another host or climb out of the folder.
//
// Also the downloads of addresses a page or a setting gave: only http and https, bounded in size, and a
// failure leaves no file. Synchronous on the calling thread (the UI thread in the editors: the
// downloads are small and bounded by the HTTP time-outs).

#include <QString>

#include <cstdint>

// Whether a template path is made of plain relative segments: not empty, no leading '/', no '\', no
// "." or ".." segment, no scheme, query, fragment or control character.
bool IsRelativeTemplatePath(const QString& path);

// The server number for a moment (seconds): 1 to 4, the same throughout one second.
int CdnServerNumber(int64_t seconds);

// The template's address on server CdnServerNumber(now); empty for a path that is not relative segments.
QString MakeCdnPictureUrl(const QString& path);
QString MakeCdnPictureUrl(const QString& path, int64_t seconds);

// The most a template may hold; a longer answer fails the download.
inline constexpr int64_t kMaxTemplateBytes = 4 * 1024 * 1024;

// Downloads the address and reads it as text in the encoding its byte-order mark names (UTF-8, UTF-16,
// or the ANSI code page without a mark). False for an address that is not http or https, a failed or
// refused download, an answer other than 200 or one over kMaxTemplateBytes; `text` is then untouched.
bool DownloadUrlText(const QString& url, QString& text);
// The same, with the reason of a failure in `error` when given.
bool DownloadUrlText(const QString& url, QString& text, QString* error);

// The template at a relative path (IsRelativeTemplatePath) as text, for the editors' template insert: one
// GET of its address (a template the server does not have, 404, is asked for once, not again), read as
// DownloadUrlText reads an answer, and an answer that holds control characters (a picture or another
// binary file, which the ANSI code page decodes without complaint) fails too, with "模板不是文字". False
// with the reason in `error`; `text` is then untouched. An empty template succeeds with an empty text.
bool DownloadTemplateText(const QString& path, QString& text, QString& error);

// The template at a relative path into the file, for the editors' template download: fetched and checked
// as DownloadTemplateText does (one request; "模板不是文字" for a picture or another binary answer), then
// its bytes, as the server sent them, replace the file as a whole. False with the reason in `error`, the
// file then left as it was.
bool DownloadTemplateToFile(const QString& path, const QString& filePath, QString& error);

// Downloads the address into the file: the file appears whole or not at all (after a failure an earlier
// file of that name is left as it was). False, with the reason in `error` when given, as DownloadUrlText;
// a part that cannot be written or put in place raises CXException (DISKERR_...) with the file and the reason.
bool DownloadUrlToFile(const QString& url, const QString& filePath, int64_t maxBytes, QString* error = nullptr);
