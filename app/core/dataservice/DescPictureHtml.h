#pragma once
// A goods description (the HTML of a page's body) parsed into a document, so that the addresses of its
// pictures can be found and rewritten while everything else keeps its text: the "src" of <img>, the
// "background" attribute of <table>, <td>, <span>, <p> and <div>, and the url(...) of a background in
// their "style" attribute (quoted or not). Other tags are not looked at.
//
// The document is written back from its tree: texts, comments, tables, scripts, inline styles and element
// names (prefixed ones like "o:p" of pasted office text included) come back as they were parsed, however
// deeply the elements nest; attribute values and texts are escaped only where HTML needs it ("&", "<",
// ">", '"' and the non-breaking space), and an address nobody changed is never re-encoded. Markup the
// parser had to mend (a missing end tag, say) comes back mended, names in lower case; what follows a stray
// </body> stays in the description; control characters HTML has no place for are left out; a markup
// declaration that is no comment ("<![CDATA[ x ]]>") comes back as the comment a browser reads it as
// ("<!--[CDATA[ x ]]-->"), never as text. What is written back reads again as the same document.
//
// One object per description, used by one thread at a time.

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CDescPictureHtml {
public:
    enum class EPictureSource {
        ImageSource,          // <img src>
        BackgroundAttribute,  // background="..."
        StyleBackground,      // style="background(-image): url(...)"
    };
    struct SPictureReference {
        // exactly as the description has it (quotes of a url(...) left out, its CSS escapes read)
        QString reference;
        EPictureSource source = EPictureSource::ImageSource;
    };

    CDescPictureHtml();
    ~CDescPictureHtml();
    CDescPictureHtml(const CDescPictureHtml&) = delete;
    CDescPictureHtml& operator=(const CDescPictureHtml&) = delete;

    // Elements nested deeper make no document: a bound on the parser's work, far beyond what pasted
    // office text with its unclosed tags reaches.
    static constexpr int kMaxNesting = 10000;

    // Parses the description as the content of a body, in place of what the object held. False when
    // the parser could make no document of it, or when its elements nest deeper than kMaxNesting; the
    // object is then empty.
    bool Write(const QString& html);

    // Every non-empty picture reference in document order; a picture named twice is listed twice.
    std::vector<SPictureReference> PictureReferences() const;

    // Asks `newAddress` for each reference (in document order) and writes its answer in place of the
    // reference; an empty answer leaves the reference as it is. Gives how many were replaced.
    int ReplacePictureReferences(const std::function<QString(const QString& reference)>& newAddress);
    // The same; where the answer is empty and `remove` holds for the reference, the reference goes
    // instead: its <img> leaves the document, a background attribute is removed, a style background
    // becomes "none". `removed` counts those.
    int ReplacePictureReferences(const std::function<QString(const QString& reference)>& newAddress,
                                 const std::function<bool(const QString& reference)>& remove, int& removed);

    // How the body is written back. As parsed: as described above, for the descriptions that are stored
    // and published. As a browser writes a body's inner HTML (the form the goods editor's source view
    // shows): also an attribute without a value gets an empty one (nowrap=""), a non-breaking space in an
    // attribute is written &nbsp;, and table rows that stand directly in their table are written inside
    // the <tbody> a browser makes for them.
    enum class EBodyForm {
        AsParsed,
        AsBrowser,
    };
    // The body's content written back as HTML; empty without a document.
    QString BodyHtml(EBodyForm form = EBodyForm::AsParsed) const;

private:
    struct SDocument;
    std::unique_ptr<SDocument> m_document;
};

// Where the background picture of an inline style sits: the url(...) of the last "background" or
// "background-image" declaration that has one (its first url). Offsets index the style text.
struct SStyleBackgroundUrl {
    bool found = false;
    int start = 0;        // first character of the address (after an opening quote)
    int length = 0;       // the address's length (without the quotes)
    QChar quote;          // '"' or '\'' when the address was quoted, else null
    int tokenStart = 0;   // the "u" of "url("
    int tokenLength = 0;  // up to and including the closing ")"
    QString address;      // the address with its CSS escapes read: \" and \22 both stand for "
};
SStyleBackgroundUrl FindStyleBackgroundUrl(const QString& style);
// The style with the background address replaced; unchanged when it has none. An address that cannot
// stand where the old one stood is written in double quotes, with CSS escapes where it needs them, so that
// FindStyleBackgroundUrl reads it back as it was given.
QString ReplaceStyleBackgroundUrl(const QString& style, const QString& address);
// The style with the url(...) of its background replaced by "none"; unchanged when it has none.
QString RemoveStyleBackgroundUrl(const QString& style);
