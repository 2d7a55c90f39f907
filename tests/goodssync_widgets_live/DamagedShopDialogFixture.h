#pragma once
// The damaged shop of the store runs, for the goods sync windows that open over it: the program's CJK font
// (without it Chinese draws as boxes in the screens) and the message boxes recorded, never shown.

#include "tests/damagedstore_live/DamagedShopFixture.h"

#include "common/widgets/UiServices.h"
#include "support/widgets/RecordingUiServices.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

namespace live {

class DamagedShopDialogTest : public DamagedShopTest {
protected:
    void SetUp() override {
        DamagedShopTest::SetUp();
        if (QFontDatabase::families().contains(QStringLiteral("WenQuanYi Micro Hei")))
            QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 10));
    }

    test::CRecordingUiServices ui;
    CScopedUiServices scoped{&ui};
};

}  // namespace live
