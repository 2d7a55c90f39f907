/*
 * Gives the field pages short ways to the text catalogue and to the logged-in member's data. The
 * two member functions walk from the user center to the user anew on each call and keep nothing,
 * so a change of login shows at the next call.
 */
#include "batchedit/widgets/BatchPageSupport.h"

#include "app/core/Categories.h"
#include "app/core/UserCenter.h"
#include "common/ServiceHooks.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/WindowTexts.h"

#include <QLabel>

#include <optional>

namespace batchedit {

QString StringText(QString SStringTexts::*key) { return FormatStringText(key, {}); }

QString MessageText(QString SMessageTexts::*key, XArgs values) { return FormatMessageText(key, values); }

QString AppCaption() { return StringText(&SStringTexts::TxtDescr_MainPage_MainAppName); }

// Each step may be null, and the first null ends the walk with an empty path, so pages can call
// this without checking the login.
QString CategoryPath(int64_t categoryId) {
    IUserCenter* center = GetUserCenter();
    ILoginedUser* user = center ? center->GetLoginedUser() : nullptr;
    ICategories* categories = user ? user->GetCategories() : nullptr;
    return categories ? categories->GetCategoryPath(categoryId) : QString();
}

SUserInfo MemberUserInfo() {
    IUserCenter* center = GetUserCenter();
    ILoginedUser* user = center ? center->GetLoginedUser() : nullptr;
    return user ? user->GetUserInfo() : SUserInfo();
}

// The parent given here owns the label, as usual in Qt, so callers need not delete it.
QLabel* MakeNoteLabel(QWidget* parent, int controlId) {
    auto* label = new QLabel(parent);
    SetControlId(label, controlId);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: rgb(0, 0, 255);"));
    return label;
}

void ApplyPageTexts(QWidget* page, const TextMap& section) {
    // The pages keep the font of the dialog they sit in.
    std::optional<QFont> font;
    ApplyDialogTexts(page, section, font);
}

}  // namespace batchedit
