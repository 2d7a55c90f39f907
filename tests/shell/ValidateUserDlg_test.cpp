/*
 * Drives the login dialog through its OK button, key events and help events, and checks what the
 * member sees and what the program keeps afterwards. Tests script the service's answers in webKiss
 * before acting, then read the calls it recorded, the balloons and message boxes collected in ui,
 * the logged-in user held by center and the global login state. The dialog usually comes from
 * Open(), is filled in and gets OnOK(), which either accepts it or leaves its result at 0. What
 * the dialog reads while opening, such as a saved password, has to be in place before Open().
 * Balloons and boxes pile up within a test, so loops clear the balloons and other checks filter by
 * control or take the newest entry.
 */
#include "shell/ValidateUserDlg.h"

#include "common/AppPathes.h"
#include "common/CommonConfiguration.h"
#include "common/GuiConfig.h"
#include "common/MainLanguage.h"
#include "common/PasswordHash.h"
#include "shell/LoginChecks.h"
#include "support/ScreensFolder.h"
#include "support/widgets/WebEngineAsanOptions.h"  // the second verification loads the browser
#include "tests/shell/LoginFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QToolTip>

#include <functional>

namespace {

using test::LoginTest;

// Already lower case and without blanks, so it can be compared directly with the name the dialog
// sends and stores after normalising what was typed.
const QString kLoginNick = QStringLiteral("zhangsan88");
const QString kLoginPassword = QStringLiteral("Zv-pass-7731");

// The control a balloon of the table is expected at.
QWidget* ControlAt(const CValidateUserDlg& dialog, EBalloonAt at) {
    switch (at) {
    case EBalloonAt::MemberName:
        return dialog.GetNameBox();
    case EBalloonAt::Password:
        return dialog.GetPasswordEdit();
    case EBalloonAt::CheckCode:
        return dialog.GetCheckCodeEdit();
    case EBalloonAt::OkButton:
        return dialog.GetOkButton();
    }
    // Reached only for a value that has no case above. A new enumerator needs its own case, or the
    // table would look for its balloon at a null control.
    return nullptr;
}

// Runs the same login once per row, changing only the service's result code and message. A refusal
// has to undo whatever the attempt had begun, because the next row logs in the same nick again
// with a fresh dialog.
TEST_F(LoginTest, EveryFailedServerResultShowsItsTextAtItsControlKeepsTheDialogOpenAndLeavesNoMemberFolder) {
    const auto catalogue = GetMainLanguage();
    const SMessageTexts& texts = catalogue->Messages;
    struct SCase {
        int32_t result;
        QString serviceMessage;
        QString expected;
        EBalloonAt at;
    };
    // Two rows share code 1: with a service message that message is shown word for word, and
    // without one the general failure text takes its place. Code 42 has no text of its own and
    // ends in the same fallback.
    const SCase cases[] = {
        {2, {}, texts.WrongUserNick, EBalloonAt::MemberName},
        {3, {}, texts.WrongRemotePassword, EBalloonAt::Password},
        {4, {}, texts.WrongCheckCode, EBalloonAt::CheckCode},
        {5, {}, texts.NeedCheckCode, EBalloonAt::CheckCode},
        {6, {}, texts.WrongStatusCode, EBalloonAt::OkButton},
        {14, {}, texts.NeedChkFailedStatusCode, EBalloonAt::OkButton},
        {16, {}, texts.LoginTimeOut, EBalloonAt::OkButton},
        {17, {}, texts.LoginLinkInvalid, EBalloonAt::OkButton},
        {18, QStringLiteral("该会员名已被冻结，请联系赞维客服"), QStringLiteral("该会员名已被冻结，请联系赞维客服"),
         EBalloonAt::OkButton},
        {19, {}, texts.AccountNotSafe, EBalloonAt::OkButton},
        {20, {}, texts.LoginChildInvalid, EBalloonAt::OkButton},
        {1, QStringLiteral("登录服务维护中"), QStringLiteral("登录服务维护中"), EBalloonAt::OkButton},
        {1, {}, texts.UnknownRemoteFailure, EBalloonAt::OkButton},
        {42, {}, texts.UnknownRemoteFailure, EBalloonAt::OkButton},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "result " << c.result);
        // Cleared per row so that the count of exactly one balloon below speaks for this row
        // alone.
        ui.balloons.clear();
        webKiss.validateResult = c.result;
        webKiss.validateMessage = c.serviceMessage;
        auto dialog = Open();
        Fill(*dialog, kLoginNick, kLoginPassword);
        dialog->OnOK();

        // Unknown on this computer: the member was asked before the service was.
        ASSERT_FALSE(ui.messageBoxes.isEmpty());
        // The boxes are not cleared between rows, so the newest one is compared.
        EXPECT_EQ(ui.messageBoxes.back().text, texts.UserNickNotSaved);
        EXPECT_EQ(BalloonsAt(ControlAt(*dialog, c.at)), QStringList{c.expected});
        // Together with the check before it, this proves that no other control got a balloon as
        // well.
        EXPECT_EQ(ui.balloons.size(), 1);
        EXPECT_EQ(dialog->result(), 0);
        // A result of 0 is also what a dialog has before it is finished, so visibility is what
        // shows that it stayed open.
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(center->GetLoginedUser(), nullptr);
        EXPECT_TRUE(GetLoginState().MemberLock.HeldNick().isEmpty());
        // Nothing of the refused member is left on disk, not even an empty folder.
        EXPECT_FALSE(QDir(CAppPathes::instance().GetUserFolder(kLoginNick)).exists());
        // Code 5 is the one answer in the table that brings up the check code field. Code 4 puts
        // its balloon at that field without revealing it.
        EXPECT_EQ(dialog->IsCheckCodeShown(), c.result == 5);
        EXPECT_FALSE(GetLoginState().TwiceVerifyPending);
    }
}

