#include "common/widgets/QtTranslations.h"

#include <QAbstractFileIconProvider>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QTranslator>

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

// The file dialog names a folder's type in the program's language: Qt's shipped translation lacks the word,
// which the program's translation brings; the buttons still come from Qt's own.
TEST(QtTranslations, TheFileDialogNamesAFolderInChinese) {
    const std::unique_ptr<QTranslator> translator = LoadQtTranslation(QtTranslationLocale(2052));
    ASSERT_NE(translator, nullptr) << "the Qt translations (qt6-translations-l10n) are missing";
    QCoreApplication::installTranslator(translator.get());
    const QString folderType = QAbstractFileIconProvider().type(QFileInfo(QDir::tempPath()));
    const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
    QCoreApplication::removeTranslator(translator.get());
    EXPECT_EQ(folderType, QString::fromUtf8("文件夹"));
    EXPECT_EQ(cancel, QString::fromUtf8("取消"));
}

}  // namespace
