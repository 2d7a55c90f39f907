#pragma once
// Which local files a goods description may send to the marketplace's picture space. A description can
// come from anywhere (an imported sheet, an old database, a download, a pasted page), so a "file:///"
// address in it is no proof that the seller meant to publish that file: only the member's own picture
// folders (Users/<nick>/Images/ with its backup, Users/<nick>/ADS/) and the files the seller picked in
// this session's file dialogs may be read. Paths are compared after resolving "..", "." and symbolic
// links, so neither can lead out of a folder. The place is no proof of the content: the uploader also
// reads only JPEG, PNG and GIF pictures (PictureFormatOfFile, common/PictureFiles.h).
//
// The session list is process-wide and guarded: the dialogs add to it on the UI thread while an upload
// worker reads it.

#include <QString>

// Lets the upload read this file for the rest of the session (the seller chose it in a file dialog).
// A path that names no existing file is ignored.
void AllowSessionPictureFile(const QString& path);
// Forgets the files allowed so far (the member logs out).
void ClearSessionPictureFiles();

// The resolved path of `path` when the description may send it: an existing file inside one of the
// member's picture folders, or one allowed for the session. A file of a picture folder that does not
// exist comes back with its "." and ".." worked out, so that reading it reports it missing. Empty when
// the file may not be read: a relative path, a file outside the folders or one that leads out of them
// through ".." or a link, or no usable member name.
QString ResolveAllowedPictureFile(const QString& nick, const QString& path);