// The member's folder goes with a refused login only when that login made it: one that was there before
// (a member restored from a backup, its stores still to come) is the seller's and stays.
TEST_F(LoginTest, ARefusedLoginKeepsAMemberFolderThatWasThereBefore) {
    // The folder is made before the dialog opens, so the login finds it and must not count it as
    // its own when it cleans up.
    const QString folder = CAppPathes::instance().GetUserFolder(kLoginNick);
    ASSERT_TRUE(QDir().mkpath(folder));
    webKiss.validateResult = 6;
    auto dialog = Open();
    Fill(*dialog, kLoginNick, kLoginPassword);
    dialog->OnOK();
    EXPECT_EQ(center->GetLoginedUser(), nullptr);
    EXPECT_TRUE(GetLoginState().MemberLock.HeldNick().isEmpty());
    EXPECT_TRUE(QDir(folder).exists());
    // Still empty as well as still there: files written during the attempt would have to be
    // removed even though the folder is kept.
    EXPECT_TRUE(QDir(folder).isEmpty());
}

// Follows one accepted login into each place it leaves a trace: the call to the service, the user
// object, the remembered password, the configuration, the member lock and the product server's
// hash.
TEST_F(LoginTest, AMemberTheServiceAcceptsIsLoggedInWithTheUserInfoAndRememberedAsLastLogin) {
    auto dialog = Open();
    Fill(*dialog, QStringLiteral("  ZhangSan88 "), kLoginPassword);
    // Ticked after the name is filled in, because a name that is not in the list leaves this box
    // unticked.
    dialog->GetRememberCheck()->setChecked(true);
    dialog->OnOK();

    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    ASSERT_EQ(webKiss.ValidateCalls().size(), 1u);
    const test::SValidateCall call = webKiss.ValidateCalls().front();
    EXPECT_EQ(call.nick, kLoginNick);  // trimmed and in lower case
    EXPECT_EQ(call.password, kLoginPassword);
    // A password typed by hand goes out as typed, with the flag off. The hash appears only in what
    // is kept after the login.
    EXPECT_FALSE(call.passwordIsHash);
    EXPECT_TRUE(call.checkCode.isEmpty());
    // The normalised name is also written back to the box: "  ZhangSan88 " is now shown as
    // "zhangsan88".
    EXPECT_EQ(dialog->GetNameBox()->currentText(), kLoginNick);

    ILoginedUser* user = center->GetLoginedUser();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->GetNick(), kLoginNick);
    // These values come from the user info, so the login fetched it in addition to having the
    // password checked.
    EXPECT_EQ(user->GetUserInfo().UserId, QStringLiteral("8800123"));
    EXPECT_EQ(user->GetUserInfo().PicCount, 7);
    EXPECT_EQ(user->GetPasswordHash(), MakeLoginPasswordHash(kLoginPassword));
    EXPECT_TRUE(center->IsPasswordRemembered(kLoginNick));
    EXPECT_EQ(GetCommonConfigHolder().Get()->Login.LastLoginUser, kLoginNick);
    EXPECT_EQ(GetLoginState().MemberLock.HeldNick(), kLoginNick);
    EXPECT_TRUE(GetLoginState().LoggedInBefore);
    EXPECT_EQ(GetLoginState().ProductServerPasswordHash, MakeLoginPasswordHash(kLoginPassword));
    EXPECT_EQ(webKiss.productServerLogouts, 1);

    // Neither the password nor its hash was ever shown.
    for (const SBalloonTip& tip : ui.balloons) {
        EXPECT_FALSE(tip.text.contains(kLoginPassword));
        EXPECT_FALSE(tip.text.contains(MakeLoginPasswordHash(kLoginPassword)));
    }
    for (const SMessageBox& box : ui.messageBoxes) {
        EXPECT_FALSE(box.text.contains(kLoginPassword));
        EXPECT_FALSE(box.text.contains(MakeLoginPasswordHash(kLoginPassword)));
    }
}

