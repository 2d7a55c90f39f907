#pragma once
// New picture files taken into the member's picture folder before a save writes rows that name them: a
// chosen file is copied under a temporary name and renamed to its MD5, so a half-copied file never
// carries a picture's name, and the same content is stored once. A save that fails afterwards removes
// the files it created that no row names. The goods editor's and the batch editor's saves share it.
// UI thread of the logged-in member.

#include <QString>

#include <cstdint>
#include <vector>

// A new picture file copied into the picture folder under its MD5.
struct SStagedFile {
    int32_t Index = 0;
    QString Md5;
    bool Created = false;  // this save put the file there
};

// Copies the chosen file into the member's picture folder under its MD5 unless a file of that name is
// there. False when the file cannot be read or copied.
bool StagePictureFile(const QString& nick, const QString& path, SStagedFile& staged);

// Removes the files a failed save created; a file some row names stays.
void RemoveStagedFiles(const std::vector<SStagedFile>& staged);
