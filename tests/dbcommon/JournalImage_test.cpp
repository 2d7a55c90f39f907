// A journal's page image told by its seal: plain as an earlier version journaled it, scrambled at its
// page's place in the file as this one does, or changed since it was written; and the sum of the bytes
// SQLite's record check takes, which changes by exactly what a changed image changes it by.

#include "dbcommon/JournalImage.h"

#include "dbcommon/DbPageScrambler.h"
#include "dbcommon/PageChecksum.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

constexpr int kImagePageSize = 4096;

// A sealed page of random bytes, as SQLite holds page `page` of a store whose pages carry checksums.
std::vector<uint8_t> SealedImage(uint32_t page, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> image(kImagePageSize);
    for (uint8_t& byte : image)
        byte = uint8_t(random());
    SealPage(image.data(), kImagePageSize, page);
    return image;
}

TEST(JournalImage, AnImageIsToldByItsSealAndHandedOverAsSqliteHoldsItsPage) {
    struct SCase {
        const char* What;
        bool Scramble;
        int FlippedBit;  // -1: none
        DbPageTransform Reader;
        EJournalImageForm Form;
    } const cases[] = {
        {"an earlier version's plain image", false, -1, ScrambleDbPage, EJournalImageForm::Plain},
        {"a plain store's image", false, -1, nullptr, EJournalImageForm::Plain},
        {"a scrambled image", true, -1, ScrambleDbPage, EJournalImageForm::Scrambled},
        {"a scrambled image read without the transform", true, -1, nullptr, EJournalImageForm::Damaged},
        {"a plain image with a flipped bit", false, 8 * 1000 + 3, ScrambleDbPage, EJournalImageForm::Damaged},
        {"a scrambled image with a flipped bit", true, 8 * 77, ScrambleDbPage, EJournalImageForm::Damaged},
        {"a scrambled image with a flipped seal bit", true, 8 * (kImagePageSize - 3), ScrambleDbPage,
         EJournalImageForm::Damaged},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.What);
        for (const uint32_t page : {1u, 2u, 517u}) {
            const std::vector<uint8_t> sealed = SealedImage(page, page * 31);
            std::vector<uint8_t> image = sealed;
            if (c.Scramble)
                ScrambleDbPage(0, 0, image.data(), image.data(), kImagePageSize, PageFileOffset(page, kImagePageSize));
            if (c.FlippedBit >= 0)
                image[size_t(c.FlippedBit / 8)] ^= uint8_t(1u << (c.FlippedBit % 8));
            EXPECT_EQ(TakeJournalImage(image.data(), kImagePageSize, page, c.Reader), c.Form);
            if (c.Form != EJournalImageForm::Damaged) {
                EXPECT_EQ(image, sealed) << "page " << page << " is not handed over as SQLite holds it";
            }
        }
    }
}

TEST(JournalImage, AnImageIsScrambledAtItsPagesPlaceInTheFile) {
    const std::vector<uint8_t> sealed = SealedImage(3, 7);
    std::vector<uint8_t> atThird = sealed;
    ScrambleDbPage(0, 0, atThird.data(), atThird.data(), kImagePageSize, 2 * kImagePageSize);
    // Scrambled at another page's place, it is no image of page 3 in either form.
    std::vector<uint8_t> atSecond = sealed;
    ScrambleDbPage(0, 0, atSecond.data(), atSecond.data(), kImagePageSize, kImagePageSize);
    EXPECT_EQ(TakeJournalImage(atThird.data(), kImagePageSize, 3, ScrambleDbPage), EJournalImageForm::Scrambled);
    EXPECT_EQ(TakeJournalImage(atSecond.data(), kImagePageSize, 3, ScrambleDbPage), EJournalImageForm::Damaged);
}

TEST(JournalImage, TheSampleSumTakesEveryTwoHundredthByteCountedBackFromTheEnd) {
    std::vector<uint8_t> image(kImagePageSize, 0);
    EXPECT_EQ(JournalImageSampleSum(image.data(), kImagePageSize), 0u);
    // The bytes at 3896, 3696, ..., 96 are taken; byte 0 and the bytes between are not.
    image[kImagePageSize - 200] = 5;
    image[96] = 7;
    image[0] = 100;
    image[kImagePageSize - 199] = 100;
    image[kImagePageSize - 1] = 100;
    EXPECT_EQ(JournalImageSampleSum(image.data(), kImagePageSize), 12u);
    // Twenty bytes are taken from a page of 4096: their sum, one byte's worth each.
    std::fill(image.begin(), image.end(), 0xFF);
    EXPECT_EQ(JournalImageSampleSum(image.data(), kImagePageSize), 20u * 0xFF);
}

}  // namespace