TEST_F(LoginTest, DecliningTheServerLoginAsksNothingOfTheService) {
    // Answers the question that comes before a server login for a member unknown on this computer.
    // With no answer queued the question counts as agreed to, which is why the other tests reach
    // the service without queueing one.
    ui.messageBoxAnswers.push_back(EMsgAnswer::No);
    auto dialog = Open();
    Fill(*dialog, kLoginNick, kLoginPassword);
    dialog->OnOK();
    EXPECT_TRUE(webKiss.ValidateCalls().empty());
    EXPECT_EQ(dialog->result(), 0);
    EXPECT_EQ(center->GetLoginedUser(), nullptr);
}

// Both kinds of name are recognised by their form, after trimming. A phone number is exactly
// eleven digits here, so the ten- and twelve-digit rows pass. A mail address has one @ and a dot
// in its domain, so "seller@localhost" and "seller@@shop.example" pass too.
TEST_F(LoginTest, PhoneNumbersAndMailAddressesAreRefusedAsMemberNames) {
    const auto catalogue = GetMainLanguage();
    struct SCase {
        QString name;
        QString balloon;  // empty: the name passes
    };
    const SCase cases[] = {
        {QStringLiteral("13800138000"), catalogue->Tooltips.UserNickPhone},
        {QStringLiteral(" 13800138000 "), catalogue->Tooltips.UserNickPhone},
        {QStringLiteral("1380013800"), {}},    // ten digits
        {QStringLiteral("138001380001"), {}},  // twelve
        {QStringLiteral("seller@shop.example"), catalogue->Tooltips.UserNickEmail},
        {QStringLiteral("Zhang.San+vip@mail-1.shop.example"), catalogue->Tooltips.UserNickEmail},
        {QStringLiteral("seller@localhost"), {}},
        {QStringLiteral("seller@@shop.example"), {}},
    };
    // One No per row is enough for the names that pass: they get as far as the question about the
    // server login and are stopped there, so the service is never called.
    ui.messageBoxAnswers.assign(std::size(cases), EMsgAnswer::No);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ui.balloons.clear();
        auto dialog = Open();
        Fill(*dialog, c.name, kLoginPassword);
        dialog->OnOK();
        if (c.balloon.isEmpty())
            EXPECT_TRUE(BalloonsAt(dialog->GetNameBox()).isEmpty());
        else
            EXPECT_EQ(BalloonsAt(dialog->GetNameBox()), QStringList{c.balloon});
        // Holds for both outcomes: a refused name stops at its balloon, a passing one at the
        // declined question.
        EXPECT_EQ(dialog->result(), 0);
    }
    EXPECT_TRUE(webKiss.ValidateCalls().empty());
}

