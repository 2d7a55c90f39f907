#include "common/widgets/QtTranslations.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QString QtTranslationLocale(int32_t langId) {
    switch (langId) {
    case 2052:  // Chinese (PRC)
    case 4100:  // Chinese (Singapore)
        return QStringLiteral("zh_CN");
    case 1028:  // Chinese (Taiwan)
    case 3076:  // Chinese (Hong Kong)
    case 5124:  // Chinese (Macao)
        return QStringLiteral("zh_TW");
    default:
        return QString();
    }
}

namespace {

// The file dialog's words for a folder and a drive: Qt 6 asks for them in a context its shipped
// translations of this release do not carry yet, and the dialog's type column read "Folder" among Chinese
// texts. Looked up only where Qt's own translation has nothing.
struct SFileTypeWord {
    const char* source;
    const char16_t* simplified;
    const char16_t* traditional;
};
constexpr SFileTypeWord kFileTypeWords[] = {
    {"Folder", u"文件夹", u"資料夾"}, {"File Folder", u"文件夹", u"資料夾"}, {"Drive", u"驱动器", u"磁碟機"},
    {"Alias", u"替身", u"替身"},      {"Shortcut", u"快捷方式", u"捷徑"},
};

class CQtTextsTranslator : public QTranslator {
public:
    explicit CQtTextsTranslator(bool traditional) : m_traditional(traditional) {}

    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override {
        QString text = QTranslator::translate(context, sourceText, disambiguation, n);
        if (!text.isEmpty() || !context || !sourceText || qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return text;
        for (const SFileTypeWord& word : kFileTypeWords) {
            if (qstrcmp(sourceText, word.source) == 0)
                return QString::fromUtf16(m_traditional ? word.traditional : word.simplified);
        }
        return text;
    }

private:
    bool m_traditional;
};

}  // namespace

std::unique_ptr<QTranslator> LoadQtTranslation(const QString& locale) {
    if (locale.isEmpty())
        return nullptr;
    std::unique_ptr<QTranslator> translator = std::make_unique<CQtTextsTranslator>(locale == u"zh_TW");
    if (!translator->load(QStringLiteral("qtbase_") + locale, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    return translator;
}

void UseQtLocale(const QString& locale) {
    if (!locale.isEmpty())
        QLocale::setDefault(QLocale(locale));
}
