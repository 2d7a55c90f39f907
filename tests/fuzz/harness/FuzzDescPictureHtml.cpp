// The description rewriter. First byte: how the new addresses are made (below); the rest is the
// description as UTF-8.
// - Written back, the description reads again as the same document: the same picture references in the
//   same places, the same texts, and it writes back as the same HTML.
// - Each picture replaced by a new address (plain, or with quotes, blanks, backslashes and parentheses that
//   a style's url(...) must escape), the written description lists exactly the new addresses, and its
//   texts are those of the original.

#include "FuzzCheck.h"
#include "FuzzHarness.h"
#include "FuzzSupport.h"

#include "app/core/dataservice/DescPictureHtml.h"

#include <QRegularExpression>

namespace {

std::string HtmlQuote(const QString& text) { return FuzzQuote(text.toStdString(), 400); }

using References = std::vector<CDescPictureHtml::SPictureReference>;

bool SameReferences(const References& a, const References& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].reference != b[i].reference || a[i].source != b[i].source)
            return false;
    return true;
}

// The description with every picture address in it replaced by one placeholder, and each url(...) of a
// style that holds it in one form: what must be the same in two descriptions that differ in their
// addresses only. A style's address may need quotes where the one it replaced stood unquoted.
QString WithoutAddresses(CDescPictureHtml& document) {
    document.ReplacePictureReferences([](const QString&) { return QStringLiteral("zvpicture:"); });
    static const QRegularExpression url(QStringLiteral("url\\(\\s*(?:&quot;|')?zvpicture:(?:&quot;|')?\\s*\\)"),
                                        QRegularExpression::CaseInsensitiveOption);
    return document.BodyHtml().replace(url, QStringLiteral("url(zvpicture:)"));
}

// The new address of the n-th picture: the kinds of characters a style must quote or escape, picked by
// the mode byte.
QString NewAddress(uint8_t mode, int n) {
    static const char16_t* const pieces[] = {u"\"", u"'", u" ", u"\\", u"(", u")", u";", u"\n", u"图", u"&quot;"};
    QString address = QStringLiteral("http://img.zanvel.example/") + QString::number(n);
    for (int bit = 0; bit < 8; ++bit)
        if (mode & (1 << bit))
            address += QString::fromUtf16(pieces[(bit + n) % 10]);
    return address + QStringLiteral(".jpg");
}

}  // namespace

int FuzzDescPictureHtml(const uint8_t* data, size_t size) {
    CFuzzInput input(data, size);
    const uint8_t mode = input.Byte();
    const QString html = fuzz::TextFromBytes(input.Rest());

    CDescPictureHtml document;
    if (!document.Write(html))
        return 0;
    const References references = document.PictureReferences();
    const QString written = document.BodyHtml();

    CDescPictureHtml again;
    FUZZ_CHECK(again.Write(written), "the written description does not read again: " + HtmlQuote(written));
    FUZZ_CHECK(SameReferences(again.PictureReferences(), references),
               "read again, the pictures changed: " + HtmlQuote(html) + " wrote " + HtmlQuote(written));
    FUZZ_CHECK(again.BodyHtml() == written, "read again, the description writes differently: " + HtmlQuote(html) +
                                                " wrote " + HtmlQuote(written) + " then " +
                                                HtmlQuote(again.BodyHtml()));

    int n = 0;
    std::vector<QString> addresses;
    const int replaced = document.ReplacePictureReferences([&](const QString&) {
        addresses.push_back(NewAddress(mode, n++));
        return addresses.back();
    });
    FUZZ_CHECK(replaced == int(references.size()), "not every picture was replaced: " + HtmlQuote(html));
    const QString rewritten = document.BodyHtml();
    CDescPictureHtml reread;
    FUZZ_CHECK(reread.Write(rewritten), "the rewritten description does not read again: " + HtmlQuote(rewritten));
    const References found = reread.PictureReferences();
    FUZZ_CHECK(found.size() == addresses.size(),
               "the rewritten description lists other pictures: " + HtmlQuote(rewritten));
    for (std::size_t i = 0; i < std::min(found.size(), addresses.size()); ++i)
        FUZZ_CHECK(found[i].reference == addresses[i] && found[i].source == references[i].source,
                   "picture " + std::to_string(i) + " is not found as written: " + HtmlQuote(rewritten));
    FUZZ_CHECK(reread.BodyHtml() == rewritten,
               "read again, the rewritten description writes differently: " + HtmlQuote(rewritten));
    FUZZ_CHECK(WithoutAddresses(reread) == WithoutAddresses(again),
               "rewriting the pictures changed more than their addresses: " + HtmlQuote(written) + " became " +
                   HtmlQuote(rewritten));
    return 0;
}