TEST_F(LoginTest, APasswordLongerThanTheMarketplaceAcceptsIsRefusedNeverCut) {
    const QString tooLong = QStringLiteral("Abcdefghij-0123456789+xyz");  // 25 characters
    // Guards the literal itself: an edit that shortened it to the limit or below would make the
    // refusal below meaningless.
    ASSERT_EQ(tooLong.size(), 25);
    auto dialog = Open();
    Fill(*dialog, kLoginNick, tooLong);
    dialog->OnOK();
    const QStringList shown = BalloonsAt(dialog->GetPasswordEdit());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.front().contains(QString::number(kMaxPasswordLength)));
    EXPECT_TRUE(webKiss.ValidateCalls().empty());
    // The length is checked before the member is asked about a server login, so no question
    // appears for a password that cannot be sent.
    EXPECT_TRUE(ui.messageBoxes.isEmpty());
    EXPECT_EQ(dialog->result(), 0);
    // The field keeps all 25 characters, so the member sees what was typed and can correct it.
    EXPECT_EQ(dialog->GetPasswordEdit()->text(), tooLong);

    // Twenty characters are what the marketplace takes: sent whole.
    const QString longest = tooLong.left(kMaxPasswordLength);
    // The same dialog is used again, which shows that a refusal leaves it ready for another try.
    // The first 20 characters end at "...012345678", dropping "9+xyz".
    dialog->GetPasswordEdit()->setText(longest);
    dialog->OnOK();
    ASSERT_EQ(webKiss.ValidateCalls().size(), 1u);
    EXPECT_EQ(webKiss.ValidateCalls().front().password, longest);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

// The fields are checked in order, name first, and OnOK() stops at the first empty one. With both
// empty only the name is looked at here; once it is filled, the next OnOK() reaches the password.
TEST_F(LoginTest, EmptyFieldsGetTheFocusAndTheirTip) {
    const auto catalogue = GetMainLanguage();
    auto dialog = Open();
    dialog->OnOK();
    EXPECT_EQ(BalloonsAt(dialog->GetNameBox()), QStringList{catalogue->Tooltips.UserNickEdit});
    dialog->GetNameBox()->setEditText(kLoginNick);
    dialog->OnOK();
    // The balloon of the first OnOK() is still recorded, but it belongs to the name box and so
    // does not count here.
    EXPECT_EQ(BalloonsAt(dialog->GetPasswordEdit()), QStringList{catalogue->Tooltips.PasswordEdit});
    EXPECT_TRUE(webKiss.ValidateCalls().empty());
}

TEST_F(LoginTest, ARememberedMemberLogsInWithTheStoredHashWithoutRetyping) {
    // Saved before Open(), since the dialog fills its list of names and the password field from
    // the stored members as it opens.
    center->SaveUserPassword(kLoginNick, kLoginPassword, true);
    auto dialog = Open(kLoginNick);

    // The field shows a fixed placeholder from the configuration, not the password. As long as it
    // is unedited, the login uses the stored hash instead of the field's text.
    EXPECT_EQ(dialog->GetPasswordEdit()->text(), GetGuiConfig()->ValidateUserDlg.FakePassword);
    EXPECT_TRUE(dialog->GetRememberCheck()->isChecked());
    EXPECT_FALSE(dialog->IsPasswordEdited());
    EXPECT_EQ(dialog->GetLoginMode(), CValidateUserDlg::kLocalLogin);
    EXPECT_EQ(dialog->GetNameBox()->count(), 1);

    dialog->OnOK();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(webKiss.ValidateCalls().empty());  // a local login
    ILoginedUser* user = center->GetLoginedUser();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->GetPasswordHash(), MakeLoginPasswordHash(kLoginPassword));
    // The product server's hash is set by a local login too, although the service was not asked to
    // validate anything.
    EXPECT_EQ(GetLoginState().ProductServerPasswordHash, MakeLoginPasswordHash(kLoginPassword));
    EXPECT_TRUE(center->IsPasswordRemembered(kLoginNick));
}

