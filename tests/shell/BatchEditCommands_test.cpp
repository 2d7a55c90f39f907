#include "batchedit/BatchOperations.h"
#include "shell/GoodsListCommandIds.h"

#include <gtest/gtest.h>

#include <set>

using namespace batchedit;
using goodslist::kBatchEditCommands;
using goodslist::SBatchEditCommand;

// The list's menu and the batch editor name the same 22 commands, each opening its own operation.
TEST(BatchEditCommands, EveryMenuCommandOpensTheOperationOfItsPage) {
    std::set<int> commands;
    for (const SBatchEditCommand& command : kBatchEditCommands) {
        const auto operation = FindOperationByCommand(command.Id);
        ASSERT_TRUE(operation.has_value()) << command.Id;
        EXPECT_EQ(static_cast<int>(*operation), command.Page) << command.Id;
        commands.insert(command.Id);
    }
    EXPECT_EQ(commands.size(), size_t(kOperationCount));
}
