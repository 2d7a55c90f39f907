#include "app/core/dataservice/DescPictureHtml.h"

#include "common/UrlEncode.h"

#include <QByteArray>

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// The mark of an attribute that stood without a value (its _private).
constexpr char kWrittenWithoutValue[] = "no value";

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

// The next node of a walk through the tree below `top` in document order: the first child when `descend`,
// else the next sibling of the node or of its nearest ancestor below `top` that has one. Null at the end.
// Each ancestor that the walk leaves on the way goes to `leave`. The walk keeps no stack of its own, so
// that no nesting, however deep, can exhaust the thread's stack.
template <class Node, class Leave>
Node* NextInWalk(Node* node, const xmlNode* top, bool descend, Leave leave) {
    if (descend && node->children)
        return node->children;
    while (!node->next) {
        node = node->parent;
        if (!node || node == top)
            return nullptr;
        leave(node);
    }
    return node->next;
}

// The references of the body's elements in document order.
void CollectReferences(xmlNode* body, std::vector<SElementReference>& found) {
    const auto leave = [](xmlNode*) {};
    for (xmlNode* node = body->children; node; node = NextInWalk(node, body, true, leave)) {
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
            const SStyleBackgroundUrl url = FindStyleBackgroundUrl(Attribute(node, "style"));
            if (url.found && !url.address.isEmpty())
                found.push_back({node, {url.address, CDescPictureHtml::EPictureSource::StyleBackground}});
        }
    }
}