TEST_F(LoginTest, ARememberedMemberAskedForACheckCodeSendsTheStoredHash) {
    center->SaveUserPassword(kLoginNick, kLoginPassword, true);
    // Set before Open(): for a member selected at opening, the question whether a check code is
    // needed is asked at once, so the field is already visible when Open() returns.
    webKiss.checkCodeNeeded = true;
    webKiss.checkCodePicture = CheckCodePng();
    auto dialog = Open(kLoginNick);
    ASSERT_TRUE(dialog->IsCheckCodeShown());
    // A check code can only be judged by the service, so needing one turns what would be a local
    // login into a server login.
    EXPECT_EQ(dialog->GetLoginMode(), CValidateUserDlg::kServerLogin);
    dialog->GetCheckCodeEdit()->setText(QStringLiteral("7K3Q"));
    dialog->OnOK();

    ASSERT_EQ(webKiss.ValidateCalls().size(), 1u);
    const test::SValidateCall call = webKiss.ValidateCalls().front();
    EXPECT_EQ(call.password, MakeLoginPasswordHash(kLoginPassword));
    // The dialog holds only a placeholder and a hash for this member. The flag tells the service
    // that the value is a hash; without it the hash would be taken for the password itself.
    EXPECT_TRUE(call.passwordIsHash);
    EXPECT_EQ(call.checkCode, QStringLiteral("7K3Q"));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    ASSERT_NE(center->GetLoginedUser(), nullptr);
    EXPECT_EQ(center->GetLoginedUser()->GetUserInfo().UserId, QStringLiteral("8800123"));
}

TEST_F(LoginTest, TypingANewPasswordForARememberedMemberLogsInWithItAndStoresIt) {
    center->SaveUserPassword(kLoginNick, kLoginPassword, true);
    auto dialog = Open(kLoginNick);
    const QString fresh = QStringLiteral("Fresh-pass-42");
    // Setting the text replaces the placeholder and marks the password as edited, so OnOK() works
    // with the field and no longer with the stored hash.
    dialog->GetPasswordEdit()->setText(fresh);
    EXPECT_TRUE(dialog->IsPasswordEdited());
    dialog->OnOK();

    // The typed password differs from the stored one: the member agreed to ask the service.
    ASSERT_FALSE(ui.messageBoxes.isEmpty());
    // This question differs from the one for an unknown member: the member is known here, but the
    // typed password does not match the stored hash. Agreeing to it leads to the server login with
    // the typed password.
    EXPECT_EQ(ui.messageBoxes.front().text, GetMainLanguage()->Messages.WrongLocalPassword);
    ASSERT_EQ(webKiss.ValidateCalls().size(), 1u);
    EXPECT_EQ(webKiss.ValidateCalls().front().password, fresh);
    EXPECT_FALSE(webKiss.ValidateCalls().front().passwordIsHash);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    ASSERT_NE(center->GetLoginedUser(), nullptr);
    // The user now carries the hash of the new password, not the one saved at the start of the
    // test.
    EXPECT_EQ(center->GetLoginedUser()->GetPasswordHash(), MakeLoginPasswordHash(fresh));
}

TEST_F(LoginTest, ANameNotInTheListDropsTheRememberedPlaceholder) {
    center->SaveUserPassword(kLoginNick, kLoginPassword, true);
    auto dialog = Open(kLoginNick);
    ASSERT_FALSE(dialog->GetPasswordEdit()->text().isEmpty());
    // The placeholder stands for one member's stored hash. Left beside another name it would look
    // like a password that does not exist, so it is cleared together with the tick.
    dialog->GetNameBox()->setEditText(QStringLiteral("lisi2026"));
    EXPECT_TRUE(dialog->GetPasswordEdit()->text().isEmpty());
    EXPECT_FALSE(dialog->GetRememberCheck()->isChecked());
    // Typed back exactly as the list has it: the member is selected again.
    dialog->GetNameBox()->setEditText(kLoginNick);
    EXPECT_EQ(dialog->GetPasswordEdit()->text(), GetGuiConfig()->ValidateUserDlg.FakePassword);
}

