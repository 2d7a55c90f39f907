/*
 * Turns the text of one ZOP answer into a value tree, and that into a result code, a message and
 * whatever the caller's reader takes out. ParseAnswer drives this: ReadZopJson builds the tree,
 * GetObject looks for a root key, and then either the reader runs or CheckErrorResponse and
 * ParseErrorResponse work out the failure. The typed getters all go through TypedMember, so absent
 * keys, nulls and wrong types are handled in one place. Misfits gather in one ZopValueFaults per
 * answer, which is logged at the end.
 */
#include "Network/ZopJsonConverter.h"

#include "Network/QuickJsonReader.h"
#include "Network/ZopFieldReader.h"
#include "Network/ZopLogText.h"
#include "Network/ZopValueFaults.h"
#include "common/MainLanguage.h"

#include <QByteArray>

#include <cstdint>
#include <exception>
#include <limits>

const QString ZopJsonConverter::kSuccessCode = QStringLiteral("1000");
const QString ZopJsonConverter::kSuccessMessage = QStringLiteral("ZOP RET : success!");
const QString ZopJsonConverter::kUnknownCode = QStringLiteral("1001");
const QString ZopJsonConverter::kUnknownMessage = QStringLiteral("ZOP RET : unknown error!");

namespace {

const char* KindName(const ZopJsonValue& value) {
    switch (value.type()) {
    case ZopJsonValue::value_t::object:
        return "an object";
    case ZopJsonValue::value_t::array:
        return "an array";
    case ZopJsonValue::value_t::string:
        return "a text";
    case ZopJsonValue::value_t::boolean:
        return "a boolean";
    case ZopJsonValue::value_t::number_integer:
    case ZopJsonValue::value_t::number_unsigned:
        return "an integer";
    case ZopJsonValue::value_t::number_float:
        return "a real number or an integer beyond 64 bits";
    default:
        return "another value";
    }
}

// The member, or null when the key is absent, its value is JSON null, or `object` is not an object.
const ZopJsonValue* Member(const ZopJsonValue& object, std::string_view key) {
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

// The member when it has the kind `matches` accepts; otherwise null, a wrong kind noted.
template <class Matches>
const ZopJsonValue* TypedMember(const ZopJsonValue& object, std::string_view key, Matches matches, const char* expected,
                                ZopValueFaults* faults) {
    const ZopJsonValue* value = Member(object, key);
    if (!value)
        return nullptr;
    // Only a value that is there and not null can be noted as a fault; a missing optional key
    // stays silent and does not fill the log.
    if (!matches(*value)) {
        if (faults)
            faults->Note(key, ZopValueFaults::WrongType, expected, KindName(*value));
        return nullptr;
    }
    return value;
}

// A signed 64-bit integer. JSON integers above 2^63-1 are not signed 64-bit integers: rather than wrap
// them round to a negative id, they read as absent. (Integers beyond 64 bits arrive as reals.)
bool ReadInteger(const ZopJsonValue& object, std::string_view key, int64_t& out, ZopValueFaults* faults) {
    const ZopJsonValue* value = TypedMember(
        object, key, [](const ZopJsonValue& v) { return v.is_number_integer(); }, "an integer", faults);
    if (!value)
        return false;
    // nlohmann's parser stores an integer without a minus sign as unsigned, so an ordinary 5 takes
    // this branch and -5 the one below. The limit is tested before the cast: 9223372036854775807
    // is stored, while 9223372036854775808 is noted and leaves out as it was.
    if (value->is_number_unsigned()) {
        const uint64_t number = value->get<uint64_t>();
        if (number > uint64_t(std::numeric_limits<int64_t>::max())) {
            if (faults)
                faults->Note(key, ZopValueFaults::BeyondInt64);
            return false;
        }
        out = int64_t(number);
        return true;
    }
    out = value->get<int64_t>();
    return true;
}

}  // namespace

bool ReadZopJson(const QString& text, ZopJsonValue& out) {
    const QByteArray utf8 = text.toUtf8();
    // A false from the quick reader does not yet mean that the text is not JSON: the full parser
    // below decides, and its result replaces whatever out holds by then.
    if (ReadJsonQuickly(std::string_view(utf8.constData(), size_t(utf8.size())), out))
        return true;
    try {
        // With exceptions off, a syntax error comes back as a discarded value, which the last line
        // turns into false. The catch covers what else can be thrown, such as a failed allocation.
        out = ZopJsonValue::parse(utf8.cbegin(), utf8.cend(), nullptr, /*allow_exceptions=*/false);
    } catch (const std::exception&) {
        return false;
    }
    return !out.is_discarded();
}

ZopJsonConverter::ZopJsonConverter() : m_log(QStringLiteral("JSONConverter.log")) {}

ZopJsonConverter::~ZopJsonConverter() = default;

bool ZopJsonConverter::GetObject(const ZopJsonValue& object, std::string_view key, const ZopJsonValue*& out,
                                 ZopValueFaults* faults) {
    const ZopJsonValue* value = TypedMember(
        object, key, [](const ZopJsonValue& v) { return v.is_object(); }, "an object", faults);
    if (!value)
        return false;
    out = value;
    return true;
}

bool ZopJsonConverter::GetArray(const ZopJsonValue& object, std::string_view key, const ZopJsonValue*& out,
                                ZopValueFaults* faults) {
    const ZopJsonValue* value = TypedMember(
        object, key, [](const ZopJsonValue& v) { return v.is_array(); }, "an array", faults);
    if (!value)
        return false;
    out = value;
    return true;
}

bool ZopJsonConverter::GetString(const ZopJsonValue& object, std::string_view key, QString& out,
                                 ZopValueFaults* faults) {
    const ZopJsonValue* value = TypedMember(
        object, key, [](const ZopJsonValue& v) { return v.is_string(); }, "a text", faults);
    if (!value)
        return false;
    const auto& text = value->get_ref<const ZopJsonValue::string_t&>();
    out = QString::fromUtf8(text.data(), qsizetype(text.size()));
    return true;
}

bool ZopJsonConverter::GetInt(const ZopJsonValue& object, std::string_view key, int32_t& out, ZopValueFaults* faults) {
    int64_t value = 0;
    if (!ReadInteger(object, key, value, faults))
        return false;
    // The range is tested on the 64-bit value, since the cut below hides the loss: 4294967297 is
    // stored as 1 and 2147483648 as -2147483648, both with true as the result.
    if (faults && (value < INT32_MIN || value > INT32_MAX))
        faults->Note(key, ZopValueFaults::CutToLow32Bits);
    out = int32_t(uint32_t(uint64_t(value)));
    return true;
}

bool ZopJsonConverter::GetInt64(const ZopJsonValue& object, std::string_view key, int64_t& out,
                                ZopValueFaults* faults) {
    return ReadInteger(object, key, out, faults);
}

bool ZopJsonConverter::GetBool(const ZopJsonValue& object, std::string_view key, bool& out, ZopValueFaults* faults) {
    const ZopJsonValue* value = TypedMember(
        object, key, [](const ZopJsonValue& v) { return v.is_boolean(); }, "a boolean", faults);
    if (!value)
        return false;
    out = value->get<bool>();
    return true;
}

void ZopJsonConverter::CheckErrorResponse(const QString& text, const ZopJsonValue& root, QString& code,
                                          QString& message, ZopValueFaults* faults) {
    const ZopJsonValue* error = nullptr;
    if (GetObject(root, "error_response", error, faults)) {
        ParseErrorResponse(*error, code, message, faults);
        return;
    }
    m_log.Write(ZopAnswerTextForLog(text));
    code = kUnknownCode;
    message = kUnknownMessage;
}

void ZopJsonConverter::ParseErrorResponse(const ZopJsonValue& error, QString& code, QString& message,
                                          ZopValueFaults* faults) {
    bool failureWithoutCode = false;
    int32_t number = 0;
    // An error with code 15 and sub_code "abc" gives "code:15,subcode:abc"; without a sub_code the
    // text ends after "subcode:". A code sent as the text "15" is a wrong type to GetInt and
    // counts as missing.
    if (GetInt(error, "code", number, faults)) {
        code = QStringLiteral("code:%1,subcode:").arg(number);
        QString subCode;
        if (GetString(error, "sub_code", subCode, faults))
            code += subCode;
    } else if (code == kSuccessCode) {
        // The caller's variable may still hold the success of an earlier call: an error answer without
        // its code must not read as a success.
        code = kUnknownCode;
        failureWithoutCode = true;
        if (faults)
            faults->Note("code", ZopValueFaults::ErrorWithoutCode);
    }

    QString text;
    // msg is read only when sub_msg stored nothing. An empty sub_msg counts as stored, so it wins
    // over a filled msg.
    if (GetString(error, "sub_msg", text, faults) || GetString(error, "msg", text, faults))
        message = text;
    else if (failureWithoutCode)
        message = kUnknownMessage;
}

void ZopJsonConverter::NotJsonAnswer(QString& code, QString& message) const {
    code = kUnknownCode;
    message = FormatMessageText(&SMessageTexts::AnswerNotJson, {m_answerMethod});
}

void ZopJsonConverter::ParseAnswer(const QString& text, std::initializer_list<std::string_view> rootKeys, QString& code,
                                   QString& message, const AnswerReader& read) {
    ZopJsonValue root;
    if (!ReadZopJson(text, root)) {
        NotJsonAnswer(code, message);
        return;
    }
    ZopValueFaults faults;
    // Dereferenced at once, so rootKeys must not be empty. The first key names the answer in the
    // log line when none of them is found.
    std::string_view foundKey = *rootKeys.begin();
    const ZopJsonValue* answer = nullptr;
    size_t rootIndex = 0;
    for (const std::string_view key : rootKeys) {
        // The order of rootKeys is the order of preference. With two keys and only the second
        // present, the reader gets rootIndex 1; a key whose value is not an object is noted and
        // passed over.
        if (GetObject(root, key, answer, &faults)) {
            foundKey = key;
            break;
        }
        ++rootIndex;
    }
    if (answer) {
        // answer points into the local root, so the reader must copy what it keeps. It has no
        // return value to report failure with: once it returns, the code becomes 1000 even if it
        // stored nothing.
        read(*answer, rootIndex, faults);
        code = kSuccessCode;
        message = kSuccessMessage;
    } else {
        CheckErrorResponse(text, root, code, message, &faults);
    }
    if (!faults.IsEmpty())
        m_log.Write(faults.Describe(foundKey));
}

// Built on first use and kept until the program ends, so the reference stays valid; a lookup of
// any key in it finds nothing.
const ZopJsonValue& ZopFieldReader::EmptyObject() {
    static const ZopJsonValue empty = ZopJsonValue::object();
    return empty;
}