void AppendEscaped(QByteArray& out, const xmlChar* text, bool attribute, bool nbspInAttribute = false) {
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
            if ((!attribute || nbspInAttribute) && c[1] == 0xA0) {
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

// Whether the element is a table row the parser left directly in its table: a browser puts such rows into
// a <tbody> it makes for them.
bool IsRowOutsideSection(const xmlNode* node) {
    return node->type == XML_ELEMENT_NODE && NameIs(node, "tr") && node->parent && NameIs(node->parent, "table");
}

bool IsFirstRowOutsideSection(const xmlNode* node) {
    if (!IsRowOutsideSection(node))
        return false;
    for (const xmlNode* before = node->prev; before; before = before->prev)
        if (before->type == XML_ELEMENT_NODE && NameIs(before, "tr"))
            return false;
    return true;
}

bool HasRowOutsideSection(const xmlNode* table) {
    for (const xmlNode* child = table->children; child; child = child->next)
        if (IsRowOutsideSection(child))
            return true;
    return false;
}

void WriteStartTag(QByteArray& out, const xmlNode* node, CDescPictureHtml::EBodyForm form) {
    const bool asBrowser = form == CDescPictureHtml::EBodyForm::AsBrowser;
    if (asBrowser && IsFirstRowOutsideSection(node))
        out += "<tbody>";
    out += '<';
    out += Name(node);
    for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
        out += ' ';
        out += reinterpret_cast<const char*>(attribute->name);
        // An attribute written without a value (<input checked>) has no children, or its own name as its
        // value when HTML knows it as a boolean one; a browser gives it an empty value.
        if (asBrowser && (!attribute->children || attribute->_private == kWrittenWithoutValue)) {
            out += "=\"\"";
            continue;
        }
        if (!attribute->children)
            continue;
        xmlChar* value = xmlNodeListGetString(node->doc, attribute->children, 1);
        out += "=\"";
        AppendEscaped(out, value, true, asBrowser);
        out += '"';
        xmlFree(value);
    }
    out += '>';
}

void WriteEndTag(QByteArray& out, const xmlNode* node, CDescPictureHtml::EBodyForm form) {
    if (node->type != XML_ELEMENT_NODE || IsVoidElement(node))
        return;
    if (form == CDescPictureHtml::EBodyForm::AsBrowser && NameIs(node, "table") && HasRowOutsideSection(node))
        out += "</tbody>";
    out += "</";
    out += Name(node);
    out += '>';
}

// One node without its children (an element: its start tag).
void WriteNode(QByteArray& out, const xmlNode* node, CDescPictureHtml::EBodyForm form) {
    switch (node->type) {
    case XML_ELEMENT_NODE:
        WriteStartTag(out, node, form);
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
    case XML_COMMENT_NODE: {
        // A comment cannot hold its own end; should the parser ever give one, written as it is it would end
        // the comment early and turn the rest into markup.
        QByteArray content(reinterpret_cast<const char*>(node->content ? node->content : BAD_CAST ""));
        content.replace("-->", "--&gt;");
        out += "<!--";
        out += content;
        out += "-->";
        break;
    }
    case XML_ENTITY_REF_NODE:
        out += '&';
        out += Name(node);
        out += ';';
        break;
    case XML_PI_NODE: {
        // HTML has no processing instructions: "<?...>" is a comment to a browser. The parser reads one
        // whose name is plain ASCII (office text's "<?xml:namespace ...>") and it is written back as it
        // was; a longer name with other characters it may cut on reading it again, so such a one is
        // written as the comment a browser makes of it.
        const bool plainName =
            std::all_of(node->name, node->name + xmlStrlen(node->name), [](xmlChar c) { return c < 0x80; });
        out += plainName ? "<?" : "<!--?";
        out += Name(node);
        if (node->content) {
            out += ' ';
            out += reinterpret_cast<const char*>(node->content);
        }
        out += plainName ? ">" : "-->";
        break;
    }
    default:
        break;
    }
}

// The content of `top` as HTML.
void WriteChildren(QByteArray& out, const xmlNode* top, CDescPictureHtml::EBodyForm form) {
    const auto leave = [&out, form](const xmlNode* element) { WriteEndTag(out, element, form); };
    const xmlNode* node = top->children;
    while (node) {
        WriteNode(out, node, form);
        // A void element has no content to write (and no end tag).
        const bool descend = node->type == XML_ELEMENT_NODE && !IsVoidElement(node) && node->children;
        if (!descend)
            WriteEndTag(out, node, form);
        node = NextInWalk(node, top, descend, leave);
    }
}

// The body is a child of the root: the description is parsed behind an explicit <body>.
xmlNode* FindBody(xmlNode* root) {
    if (!root)
        return nullptr;
    if (NameIs(root, "body"))
        return root;
    for (xmlNode* node = root->children; node; node = node->next)
        if (node->type == XML_ELEMENT_NODE && NameIs(node, "body"))
            return node;
    return nullptr;
}

// Moves a node that the parser left outside the body to the body's end: an html, head or body element the
// parser implied around it goes, its content moves in its place.
void MoveIntoBody(xmlNode* body, xmlNode* node) {
    if (node->type == XML_ELEMENT_NODE && (NameIs(node, "html") || NameIs(node, "head") || NameIs(node, "body"))) {
        for (xmlNode* child = node->children; child;) {
            xmlNode* next = child->next;
            xmlUnlinkNode(child);
            MoveIntoBody(body, child);
            child = next;
        }
        xmlFreeNode(node);
        return;
    }
    xmlAddChild(body, node);
}

// A stray </body> or </html> in a description ends the body early: what follows it lands after the body,
// in the root or in a second root the parser makes for it. It belongs to the description like the rest.
void GatherIntoBody(xmlNode* body) {
    std::vector<xmlNode*> strays;
    for (xmlNode* node = body->next; node; node = node->next)
        strays.push_back(node);
    for (xmlNode* root = body->parent ? body->parent->next : nullptr; root; root = root->next)
        strays.push_back(root);
    for (xmlNode* node : strays) {
        xmlUnlinkNode(node);
        MoveIntoBody(body, node);
    }
}

// The description without the characters HTML has no place for (control characters other than tab and
// line breaks, U+FFFE, U+FFFF). The parser drops them wherever they stand, which can join what stood
// around one into markup the description never had: "<!--->" with one between the dashes becomes a
// comment that holds its own end, "<\x11/" in a style an end tag. Left out before parsing, they change
// nothing else.
QString WithoutNonHtmlCharacters(const QString& html) {
    const auto isNotHtml = [](QChar c) {
        return (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c.unicode() >= 0xFFFE;
    };
    if (std::none_of(html.begin(), html.end(), isNotHtml))
        return html;
    QString kept;
    kept.reserve(html.size());
    for (const QChar c : html)
        if (!isNotHtml(c))
            kept += c;
    return kept;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool StartsWithNoCase(const QByteArray& text, qsizetype at, const char* word) {
    const qsizetype length = qsizetype(std::strlen(word));
    return at + length <= text.size() && qstrnicmp(text.constData() + at, word, length) == 0;
}

// The end of the tag that starts at `at` (the index of its ">", or the text's size): a ">" inside a quoted
// attribute value does not end it.
qsizetype TagEnd(const QByteArray& html, qsizetype at) {
    qsizetype i = at + 1;
    while (i < html.size() && html[i] != '>') {
        if (html[i] == '=') {
            ++i;
            while (i < html.size() && (html[i] == ' ' || html[i] == '\t' || html[i] == '\n' || html[i] == '\r'))
                ++i;
            if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
                const qsizetype close = html.indexOf(html[i], i + 1);
                i = close < 0 ? html.size() : close + 1;
            }
            continue;
        }
        ++i;
    }
    return i;
}

// Elements whose content is text to the parser or to a browser: no markup declaration is looked for there.
bool IsTextOnlyElement(const QByteArray& name) {
    static const char* const names[] = {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes"};
    return std::any_of(std::begin(names), std::end(names),
                       [&name](const char* known) { return name.compare(known, Qt::CaseInsensitive) == 0; });
}

// A markup declaration that is neither a comment nor a doctype ("<![CDATA[ x ]]>" in HTML, say) is a
// comment to a browser, up to the first ">": the parser keeps it as text, which would be written back
// escaped and shown to the buyer. It is given to the parser as the comment the browser makes of it.
QByteArray WithDeclarationsAsComments(const QByteArray& html) {
    if (!html.contains("<!"))
        return html;
    QByteArray out;
    out.reserve(html.size() + 16);
    qsizetype i = 0;
    while (i < html.size()) {
        const qsizetype open = html.indexOf('<', i);
        if (open < 0 || open + 1 >= html.size()) {
            out += html.mid(i);
            break;
        }
        out += html.mid(i, open - i);
        const char next = html[open + 1];
        qsizetype end = open + 1;  // what is copied as it is, up to here
        if (next == '!' && StartsWithNoCase(html, open, "<!--")) {
            const qsizetype close = html.indexOf("-->", open + 4);
            end = close < 0 ? html.size() : close + 3;
        } else if (next == '!' && !StartsWithNoCase(html, open, "<!doctype")) {
            const qsizetype close = html.indexOf('>', open + 2);
            const qsizetype stop = close < 0 ? html.size() : close;
            out += "<!--";
            out += html.mid(open + 2, stop - open - 2);
            out += "-->";
            i = close < 0 ? html.size() : close + 1;
            continue;
        } else if (IsAsciiLetter(next)) {
            qsizetype nameEnd = open + 1;
            while (nameEnd < html.size() &&
                   (IsAsciiLetter(html[nameEnd]) || (html[nameEnd] >= '0' && html[nameEnd] <= '9')))
                ++nameEnd;
            const QByteArray name = html.mid(open + 1, nameEnd - open - 1);
            end = std::min(TagEnd(html, open) + 1, html.size());
            if (IsTextOnlyElement(name)) {
                qsizetype close = end;
                while ((close = html.indexOf("</", close)) >= 0 && !StartsWithNoCase(html, close + 2, name.constData()))
                    close += 2;
                end = close < 0 ? html.size() : close;
            }
        }
        out += html.mid(open, end - open);
        i = end;
    }
    return out;
}

// What the parse of one description keeps beside the parser.
struct SParseState {
    bool tooDeep = false;
};

// Element names are kept whole. The parser's own start of an element splits a name at its colon and
// keeps only the local part: there is no namespace in a description to give a prefix a meaning, so
// "o:p" of pasted office text would come back as "p", and an odd name like "x::" as ":", which turns
// the attribute text after it into markup when the description is read again.
void StartElementKeepingName(void* context, const xmlChar* name, const xmlChar** attributes) {
    auto* parser = static_cast<htmlParserCtxtPtr>(context);
    const int depth = parser->nodeNr;
    xmlSAX2StartElement(context, name, attributes);
    if (parser->nodeNr != depth + 1)
        return;
    xmlNode* element = parser->node;
    // The parser gives a boolean attribute written without a value (<td nowrap>) its name as the value; a
    // browser gives it an empty one. The attribute is marked so that the browser's form can tell.
    if (element && element->type == XML_ELEMENT_NODE && attributes) {
        for (int i = 0; attributes[i]; i += 2) {
            if (attributes[i + 1])
                continue;
            for (xmlAttr* attribute = element->properties; attribute; attribute = attribute->next)
                if (xmlStrEqual(attribute->name, attributes[i]))
                    attribute->_private = const_cast<char*>(kWrittenWithoutValue);
        }
    }
    if (element && element->type == XML_ELEMENT_NODE && name && !xmlStrEqual(element->name, name)) {
        xmlNodeSetName(element, name);
        element->ns = nullptr;
    }
    // libxml2's own limit (256) would end the document there and drop the rest of the description; ours
    // keeps the parser's work on a pathological one small (each stray end tag searches every open element).
    // The parser's stack holds the <html> and <body> around the description as well.
    if (parser->nodeNr - 2 > CDescPictureHtml::kMaxNesting) {
        static_cast<SParseState*>(parser->_private)->tooDeep = true;
        xmlStopParser(parser);
    }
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
    const QByteArray bytes =
        QByteArrayLiteral("<body>") + WithDeclarationsAsComments(WithoutNonHtmlCharacters(html).toUtf8());
    // The text is UTF-8 whatever a <meta> inside claims; nothing is fetched from the network. The parser's
    // own nesting limit is lifted for ours (StartElementKeepingName).
    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                        HTML_PARSE_NODEFDTD | XML_PARSE_HUGE;
    const std::unique_ptr<htmlParserCtxt, void (*)(htmlParserCtxtPtr)> parser(htmlNewParserCtxt(), htmlFreeParserCtxt);
    if (!parser || !parser->sax)
        return false;
    SParseState state;
    parser->_private = &state;
    parser->sax->startElement = StartElementKeepingName;
    htmlDocPtr document =
        htmlCtxtReadMemory(parser.get(), bytes.constData(), int(bytes.size()), nullptr, "UTF-8", options);
    if (!document)
        return false;
    if (state.tooDeep) {
        xmlFreeDoc(document);
        return false;
    }
    m_document = std::make_unique<SDocument>();
    m_document->document = document;
    xmlNode* body = m_document->Body();
    if (!body) {
        m_document.reset();
        return false;
    }
    GatherIntoBody(body);
    return true;
}

std::vector<CDescPictureHtml::SPictureReference> CDescPictureHtml::PictureReferences() const {
    std::vector<SPictureReference> references;
    xmlNode* body = m_document ? m_document->Body() : nullptr;
    if (!body)
        return references;
    std::vector<SElementReference> found;
    CollectReferences(body, found);
    for (SElementReference& entry : found)
        references.push_back(std::move(entry.picture));
    return references;
}

int CDescPictureHtml::ReplacePictureReferences(const std::function<QString(const QString& reference)>& newAddress) {
    int removed = 0;
    return ReplacePictureReferences(newAddress, {}, removed);
}

int CDescPictureHtml::ReplacePictureReferences(const std::function<QString(const QString& reference)>& newAddress,
                                               const std::function<bool(const QString& reference)>& remove,
                                               int& removed) {
    removed = 0;
    xmlNode* body = m_document ? m_document->Body() : nullptr;
    if (!body)
        return 0;
    std::vector<SElementReference> found;
    CollectReferences(body, found);
    int replaced = 0;
    for (const SElementReference& entry : found) {
        const QString address = newAddress(entry.picture.reference);
        if (address.isEmpty()) {
            if (!remove || !remove(entry.picture.reference))
                continue;
            switch (entry.picture.source) {
            case EPictureSource::ImageSource:
                // An <img> has no children and no other reference: nothing later in the list points
                // into it.
                xmlUnlinkNode(entry.element);
                xmlFreeNode(entry.element);
                break;
            case EPictureSource::BackgroundAttribute:
                xmlUnsetProp(entry.element, reinterpret_cast<const xmlChar*>("background"));
                break;
            case EPictureSource::StyleBackground:
                SetAttribute(entry.element, "style", RemoveStyleBackgroundUrl(Attribute(entry.element, "style")));
                break;
            }
            ++removed;
            continue;
        }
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

QString CDescPictureHtml::BodyHtml(EBodyForm form) const {
    xmlNode* body = m_document ? m_document->Body() : nullptr;
    if (!body)
        return QString();
    QByteArray out;
    WriteChildren(out, body, form);
    return QString::fromUtf8(out);
}

namespace {

bool IsCssLineBreak(QChar c) { return c == u'\n' || c == u'\r' || c == u'\f'; }

// Characters CSS does not take in an unquoted url(...).
bool IsCssNonPrintable(QChar c) {
    return c.unicode() <= 0x08 || c == u'\v' || (c >= u'\x0e' && c <= u'\x1f') || c == u'\x7f';
}

// The offset of the first `wanted` character at or after `from` and before `end` that no backslash
// escapes; -1 when there is none.
int FindUnescaped(const QString& text, int from, int end, QChar wanted) {
    for (int i = from; i < end; ++i) {
        if (text[i] == u'\\')
            ++i;
        else if (text[i] == wanted)
            return i;
    }
    return -1;
}

// The text with its CSS escapes read: a backslash and up to six hex digits (and one blank after them)
// stand for that code point, a backslash before a line break for nothing (the string goes on in the next
// line), a backslash before any other character for that character.
QString DecodeCssEscapes(QStringView text) {
    QString decoded;
    decoded.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c != u'\\') {
            decoded += c;
            continue;
        }
        if (++i >= size)
            break;
        int digits = 0;
        char32_t code = 0;
        for (int digit; digits < 6 && i + digits < size && (digit = CURLEncode::HexDigitValue(text[i + digits])) >= 0;
             ++digits)
            code = code * 16 + char32_t(digit);
        if (digits == 0) {
            // "\" CR LF continues the line as a whole.
            if (text[i] == u'\r' && i + 1 < size && text[i + 1] == u'\n')
                ++i;
            else if (!IsCssLineBreak(text[i]))
                decoded += text[i];
            continue;
        }
        i += digits;
        if (i < size && (IsCssSpace(text[i]))) {
            if (text[i] == u'\r' && i + 1 < size && text[i + 1] == u'\n')
                ++i;
        } else {
            --i;
        }
        if (code == 0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            code = 0xFFFD;
        decoded += QString::fromUcs4(&code, 1);
    }
    return decoded;
}

// Whether "url(" begins at `at` (in any letter case) as a function of its own, not the end of a longer name.
bool IsUrlFunctionAt(const QString& style, int at) {
    if (QStringView(style).mid(at, 4).compare(u"url(", Qt::CaseInsensitive) != 0)
        return false;
    return at == 0 || !(style[at - 1].isLetterOrNumber() || style[at - 1] == u'-' || style[at - 1] == u'_');
}

// Whether the url(...) at `at` holds a quoted address.
bool IsQuotedUrl(const QString& style, int at) {
    int p = at + 4;
    while (p < style.size() && IsCssSpace(style[p]))
        ++p;
    return p < style.size() && (style[p] == u'"' || style[p] == u'\'');
}

// The address as a CSS string in double quotes: backslashes and quotes escaped, line breaks as code points
// (a raw one would end the string).
QString CssQuoted(const QString& address) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : address) {
        if (c == u'\\' || c == u'"') {
            quoted += u'\\';
            quoted += c;
        } else if (IsCssLineBreak(c)) {
            quoted += u'\\' + QString::number(c.unicode(), 16) + u' ';
        } else {
            quoted += c;
        }
    }
    quoted += u'"';
    return quoted;
}

}  // namespace

SStyleBackgroundUrl FindStyleBackgroundUrl(const QString& style) {
    SStyleBackgroundUrl result;
    const int size = int(style.size());
    int declarationStart = 0;
    while (declarationStart < size) {
        // The declaration runs to the next ';' outside quotes and parentheses; a backslash escapes the
        // character after it everywhere. An unquoted url(...) is one piece up to its ")", whatever it holds,
        // so that the same declarations are found after its address was replaced by a quoted one.
        int end = declarationStart;
        int colon = -1;
        QChar quote;
        int depth = 0;
        for (; end < size; ++end) {
            const QChar c = style[end];
            if (c == u'\\') {
                ++end;
            } else if (quote.isNull() && IsUrlFunctionAt(style, end) && !IsQuotedUrl(style, end)) {
                const int close = FindUnescaped(style, end + 4, size, u')');
                end = close < 0 ? size : close;
            } else if (!quote.isNull()) {
                if (c == quote)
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
                    if (c == u'\\') {
                        ++i;
                        continue;
                    }
                    if (!inQuote.isNull()) {
                        if (c == inQuote)
                            inQuote = QChar();
                        continue;
                    }
                    if (c == u'"' || c == u'\'') {
                        inQuote = c;
                        continue;
                    }
                    if (!IsUrlFunctionAt(style, i))
                        continue;
                    int p = i + 4;
                    while (p < end && IsCssSpace(style[p]))
                        ++p;
                    SStyleBackgroundUrl url;
                    url.tokenStart = i;
                    if (p < end && (style[p] == u'"' || style[p] == u'\'')) {
                        url.quote = style[p];
                        const int close = FindUnescaped(style, p + 1, end, url.quote);
                        if (close < 0)
                            break;
                        url.start = p + 1;
                        url.length = close - url.start;
                        p = close + 1;
                        while (p < end && IsCssSpace(style[p]))
                            ++p;
                        if (p >= end || style[p] != u')')
                            break;
                    } else {
                        const int close = FindUnescaped(style, p, end, u')');
                        if (close < 0)
                            break;
                        // Blanks before the ")" are not part of the address, an escaped one is.
                        int last = p;
                        for (int k = p; k < close; ++k) {
                            if (style[k] == u'\\')
                                last = ++k + 1;
                            else if (!IsCssSpace(style[k]))
                                last = k + 1;
                        }
                        last = std::min(last, close);
                        url.start = p;
                        url.length = last - p;
                        p = close;
                    }
                    url.tokenLength = p + 1 - url.tokenStart;
                    url.address = DecodeCssEscapes(QStringView(style).mid(url.start, url.length));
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
    bool quotable = true;
    for (const QChar c : address) {
        plain = plain && !IsCssSpace(c) && !IsCssNonPrintable(c) && c != u'"' && c != u'\'' && c != u'(' && c != u')' &&
                c != u'\\';
        quotable = quotable && c != u'\\' && !IsCssLineBreak(c) && c != url.quote;
    }
    // Only the address changes where it can stand as the old one stood.
    if ((!url.quote.isNull() && quotable) || (url.quote.isNull() && plain))
        return style.left(url.start) + address + style.mid(url.start + url.length);
    return style.left(url.tokenStart) + QStringLiteral("url(") + CssQuoted(address) + u')' +
           style.mid(url.tokenStart + url.tokenLength);
}

QString RemoveStyleBackgroundUrl(const QString& style) {
    const SStyleBackgroundUrl url = FindStyleBackgroundUrl(style);
    if (!url.found)
        return style;
    return style.left(url.tokenStart) + QStringLiteral("none") + style.mid(url.tokenStart + url.tokenLength);
}