// Goes through three tries in one dialog: no code, a wrong code, then a right one. Only the last
// two reach the service.
TEST_F(LoginTest, ACheckCodeIsShownWhenTheServiceAsksAndSentWithTheLogin) {
    webKiss.checkCodeNeeded = true;
    webKiss.checkCodePicture = CheckCodePng(90, 30);
    auto dialog = Open();
    Fill(*dialog, kLoginNick, kLoginPassword);
    EXPECT_FALSE(dialog->IsCheckCodeShown());
    // Filling in the fields has not shown the check code, so the test asks for the check itself.
    dialog->CheckCodeCheck();
    ASSERT_TRUE(dialog->IsCheckCodeShown());
    EXPECT_EQ(dialog->GetLoginMode(), CValidateUserDlg::kServerLogin);
    EXPECT_TRUE(dialog->GetCheckCodePicture()->isVisible());
    EXPECT_EQ(dialog->GetCheckCodePicture()->pixmap().size(), QSize(90, 30));
    // Counts the pictures requested so far; the wrong code below must raise it to 2, since each
    // try needs a fresh picture.
    EXPECT_EQ(webKiss.checkCodePictures, 1);

    // Without the code: its field is asked for.
    dialog->OnOK();
    EXPECT_EQ(BalloonsAt(dialog->GetCheckCodeEdit()), QStringList{GetMainLanguage()->Tooltips.CheckCodeEdit});
    EXPECT_TRUE(webKiss.ValidateCalls().empty());

    // A wrong code: a new picture and the balloon at the code.
    dialog->GetCheckCodeEdit()->setText(QStringLiteral("ab12"));
    webKiss.validateResult = 4;
    dialog->OnOK();
    ASSERT_EQ(webKiss.ValidateCalls().size(), 1u);
    EXPECT_EQ(webKiss.ValidateCalls().back().checkCode, QStringLiteral("ab12"));
    EXPECT_EQ(webKiss.checkCodePictures, 2);
    // The balloon that asked for the missing code is still first in the list, so the newest one is
    // compared.
    EXPECT_EQ(BalloonsAt(dialog->GetCheckCodeEdit()).back(), GetMainLanguage()->Messages.WrongCheckCode);
    EXPECT_TRUE(ui.messageBoxes.isEmpty());  // mode 1 asks the service without a question

    webKiss.validateResult = 0;
    dialog->GetCheckCodeEdit()->setText(QStringLiteral("cd34"));
    dialog->OnOK();
    EXPECT_EQ(webKiss.ValidateCalls().back().checkCode, QStringLiteral("cd34"));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

// The balloons of the check code (its request, a wrong code, the tips of its field, label and picture, F1)
// stand under the window: a balloon starts below and right of its point, so nothing of the window, "记住密码"
// and the login button least of all, lies under it.
TEST_F(LoginTest, TheCheckCodesBalloonsCoverNothingOfTheWindow) {
    webKiss.checkCodeNeeded = true;
    webKiss.checkCodePicture = CheckCodePng(90, 30);
    auto dialog = Open();
    Fill(*dialog, kLoginNick, kLoginPassword);
    dialog->CheckCodeCheck();
    ASSERT_TRUE(dialog->IsCheckCodeShown());
    // Lets the layout settle after the check code has appeared, because the positions read below
    // have to be final.
    QApplication::processEvents();
    // Sends the tooltip event straight to the control, aimed at its middle, so the tip comes
    // without moving the mouse or waiting for the hover delay.
    const auto hover = [&](QWidget* control) {
        const QPoint inside(control->width() / 2, control->height() / 2);
        QHelpEvent help(QEvent::ToolTip, inside, control->mapToGlobal(inside));
        QApplication::sendEvent(control, &help);
    };
    // The order matters: the first row needs the code field empty to be asked for it, and the
    // second empties the field again after its wrong code. The OnOK() after the loop relies on
    // that too, as it must raise the request for the code and not another service call.
    const struct {
        const char* what;
        std::function<void()> show;
    } cases[] = {
        {"the code asked for", [&] { dialog->OnOK(); }},
        {"a wrong code",
         [&] {
             dialog->GetCheckCodeEdit()->setText(QStringLiteral("ab12"));
             webKiss.validateResult = 4;
             dialog->OnOK();
             dialog->GetCheckCodeEdit()->clear();
         }},
        {"the field's tip", [&] { hover(dialog->GetCheckCodeEdit()); }},
        {"the picture's tip", [&] { hover(dialog->GetCheckCodePicture()); }},
        {"F1 in the field",
         [&] {
             dialog->GetCheckCodeEdit()->setFocus();
             // Sent to the dialog, not to the field, so the dialog has to find the tip through the
             // control that has the focus.
             QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
             QApplication::sendEvent(dialog.get(), &f1);
         }},
    };
    // This is the first row of pixels below the window: with its top at 100 and a height of 300 it
    // is 400, while the last row inside is 399. A balloon starting exactly there is therefore
    // allowed.
    const int windowBottom = dialog->mapToGlobal(QPoint(0, dialog->height())).y();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui.balloons.clear();
        c.show();
        ASSERT_EQ(ui.balloons.size(), 1);
        const SBalloonTip& tip = ui.balloons[0];
        EXPECT_GE(tip.globalPos.y(), windowBottom) << "the balloon starts inside the window";
        for (QWidget* needed :
             {static_cast<QWidget*>(dialog->GetOkButton()), static_cast<QWidget*>(dialog->GetRememberCheck())}) {
            const QRect place(needed->mapToGlobal(QPoint(0, 0)), needed->size());
            // QRect::bottom() is the last row inside the rectangle, so the comparison has to be
            // strict.
            EXPECT_LT(place.bottom(), tip.globalPos.y()) << needed->metaObject()->className();
        }
    }

    // The picture to look at: the window and the desktop's balloon where it stands.
    ui.balloons.clear();
    dialog->OnOK();
    ASSERT_EQ(ui.balloons.size(), 1);
    // Shows a real tooltip with the recorded text at the recorded point. The checks so far knew
    // only where a balloon starts; its size is needed to tell whether it overlaps the window.
    QToolTip::showText(ui.balloons[0].globalPos, ui.balloons[0].html, dialog.get());
    QApplication::processEvents();
    QWidget* balloon = nullptr;
    // Qt gives no access to its tooltip widget, so it is found among the top-level windows by the
    // name of its internal class.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->inherits("QTipLabel") && window->isVisible())
            balloon = window;
    ASSERT_NE(balloon, nullptr);
    const QRect windowPlace(dialog->mapToGlobal(QPoint(0, 0)), dialog->size());
    const QRect balloonPlace = balloon->geometry();
    EXPECT_FALSE(windowPlace.intersects(balloonPlace)) << "the balloon lies over the window";
    // The smallest rectangle holding both becomes the canvas, and subtracting its corner turns
    // screen positions into picture positions. With the window at (100,100) and the balloon at
    // (150,420), they are drawn at (0,0) and (50,320).
    const QRect both = windowPlace.united(balloonPlace);
    QPixmap picture(both.size());
    picture.fill(Qt::darkGray);
    QPainter painter(&picture);
    painter.drawPixmap(windowPlace.topLeft() - both.topLeft(), dialog->grab());
    painter.drawPixmap(balloonPlace.topLeft() - both.topLeft(), balloon->grab());
    // Painting has to be finished before the pixmap is saved.
    painter.end();
    QToolTip::hideText();
    const QString folder = test::ScreensFolder();
    EXPECT_TRUE(picture.save(folder + QStringLiteral("login_check_code_balloon.png")));
}

