#include "app/core/dataservice/DescPictureHtml.h"

#include <QByteArray>

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

const char* Name(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

bool NameIs(const xmlNode* node, const char* name) {
    return node->name && xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

bool IsBackgroundHolder(const xmlNode* node) {
    for (const char* tag : {"table", "td", "span", "p", "div"})
        if (NameIs(node, tag))
            return true;
    return false;
}

QString Attribute(xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value)
        return QString();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

void SetAttribute(xmlNode* node, const char* name, const QString& value) {
    xmlSetProp(node, reinterpret_cast<const xmlChar*>(name),
               reinterpret_cast<const xmlChar*>(value.toUtf8().constData()));
}

// One picture reference of an element: where it sits and how to write a new address there.
struct SElementReference {
    xmlNode* element = nullptr;
    CDescPictureHtml::SPictureReference picture;
};

// The references of the body's elements in document order.
void CollectReferences(xmlNode* node, std::vector<SElementReference>& found) {
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        if (NameIs(node, "img")) {
            const QString source = Attribute(node, "src");
            if (!source.isEmpty())
                found.push_back({node, {source, CDescPictureHtml::EPictureSource::ImageSource}});
        } else if (IsBackgroundHolder(node)) {
            const QString background = Attribute(node, "background");
            if (!background.isEmpty())
                found.push_back({node, {background, CDescPictureHtml::EPictureSource::BackgroundAttribute}});
            // A picture in the style as well must not stay pointing at a local file either.
            const QString style = Attribute(node, "style");
            const SStyleBackgroundUrl url = FindStyleBackgroundUrl(style);
            if (url.found && url.length > 0)
                found.push_back(
                    {node, {style.mid(url.start, url.length), CDescPictureHtml::EPictureSource::StyleBackground}});
        }
        CollectReferences(node->children, found);
    }
}

void AppendEscaped(QByteArray& out, const xmlChar* text, bool attribute) {
    if (!text)
        return;
    for (const unsigned char* c = text; *c; ++c) {
        switch (*c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += attribute ? "<" : "&lt;";
            break;
        case '>':
            out += attribute ? ">" : "&gt;";
            break;
        case '"':
            out += attribute ? "&quot;" : "\"";
            break;
        case 0xC2:
            // U+00A0 as &nbsp; again, as the seller's editor wrote it.
            if (!attribute && c[1] == 0xA0) {
                out += "&nbsp;";
                ++c;
                break;
            }
            out += char(*c);
            break;
        default:
            out += char(*c);
        }
    }
}

bool IsRawTextElement(const xmlNode* node) {
    return node && node->type == XML_ELEMENT_NODE && (NameIs(node, "script") || NameIs(node, "style"));
}

bool IsVoidElement(const xmlNode* node) {
    const htmlElemDesc* description = htmlTagLookup(node->name);
    return description && description->empty;
}

void WriteNodes(QByteArray& out, const xmlNode* node);

void WriteElement(QByteArray& out, const xmlNode* node) {
    out += '<';
    out += Name(node);
    for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
        out += ' ';
        out += reinterpret_cast<const char*>(attribute->name);
        // An attribute written without a value (<input checked>) has no children.
        if (!attribute->children)
            continue;
        xmlChar* value = xmlNodeListGetString(node->doc, attribute->children, 1);
        out += "=\"";
        AppendEscaped(out, value, true);
        out += '"';
        xmlFree(value);
    }
    out += '>';
    if (IsVoidElement(node))
        return;
    WriteNodes(out, node->children);
    out += "</";
    out += Name(node);
    out += '>';
}

void WriteNodes(QByteArray& out, const xmlNode* node) {
    for (; node; node = node->next) {
        switch (node->type) {
        case XML_ELEMENT_NODE:
            WriteElement(out, node);
            break;
        case XML_TEXT_NODE:
            if (IsRawTextElement(node->parent))
                out += reinterpret_cast<const char*>(node->content ? node->content : BAD_CAST "");
            else
                AppendEscaped(out, node->content, false);
            break;
        case XML_CDATA_SECTION_NODE:
            out += reinterpret_cast<const char*>(node->content ? node->content : BAD_CAST "");
            break;
        case XML_COMMENT_NODE:
            out += "<!--";
            out += reinterpret_cast<const char*>(node->content ? node->content : BAD_CAST "");
            out += "-->";
            break;
        case XML_ENTITY_REF_NODE:
            out += '&';
            out += Name(node);
            out += ';';
            break;
        case XML_PI_NODE:
            out += "<?";
            out += Name(node);
            if (node->content) {
                out += ' ';
                out += reinterpret_cast<const char*>(node->content);
            }
            out += '>';
            break;
        default:
            break;
        }
    }
}

xmlNode* FindBody(xmlNode* node) {
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        if (NameIs(node, "body"))
            return node;
        if (xmlNode* inner = FindBody(node->children))
            return inner;
    }
    return nullptr;
}

bool IsCssSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

}  // namespace

struct CDescPictureHtml::SDocument {
    htmlDocPtr document = nullptr;
    ~SDocument() {
        if (document)
            xmlFreeDoc(document);
    }
    xmlNode* Body() const { return document ? FindBody(xmlDocGetRootElement(document)) : nullptr; }
};

CDescPictureHtml::CDescPictureHtml() {
    // The parser's global tables are set up once, before any thread parses.
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });
}

CDescPictureHtml::~CDescPictureHtml() = default;

