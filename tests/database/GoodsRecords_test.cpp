// The goods records as values: their defaults, deep copies of the property blob, and the small
// enumerations the editors read and write through the accessors.

#include "database/GoodsRecords.h"

#include "common/PropertyStrings.h"

#include <gtest/gtest.h>

// Only the status of pictures and videos starts at 2; the upload status of a goods starts at 0.
// Code that makes such records relies on these values without setting them.
TEST(GoodsRecords, NewRecordsHoldZerosExceptTheUploadStateOfNewPicturesAndVideos) {
    const SGoodsRecord goods;
    EXPECT_EQ(goods.UploadStatus, 0);
    EXPECT_EQ(goods.NumberId, 0);
    EXPECT_EQ(goods.CategoryId, 0);
    EXPECT_EQ(goods.Price, 0.0);
    EXPECT_TRUE(goods.Title.isEmpty());
    EXPECT_EQ(goods.Properties.Size(), 0);
    EXPECT_EQ(SPicUnit().ImgStatus, 2);
    EXPECT_EQ(SPicUnit().Type, 0);
    EXPECT_EQ(SVideoUnit().VideoStatus, 2);
    EXPECT_EQ(SVideoUnit().VideoServerId, 0);
    EXPECT_EQ(SSkuUnit().Id, 0);
    EXPECT_EQ(SGoodsGroupRow().Flags, 0);
}

// The bytes of the original are replaced after the copy is made, so a copy that shared the buffer
// would show the 0x7f bytes and fail.
TEST(GoodsRecords, CopiesOwnTheirPropertyBytes) {
    SGoodsRecord original;
    PropertyPairMap pairs{{20, 1}, {21, 2}};
    QByteArray bytes;
    WritePropertyBlob(pairs, bytes);
    original.SetPropertiesBytes(bytes);

    SGoodsRecord copy = original;
    original.SetPropertiesBytes(QByteArray(16, '\x7f'));
    EXPECT_EQ(copy.PropertiesBytes(), bytes);

    PropertyPairMap back;
    ReadPropertyBlob(copy.PropertiesBytes(), back);
    EXPECT_EQ(back, pairs);

    // An empty blob goes through both the copy constructor and the assignment, and must come out
    // with size 0.
    SGoodsRecord empty;
    SGoodsRecord assigned = empty;
    assigned = empty;
    EXPECT_EQ(assigned.Properties.Size(), 0);
    EXPECT_TRUE(assigned.PropertiesBytes().isEmpty());
}

// The whole text is compared: "ab" gives -1 although it begins with a known letter, and so does
// the empty text.
TEST(GoodsRecords, AuctionTypeIsCaseSensitive) {
    const struct {
        const char* stored;
        int32_t expected;
    } cases[] = {{"a", 0}, {"b", 1}, {"A", -1}, {"", -1}, {"ab", -1}};
    for (const auto& c : cases) {
        SGoodsRecord r;
        r.AuctionType = QString::fromLatin1(c.stored);
        EXPECT_EQ(r.GetAuctionType(), c.expected) << c.stored;
    }
    SGoodsRecord r;
    r.SetAuctionType(0);
    EXPECT_EQ(r.AuctionType, QStringLiteral("a"));
    r.SetAuctionType(1);
    EXPECT_EQ(r.AuctionType, QStringLiteral("b"));
    // 7 is no known type, so the setter leaves the "b" that the call before it stored.
    r.SetAuctionType(7);
    EXPECT_EQ(r.AuctionType, QStringLiteral("b"));
}

// A positive PostPageId gives mode 2 whatever the option is. With 0 or -1 the option decides: 1
// gives 0, 2 gives 1 and 0 gives -1.
TEST(GoodsRecords, ShippingModeLooksAtThePostageTemplateFirst) {
    const struct {
        int32_t postPageId;
        int32_t shippingOption;
        int32_t expected;
    } cases[] = {{5, 2, 2}, {5, 1, 2}, {0, 1, 0}, {0, 2, 1}, {0, 0, -1}, {-1, 2, 1}};
    for (const auto& c : cases) {
        SGoodsRecord r;
        r.PostPageId = c.postPageId;
        r.ShippingOption = c.shippingOption;
        EXPECT_EQ(r.GetShippingMode(), c.expected) << c.postPageId << " " << c.shippingOption;
    }
    // The setter is not the getter's inverse: modes 0 and 2 both store option 1 and leave
    // PostPageId at 0, so mode 2 reads back as 0 until a template id is set.
    const struct {
        int32_t mode;
        int32_t stored;
    } sets[] = {{0, 1}, {2, 1}, {1, 2}, {3, 9}, {-1, 9}};
    for (const auto& s : sets) {
        SGoodsRecord r;
        // No mode stores 9, so finding it afterwards proves that modes 3 and -1 changed nothing.
        r.ShippingOption = 9;
        r.SetShippingMode(s.mode);
        EXPECT_EQ(r.ShippingOption, s.stored) << s.mode;
        EXPECT_EQ(r.PostPageId, 0);
    }
}

TEST(GoodsRecords, StuffStatusAndAutoFillKeepOnlyKnownCodes) {
    // The range goes one step past the known codes 0 to 2 at each end.
    for (int32_t code = -1; code <= 3; ++code) {
        SGoodsRecord r;
        r.StuffStatus = code;
        r.AutoFill = code;
        const int32_t expected = code >= 0 && code <= 2 ? code : -1;
        EXPECT_EQ(r.GetStuffStatus(), expected);
        EXPECT_EQ(r.GetAutoFill(), expected);

        SGoodsRecord s;
        // Both fields start from a known code, so a refused one shows as the 1 still being there:
        // setting 3 leaves 1, setting 2 stores 2.
        s.StuffStatus = 1;
        s.AutoFill = 1;
        s.SetStuffStatus(code);
        s.SetAutoFill(code);
        EXPECT_EQ(s.StuffStatus, expected == -1 ? 1 : code);
        EXPECT_EQ(s.AutoFill, expected == -1 ? 1 : code);
    }
}
