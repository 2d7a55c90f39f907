#pragma once
// The member's picture map as goods publishing uses it: a copy of a picture already in the marketplace's
// picture space is found by the picture's MD5 and reused instead of sending the file again, its use is
// counted, and a picture the marketplace took is added to the map.
//
// One uploader per worker run, made on the worker; it works on the logged-in member's picture map
// (Pictures.db) through the calling thread's connection. Without a logged-in member or an open picture
// map it finds nothing and records nothing.

#include "database/PicturesDB.h"

#include <QString>

#include <cstdint>

class CDescPictureUploader {
public:
    // Binds the logged-in member's picture map.
    CDescPictureUploader();
    explicit CDescPictureUploader(CPicturesDB* pictures) : m_pictures(pictures) {}

    // The map's row of the picture whose MD5 is `md5`, when it has a picture-space address. The address
    // is not checked against the marketplace here: publishing falls back to sending the file when the
    // marketplace refuses it.
    bool FindSpaceCopy(const QString& md5, SPictureRecord& copy);
    // Records a use of the copy: its use count and the day.
    void UpdatePicUsedTimes(const QString& md5, int32_t usedTimes, const QString& date);
    // Adds (or replaces) the row of the record's MD5.
    void InsertPic(const SPictureRecord& record);

private:
    CPicturesDB* m_pictures = nullptr;
};

// Today's date of the marketplace's clock, "%Y-%m-%d".
QString GetServerDateString();
