/*
 * Decides whether a page image holds its seal as it stands or after one transform in place, and
 * sums sparse sample bytes of an image.
 */
#include "dbcommon/JournalImage.h"

#include "dbcommon/PageChecksum.h"

EJournalImageForm TakeJournalImage(uint8_t* image, int pageSize, uint32_t page, DbPageTransform transform) {
    if (PageSealHolds(image, pageSize, page))
        return EJournalImageForm::Plain;
    if (!transform)
        return EJournalImageForm::Damaged;
    transform(0, 0, image, image, pageSize, PageFileOffset(page, pageSize));
    return PageSealHolds(image, pageSize, page) ? EJournalImageForm::Scrambled : EJournalImageForm::Damaged;
}

// A 1024-byte page adds the bytes at 824, 624, 424, 224 and 24.
uint32_t JournalImageSampleSum(const uint8_t* image, int pageSize) {
    uint32_t sum = 0;
    for (int i = pageSize - 200; i > 0; i -= 200)
        sum += image[i];
    return sum;
}
