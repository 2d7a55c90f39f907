/*
 * Checks that the operation table can be indexed by the enum value, that each entry names at least
 * one column, and that a command number belonging to no operation gives an empty optional.
 */
#include "batchedit/BatchOperations.h"

#include <gtest/gtest.h>

using namespace batchedit;

TEST(BatchOperations, TableIsInIndexOrderAndEveryOperationWritesAColumn) {
    for (int index = 0; index < kOperationCount; ++index) {
        const SBatchOperation& entry = BatchOperations()[index];
        EXPECT_EQ(static_cast<int>(entry.Operation), index);
        EXPECT_FALSE(entry.Columns[0].empty()) << index;
    }
    EXPECT_EQ(GetBatchOperation(EOperation::ShippingPayer).Columns[1], u"PostPageId");
    EXPECT_EQ(GetBatchOperation(EOperation::PostageTemplate).Kept, EKeptGoods::NotAuction);
    EXPECT_FALSE(FindOperationByCommand(32879).has_value());
}