// No picture is set in webKiss, so fetching it yields nothing. The field must still appear, with
// an empty picture, rather than the whole check code staying hidden.
TEST_F(LoginTest, ACheckCodePictureThatCannotBeFetchedLeavesThePictureEmpty) {
    webKiss.checkCodeNeeded = true;
    auto dialog = Open();
    Fill(*dialog, kLoginNick, kLoginPassword);
    dialog->CheckCodeCheck();
    EXPECT_TRUE(dialog->IsCheckCodeShown());
    EXPECT_TRUE(dialog->GetCheckCodePicture()->pixmap().isNull());
    EXPECT_TRUE(dialog->GetCheckCodeEdit()->isVisible());
}

// The service accepts the password here, and the login fails only at the next step, reading the
// user info. The member must not be left half logged in, so neither a user nor the member lock may
// remain.
TEST_F(LoginTest, UserInfoThatCannotBeReadKeepsTheMemberOut) {
    webKiss.userInfoCode = QStringLiteral("code:15,subcode:isv.user-not-exist");
    auto dialog = Open();
    Fill(*dialog, kLoginNick, kLoginPassword);
    dialog->OnOK();
    EXPECT_EQ(BalloonsAt(dialog->GetOkButton()), QStringList{GetMainLanguage()->Messages.UnknownRemoteFailure});
    EXPECT_EQ(dialog->result(), 0);
    EXPECT_EQ(center->GetLoginedUser(), nullptr);
    EXPECT_TRUE(GetLoginState().MemberLock.HeldNick().isEmpty());
}

