/*
 * Runs RunDataMoving against a fake marketplace and checks the message box it shows and the
 * LastDataMoving value it leaves in the member's config. The fixture opens the member first, then
 * installs the fake and a session validator that accepts everything; teardown removes both before
 * the base fixture closes down.
 */
#include "maintenance/widgets/DataMovingDlg.h"

#include "app/core/UserConfig.h"
#include "common/MainLanguage.h"
#include "common/MainThreadCall.h"
#include "common/ServiceHooks.h"
#include "support/ScopedHooks.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/app/UserCenterFixture.h"
#include "tests/shell/FakeWebKiss.h"

#include <gtest/gtest.h>
#include <optional>

class RunDataMovingTest : public test::UserCenterTest {
protected:
    void SetUp() override {
        UserCenterTest::SetUp();
        CMainThreadCallWnd::instance().Create();
        user = Open();
        // A failure here ends SetUp early and skips the test body, but TearDown still runs, so it
        // must cope with an empty validator.
        ASSERT_NE(user, nullptr);
        InstallWebKiss(&webKiss);  // every list of the marketplace fails
        installedValidator.emplace([] { return true; });
    }
    // Optional so that its lifetime runs from SetUp to TearDown, not to the fixture's destruction.
    std::optional<test::ScopedSessionValidator> installedValidator;
    void TearDown() override {
        installedValidator.reset();
        InstallWebKiss(nullptr);
        UserCenterTest::TearDown();
    }

    ILoginedUser* user = nullptr;
    test::CFakeWebKiss webKiss;
    test::CRecordingUiServices ui;
    // Declared after ui, which it points to, so it is destroyed first.
    CScopedUiServices scoped{&ui};
};

TEST_F(RunDataMovingTest, OnlyARunThatWentThroughIsRecordedAsTheMembersLastUpgrade) {
    const auto& strings = GetMainLanguage()->Strings;
    // 100 rows from a member never upgraded: the whole store, whose lists fail here.
    std::vector<int64_t> rows(100);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = int64_t(i + 1);
    user->GetUserConfig().Updater.LastDataMoving = 0;
    RunDataMoving(rows);
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, strings.DataMovingError + strings.dataMovingerrorHappen);
    EXPECT_EQ(user->GetUserConfig().Updater.LastDataMoving, 0);

    // No rows: nothing to do, which goes through.
    RunDataMoving({});
    // The recorder still holds the first run's box, so the new one is at index 1.
    ASSERT_EQ(ui.messageBoxes.size(), 2);
    EXPECT_EQ(ui.messageBoxes[1].text, strings.AfterDataMovingAdvise);
    EXPECT_EQ(user->GetUserConfig().Updater.LastDataMoving, 1);
}
