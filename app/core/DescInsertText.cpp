/*
 * Text and geometry helpers for putting pictures into a description. The layout values travel as
 * one ';'-separated text that JoinImageInitialValues writes and SplitImageInitialValues takes
 * apart, and BuildImageAttributes turns the typed fields into attribute pairs. The alignment list
 * is the common point: an item's position in it is both what ImageAlignIndex returns and what
 * SImageLayoutFields::align holds. Apart from that constant list no state is kept between calls.
 */
#include "app/core/DescInsertText.h"

#include <QUrl>

namespace {

// Compares with '0' to '9' directly, so digits of other scripts, such as full-width ones, are
// refused, as are signs and blanks. An empty text passes; the caller skips empty fields first.
bool IsDigits(const QString& text) {
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

}  // namespace

// A two-state scan, in tag or out of it: "a<b>cd</b>" gives 3, and "&amp;" outside a tag gives 5.
int CountCharsOutsideTags(const QString& text) {
    int count = 0;
    bool inTag = false;
    for (const QChar c : text) {
        if (c == u'<')
            inTag = true;
        else if (c == u'>')
            inTag = false;
        else if (!inTag)
            ++count;
    }
    return count;
}

const QStringList& ImageAlignValues() {
    // The order is part of the contract: kDefaultImageAlign is 7 and must keep pointing at
    // "middle".
    static const QStringList values{
        QStringLiteral("left"),      QStringLiteral("right"),    QStringLiteral("textTop"),
        QStringLiteral("absMiddle"), QStringLiteral("baseline"), QStringLiteral("absBottom"),
        QStringLiteral("bottom"),    QStringLiteral("middle"),   QStringLiteral("top")};
    return values;
}

int ImageAlignIndex(const QString& value) {
    const QStringList& values = ImageAlignValues();
    for (int i = 0; i < values.size(); ++i)
        if (values[i].compare(value, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

EImageFieldError BuildImageAttributes(const SImageLayoutFields& fields, SHtmlAttributes& attributes) {
    // Filled apart from the output, so a refused spacing leaves the caller's attributes as they
    // were; on success they are replaced, not added to.
    SHtmlAttributes built;
    if (!fields.alt.isEmpty())
        built.emplace_back(QStringLiteral("alt"), fields.alt);
    if (fields.align >= 0 && fields.align < ImageAlignValues().size())
        built.emplace_back(QStringLiteral("align"), ImageAlignValues()[fields.align]);
    // Checked in this order, so with both border and vspace wrong, Border is reported.
    const struct {
        const QString& value;
        const char16_t* name;
        EImageFieldError error;
    } spacings[] = {{fields.border, u"border", EImageFieldError::Border},
                    {fields.hspace, u"hspace", EImageFieldError::Hspace},
                    {fields.vspace, u"vspace", EImageFieldError::Vspace}};
    for (const auto& spacing : spacings) {
        if (spacing.value.isEmpty())
            continue;
        if (!IsDigits(spacing.value))
            return spacing.error;
        built.emplace_back(QString::fromUtf16(spacing.name), spacing.value);
    }
    attributes = std::move(built);
    return EImageFieldError::None;
}

bool IsInsertablePictureAddress(const QString& address) {
    // The prefix has 7 characters here and 8 for https, so the size test demands one more.
    const bool http = address.startsWith(u"http://", Qt::CaseInsensitive) && address.size() >= 8;
    const bool https = address.startsWith(u"https://", Qt::CaseInsensitive) && address.size() >= 9;
    return http || https;
}

QString JoinImageInitialValues(const SImageInitialValues& values) {
    return QStringList{values.src, values.alt, values.align, values.border, values.hspace, values.vspace}.join(u';') +
           u';';
}

SImageInitialValues SplitImageInitialValues(const QString& text) {
    // The address comes first and may itself hold ';': the five layout fields are taken from the end.
    QStringList parts = text.split(u';');
    // Drops the empty piece after the closing ';' that JoinImageInitialValues writes. With exactly
    // six pieces an empty last one is kept, since it is then an empty vspace.
    if (!parts.isEmpty() && parts.last().isEmpty() && parts.size() > 6)
        parts.removeLast();
    SImageInitialValues values;
    // Too few pieces to count from the end, so they fill the fields from the front; value() gives
    // an empty text for a missing index.
    if (parts.size() < 6) {
        values.src = parts.value(0);
        values.alt = parts.value(1);
        values.align = parts.value(2);
        values.border = parts.value(3);
        values.hspace = parts.value(4);
        values.vspace = parts.value(5);
        return values;
    }
    const qsizetype n = parts.size();
    values.vspace = parts[n - 1];
    values.hspace = parts[n - 2];
    values.border = parts[n - 3];
    values.align = parts[n - 4];
    values.alt = parts[n - 5];
    // For "a;b;x;middle;1;2;3;" seven pieces remain, and the first two are joined again to "a;b".
    values.src = parts.mid(0, n - 5).join(u';');
    return values;
}

QString LocalPictureAddress(const QString& path) {
    return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded(QUrl::FullyEncoded));
}

QRect FitPictureRect(const QRect& target, const QSize& picture) {
    if (picture.width() <= 0 || picture.height() <= 0 || target.isEmpty())
        return target;
    const qint64 tw = target.width();
    const qint64 th = target.height();
    // Compares the aspect ratios by cross-multiplying in 64 bits, free of rounding and int
    // overflow. A 100x50 picture in a 200x300 target: 200*50 < 300*100, so it becomes 200x100,
    // placed 100 below the top.
    if (tw * picture.height() < th * picture.width()) {
        // relatively taller than the picture: the surplus height above and below
        const int height = int(tw * picture.height() / picture.width());
        return QRect(target.left(), target.top() + int((th - height) / 2), int(tw), height);
    }
    const int width = int(th * picture.width() / picture.height());
    return QRect(target.left() + int((tw - width) / 2), target.top(), width, int(th));
}
