#pragma once
// The stored states of a goods row (UploadStatus) and of its picture rows (ImgStatus), as the goods store
// holds them, and the states an editor holds its pictures and video in before its save. The video rows'
// stored states are EVideoStatus (database/GoodsRecords.h). The numbers are the store's: never change one.
// docs/GLOSSARY.md says what each means; no code writes them as bare numbers
// (scripts/check-state-codes.py). Plain values; any thread.

#include "database/GoodsRecords.h"

#include <cstdint>

// The state of a goods row against its item (SGoodsRecord::UploadStatus).
enum EUploadStatus : int32_t {
    GoodsInStep = 100,               // as the marketplace has it (downloaded, or uploaded)
    GoodsChanged = 200,              // changed here, to be uploaded
    GoodsUploadFailed = 300,         // the last upload failed (the failed step in UploadFailedMsg)
    GoodsUploadFailedToRetry = 301,  // the same, the goods filed in the Upload group to be sent again
};

// The state of a picture row (SPicUnit::ImgStatus). Stored: 1, 2 and 3; an editor holds 0 and 4 until its
// save turns them into a stored state.
enum EImgStatus : int32_t {
    ImgChosenFile = 0,  // held by an editor: Name is the full path of a local file the seller chose
    ImgUploaded = 1,    // the item on the marketplace has it
    ImgToUpload = 2,    // a file of the member's picture folder, linked to the item at the next upload
    ImgToDelete = 3,    // removed here, taken off the item at the next upload
    ImgFromSpace = 4,   // held by an editor: Name and Url given by the seller's picture space
    ImgNoPicture = -1,  // read for a goods without the picture row asked for (its main picture); never stored
};

// A video an editor holds until its save, never stored: VideoURL is a local file the seller chose.
inline constexpr EVideoStatus VideoChosenFile = EVideoStatus(0);

// Pictures and videos share their stored states, so the editors and the group paste treat them alike.
static_assert(int(VideoUploaded) == ImgUploaded && int(VideoToUpload) == ImgToUpload &&
              int(VideoToDelete) == ImgToDelete && int(VideoChosenFile) == ImgChosenFile);
