#include "common/widgets/QtTranslations.h"

#include <QDate>
#include <QFileDialog>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Puts back the default locale a test changed.
class QtLocaleTest : public testing::Test {
protected:
    void TearDown() override { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

// The file dialog's dates and names of months follow the default locale, which no translation reaches:
// the program's language makes them Chinese whatever the system's locale is (the test process's is the C
// locale or whatever the machine has; Qt brings the data of every locale).
TEST_F(QtLocaleTest, TheProgramsLanguageBecomesTheLocaleOfQtsDialogs) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    UseQtLocale(QString());
    EXPECT_EQ(QLocale().language(), QLocale::English);

    UseQtLocale(QtTranslationLocale(2052));
    const QLocale locale;
    EXPECT_EQ(locale.language(), QLocale::Chinese);
    EXPECT_EQ(locale.territory(), QLocale::China);
    EXPECT_EQ(locale.monthName(1), QString::fromUtf8("一月"));
    EXPECT_TRUE(locale.toString(QDate(2026, 12, 16), QLocale::LongFormat).contains(QString::fromUtf8("年")));
    // A dialog made afterwards formats with it.
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    EXPECT_EQ(dialog.locale().language(), QLocale::Chinese);
    EXPECT_EQ(dialog.locale().toString(QDate(2026, 12, 16), QLocale::ShortFormat),
              QLocale(QStringLiteral("zh_CN")).toString(QDate(2026, 12, 16), QLocale::ShortFormat));
}

}  // namespace
