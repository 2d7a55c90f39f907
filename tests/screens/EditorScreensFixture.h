#pragma once
// The fixture of the goods editor's pictures: the real user centre with the test member logged in, its
// data open and the editor's reference data stored, and the recording UI services answering message
// boxes. A derived fixture sets what its pictures need of the seller in AdjustSeller.

#include "app/core/UserCenter.h"
#include "common/AppPathes.h"
#include "common/MainLanguage.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/goodseditor_widgets/EditorWindowFixture.h"
#include "tests/screens/ScreensSupport.h"

#include <memory>

namespace screens {

class EditorScreens : public Screens {
protected:
    void SetUp() override {
        Screens::SetUp();
        if (HasFatalFailure())
            return;
        // Each picture from the member's fresh files, also when many run in one process.
        test::RemoveEarlierMembers();
        CAppPathes::instance().MakeSureAppFolders();
        CAutoLoadConfigIni<CMainLanguage>::instance().Reset(CreateMainLanguage());
        center = std::make_unique<CUserCenter>();
        InstallUserCenter(center.get());
        center->SaveUserPassword(test::TestNick(), test::TestPassword(), false);
        int32_t error = -1;
        user = center->Login(test::TestNick(), test::TestPassword(), true, error);
        ASSERT_NE(user, nullptr) << error;
        user->OpenUserData();
        SUserInfo info = user->GetUserInfo();
        AdjustSeller(info);
        user->SetUserInfo(info);
        test::SeedEditorReferenceData(*user);
    }
    void TearDown() override {
        InstallUserCenter(nullptr);
        center.reset();
    }
    // What the derived pictures need of the seller, set before the reference data is stored.
    virtual void AdjustSeller(SUserInfo& info) = 0;

    std::unique_ptr<CUserCenter> center;
    ILoginedUser* user = nullptr;
    test::CRecordingUiServices ui;
    CScopedUiServices scopedUi{&ui};
};

}  // namespace screens

using screens::EditorScreens;