TEST_F(LoginTest, TheSecondVerificationCodeAsksForTheVerificationAndMarksItPending) {
    // Unlike the refusals in the table above, this code leaves a mark in the shared login state,
    // and the dialog stays open with its status line showing.
    webKiss.validateResult = 13;
    auto dialog = Open();
    Fill(*dialog, kLoginNick, kLoginPassword);
    dialog->OnOK();
    EXPECT_EQ(BalloonsAt(dialog->GetOkButton()), QStringList{GetMainLanguage()->Messages.NeedChkDoubleStatusCode});
    EXPECT_TRUE(GetLoginState().TwiceVerifyPending);
    EXPECT_TRUE(dialog->GetStatusLine()->isVisible());
    EXPECT_EQ(dialog->result(), 0);
    // The dialog goes first, then the hidden verification window, so that neither outlives the
    // test.
    dialog.reset();
    ReleaseHiddenTwiceVerifyWnd();
}

TEST_F(LoginTest, EnterMovesToTheFirstEmptyFieldInsteadOfLoggingIn) {
    auto dialog = Open();
    dialog->GetNameBox()->setEditText(kLoginNick);
    dialog->GetNameBox()->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &enter);
    // The dialog's own focusWidget() is asked, which gives the right field even when the window is
    // not the active one on the desktop.
    EXPECT_EQ(dialog->focusWidget(), dialog->GetPasswordEdit());
    EXPECT_TRUE(ui.balloons.isEmpty());
    EXPECT_TRUE(webKiss.ValidateCalls().empty());
}

// A login refused, the Enter that closed its message still held: its repeats, marked or sent as a release and a
// press of one moment, reach the dialog and its focused field without sending the login again; a new press does.
TEST_F(LoginTest, AnEnterHeldDownSendsTheLoginOnceUntilANewPress) {
    webKiss.validateResult = 3;  // a wrong password: the dialog stays open
    auto dialog = Open();
    Fill(*dialog, kLoginNick, kLoginPassword);
    dialog->GetPasswordEdit()->setFocus();
    // Event times are set by hand, so the test decides how far apart the keys are without waiting.
    quint64 clock = 10000;
    const auto send = [&](QWidget* target, QEvent::Type type, bool marked) {
        QKeyEvent event(type, Qt::Key_Return, Qt::NoModifier, QString(), marked);
        event.setTimestamp(clock);
        QApplication::sendEvent(target, &event);
    };
    send(dialog->GetPasswordEdit(), QEvent::KeyPress, false);
    // The first press is a genuine one and sends the login; the wrong password keeps the dialog
    // open for the repeats.
    ASSERT_EQ(webKiss.ValidateCalls().size(), 1u);
    ASSERT_TRUE(dialog->isVisible());
    // Both forms of repeat go to the field and then to the dialog. For the field, a marked press
    // comes at 10040, then a release and an unmarked press both at 10080; for the dialog the times
    // are 10120 and 10160. It is the equal times that give the unmarked pair away as a key still
    // held.
    for (QWidget* target : {static_cast<QWidget*>(dialog->GetPasswordEdit()), static_cast<QWidget*>(dialog.get())}) {
        clock += 40;
        send(target, QEvent::KeyPress, true);
        clock += 40;
        send(target, QEvent::KeyRelease, false);
        send(target, QEvent::KeyPress, false);
    }
    EXPECT_EQ(webKiss.ValidateCalls().size(), 1u) << "a repeat sent the login again";
    // A true release at 10160 and a press at 10460: the gap of 300 sets it apart from the pairs
    // above, so this press must send the login again.
    send(dialog->GetPasswordEdit(), QEvent::KeyRelease, false);
    clock += 300;
    send(dialog->GetPasswordEdit(), QEvent::KeyPress, false);
    EXPECT_EQ(webKiss.ValidateCalls().size(), 2u) << "a new press logs in";
}

}  // namespace
