#pragma once
// The login dialog over the real user centre (Common.db and member folders in the test process's data
// root), a scriptable data service and the recording UI services, with the UI thread's call window that
// the dialog's workers need. Every test starts with no member logged in and no login in the process, and
// with no member registered on this computer: an earlier test's remembered members would fill the name
// list.

#include "app/core/UserCenter.h"
#include "app/widgets/ZVQCComboBox.h"
#include "common/AppPathes.h"
#include "common/CommonConfiguration.h"
#include "common/MainThreadCall.h"
#include "common/NetworkCfg.h"
#include "shell/LoginState.h"
#include "shell/ProductServerLogin.h"
#include "shell/ValidateUserDlg.h"
#include "support/TestRoot.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/database/GoodsStoreFixture.h"
#include "tests/shell/FakeWebKiss.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace test {

class LoginTest : public testing::Test {
protected:
    void SetUp() override {
        CMainThreadCallWnd::instance().Create();
        if (startsWithoutMembers)
            RemoveEarlierMembers();
        CAppPathes::instance().MakeSureAppFolders();
        // Nothing of the tests may leave the computer: the verification page is one nobody serves.
        networkBefore = CAutoLoadConfigIni<CNetworkCfg>::instance().Get();
        auto* cfg = new CNetworkCfg(*networkBefore);
        cfg->LoginServer.TwiceVerificationUrl = QStringLiteral("http://127.0.0.1:1/member/safe/client_validate.htm");
        CAutoLoadConfigIni<CNetworkCfg>::instance().Reset(cfg);
        lastLoginBefore = GetCommonConfigHolder().Get()->Login.LastLoginUser;
        center = std::make_unique<CUserCenter>();
        InstallUserCenter(center.get());
        InstallWebKiss(&webKiss);
        ResetLoginState();
    }
    void TearDown() override {
        CProductServerLogin::instance().Stop();
        ResetLoginState();
        InstallWebKiss(nullptr);
        InstallUserCenter(nullptr);
        center.reset();
        // A login names its member as the last one in the process-wide settings; the next test starts
        // with the settings it would have had in a process of its own.
        GetCommonConfigHolder().Get()->Login.LastLoginUser = lastLoginBefore;
        CAutoLoadConfigIni<CNetworkCfg>::instance().Reset(new CNetworkCfg(*networkBefore));
    }

    // A child process that works on its parent's data root leaves the members it finds: the folders are
    // its parent's, which only the parent may remove.
    bool startsWithoutMembers = true;

    static void ResetLoginState() {
        SLoginState& state = GetLoginState();
        state.MemberLock.Release();
        state.PreviousMemberLock.Release();
        state.LoggedInBefore = false;
        state.ReloginRequested = false;
        state.TwiceVerifyPending = false;
        state.ProductServerNick.clear();
        state.ProductServerPasswordHash.clear();
    }

    // A prepared dialog on screen, offering the name.
    std::unique_ptr<CValidateUserDlg> Open(const QString& nick = QString(), bool revalidation = false) {
        auto dialog = std::make_unique<CValidateUserDlg>();
        dialog->SetMemberName(nick);
        dialog->SetRevalidation(revalidation);
        dialog->Prepare();
        dialog->show();
        QApplication::processEvents();
        return dialog;
    }

    // Types the member name and the password as the member would (the password counts as edited).
    static void Fill(CValidateUserDlg& dialog, const QString& nick, const QString& password) {
        dialog.GetNameBox()->setEditText(nick);
        dialog.GetPasswordEdit()->setText(password);
    }

    // The texts of the balloons shown at a control, oldest first.
    QStringList BalloonsAt(const QWidget* control) const {
        QStringList texts;
        for (const SBalloonTip& tip : ui.balloons) {
            if (tip.control == control)
                texts.append(tip.text);
        }
        return texts;
    }

    // A small PNG picture as the check-code service would send it.
    static QByteArray CheckCodePng(int width = 80, int height = 24) {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(Qt::yellow);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        return bytes;
    }

    CFakeWebKiss webKiss;
    CRecordingUiServices ui;
    CScopedUiServices scopedUi{&ui};
    std::unique_ptr<CUserCenter> center;
    ref_ptr<CNetworkCfg> networkBefore;
    QString lastLoginBefore;
};

}  // namespace test
