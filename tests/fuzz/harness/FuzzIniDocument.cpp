// The ini document: whatever text is parsed, writing the document and parsing what was written gives the
// same document, and writing that again gives the same text.

#include "FuzzCheck.h"
#include "FuzzHarness.h"
#include "FuzzSupport.h"

#include "common/IniNode.h"

namespace {

// Every section and key in iteration order, as one comparable text.
QString Outline(const CIniNode& document) {
    QString out;
    for (const CIniSection* section = document.FindSection(QString()); section;
         section = document.NextSection(section)) {
        // Lengths first, so that no name or value can pass for a separator.
        out += u'[' + QString::number(section->Name().size()) + u' ' + section->Name() + u'\n';
        for (const CIniKey* key = CIniNode::FindKey(section, QString()); key; key = CIniNode::NextKey(key)) {
            out += QString::number(key->Name().size()) + u' ' + key->Name() + u' ' +
                   QString::number(key->value.size()) + u' ' + key->value + u'\n';
        }
    }
    return out;
}

}  // namespace

int FuzzIniDocument(const uint8_t* data, size_t size) {
    const QString text = fuzz::TextFromBytes(std::string(reinterpret_cast<const char*>(data), size));
    const CIniNode first(text);
    const QString written = first.Text();
    const CIniNode second(written);
    FUZZ_CHECK(Outline(second) == Outline(first),
               "the written document reads back as another document: " + FuzzQuote(written.toStdString()));
    FUZZ_CHECK(second.Text() == written, "writing the document read back gives another text");

    // Lookups by name find the first entry of that name, in the written document as in the parsed one.
    for (const CIniSection* section = first.FindSection(QString()); section; section = first.NextSection(section)) {
        const CIniSection* found = first.FindSection(section->Name());
        FUZZ_CHECK(found && found->Name() == section->Name(), "a section is not found by its own name");
        for (const CIniKey* key = CIniNode::FindKey(section, QString()); key; key = CIniNode::NextKey(key)) {
            const CIniKey* byName = CIniNode::FindKey(section, key->Name());
            FUZZ_CHECK(byName && byName->Name() == key->Name(), "a key is not found by its own name");
            const CIniKey* inFirst = CIniNode::FindKey(found, key->Name());
            const CIniKey* inSecond = CIniNode::FindKey(second.FindSection(section->Name()), key->Name());
            FUZZ_CHECK((inFirst == nullptr) == (inSecond == nullptr) && (!inFirst || inFirst->value == inSecond->value),
                       "a key's first value differs once written and read back");
        }
    }
    return 0;
}