bool CDescPictureHtml::Write(const QString& html) {
    m_document.reset();
    // An explicit body keeps a leading <style>, <meta> or <script> of the description in the body
    // instead of letting the parser move it to a head that the written-back body leaves out.
    const QByteArray bytes = QByteArrayLiteral("<body>") + html.toUtf8();
    // The text is UTF-8 whatever a <meta> inside claims; nothing is fetched from the network.
    const int options =
        HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_NODEFDTD;
    htmlDocPtr document = htmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, "UTF-8", options);
    if (!document)
        return false;
    m_document = std::make_unique<SDocument>();
    m_document->document = document;
    if (!m_document->Body()) {
        m_document.reset();
        return false;
    }
    return true;
}

std::vector<CDescPictureHtml::SPictureReference> CDescPictureHtml::PictureReferences() const {
    std::vector<SPictureReference> references;
    xmlNode* body = m_document ? m_document->Body() : nullptr;
    if (!body)
        return references;
    std::vector<SElementReference> found;
    CollectReferences(body->children, found);
    for (SElementReference& entry : found)
        references.push_back(std::move(entry.picture));
    return references;
}

int CDescPictureHtml::ReplacePictureReferences(const std::function<QString(const QString& reference)>& newAddress) {
    xmlNode* body = m_document ? m_document->Body() : nullptr;
    if (!body)
        return 0;
    std::vector<SElementReference> found;
    CollectReferences(body->children, found);
    int replaced = 0;
    for (const SElementReference& entry : found) {
        const QString address = newAddress(entry.picture.reference);
        if (address.isEmpty())
            continue;
        switch (entry.picture.source) {
        case EPictureSource::ImageSource:
            SetAttribute(entry.element, "src", address);
            break;
        case EPictureSource::BackgroundAttribute:
            SetAttribute(entry.element, "background", address);
            break;
        case EPictureSource::StyleBackground:
            SetAttribute(entry.element, "style", ReplaceStyleBackgroundUrl(Attribute(entry.element, "style"), address));
            break;
        }
        ++replaced;
    }
    return replaced;
}

QString CDescPictureHtml::BodyHtml() const {
    xmlNode* body = m_document ? m_document->Body() : nullptr;
    if (!body)
        return QString();
    QByteArray out;
    WriteNodes(out, body->children);
    return QString::fromUtf8(out);
}

SStyleBackgroundUrl FindStyleBackgroundUrl(const QString& style) {
    SStyleBackgroundUrl result;
    const int size = int(style.size());
    int declarationStart = 0;
    while (declarationStart < size) {
        // The declaration runs to the next ';' outside quotes and parentheses.
        int end = declarationStart;
        int colon = -1;
        QChar quote;
        int depth = 0;
        for (; end < size; ++end) {
            const QChar c = style[end];
            if (!quote.isNull()) {
                if (c == u'\\')
                    ++end;
                else if (c == quote)
                    quote = QChar();
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'(') {
                ++depth;
            } else if (c == u')') {
                depth = depth > 0 ? depth - 1 : 0;
            } else if (depth == 0 && c == u':' && colon < 0) {
                colon = end;
            } else if (depth == 0 && c == u';') {
                break;
            }
        }
        end = std::min(end, size);
        if (colon > declarationStart) {
            const QString property = style.mid(declarationStart, colon - declarationStart).trimmed().toLower();
            if (property == u"background" || property == u"background-image") {
                // The first url( of the value, outside quotes.
                QChar inQuote;
                for (int i = colon + 1; i + 4 <= end; ++i) {
                    const QChar c = style[i];
                    if (!inQuote.isNull()) {
                        if (c == inQuote)
                            inQuote = QChar();
                        continue;
                    }
                    if (c == u'"' || c == u'\'') {
                        inQuote = c;
                        continue;
                    }
                    if (style.mid(i, 4).compare(u"url(", Qt::CaseInsensitive) != 0)
                        continue;
                    if (i > colon + 1 && (style[i - 1].isLetterOrNumber() || style[i - 1] == u'-'))
                        continue;
                    int p = i + 4;
                    while (p < end && IsCssSpace(style[p]))
                        ++p;
                    SStyleBackgroundUrl url;
                    url.tokenStart = i;
                    if (p < end && (style[p] == u'"' || style[p] == u'\'')) {
                        url.quote = style[p];
                        const int close = int(style.indexOf(url.quote, p + 1));
                        if (close < 0 || close >= end)
                            break;
                        url.start = p + 1;
                        url.length = close - url.start;
                        p = close + 1;
                        while (p < end && IsCssSpace(style[p]))
                            ++p;
                        if (p >= end || style[p] != u')')
                            break;
                    } else {
                        const int close = int(style.indexOf(u')', p));
                        if (close < 0 || close >= end)
                            break;
                        int last = close;
                        while (last > p && IsCssSpace(style[last - 1]))
                            --last;
                        url.start = p;
                        url.length = last - p;
                        p = close;
                    }
                    url.tokenLength = p + 1 - url.tokenStart;
                    url.found = true;
                    result = url;
                    break;
                }
            }
        }
        declarationStart = end + 1;
    }
    return result;
}

QString ReplaceStyleBackgroundUrl(const QString& style, const QString& address) {
    const SStyleBackgroundUrl url = FindStyleBackgroundUrl(style);
    if (!url.found)
        return style;
    bool plain = true;
    for (const QChar c : address)
        plain = plain && !IsCssSpace(c) && c != u'"' && c != u'\'' && c != u'(' && c != u')' && c != u'\\';
    const bool fitsQuotes = !url.quote.isNull() && !address.contains(url.quote) && !address.contains(u'\\');
    // Only the address changes where it can stand as the old one stood.
    if (fitsQuotes || (url.quote.isNull() && plain))
        return style.left(url.start) + address + style.mid(url.start + url.length);
    QString escaped = address;
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    const QString token = QStringLiteral("url(\"") + escaped + QStringLiteral("\")");
    return style.left(url.tokenStart) + token + style.mid(url.tokenStart + url.tokenLength);
}
