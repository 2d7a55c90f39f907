#include "Network/TcpOpAnswers.h"

#include "common/UrlEncode.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string_view>

namespace {

constexpr std::string_view kResponseSuffix = "_response";
constexpr std::string_view kErrorKey = "error_response";

bool IsResponseKey(std::string_view key) {
    return key.size() > kResponseSuffix.size() && key.substr(key.size() - kResponseSuffix.size()) == kResponseSuffix;
}

// Reads the answer only as far as its first root member named "..._response": the answer itself is
// parsed again, whole, by whoever takes it.
class CRootKeyReader : public nlohmann::json_sax<nlohmann::json> {
public:
    std::string found;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override {
        ++m_depth;
        return true;
    }
    bool end_object() override {
        --m_depth;
        return true;
    }
    bool start_array(std::size_t) override {
        // An answer is an object; a root array has no key.
        if (m_depth == 0)
            return false;
        ++m_depth;
        return true;
    }
    bool end_array() override {
        --m_depth;
        return true;
    }
    bool key(string_t& name) override {
        if (m_depth != 1 || !IsResponseKey(name))
            return true;
        found = name;
        return false;  // stops the parse: the rest is not needed
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    int m_depth = 0;
};

}  // namespace

std::string CTcpOpAnswers::AnswerKeyOfRequest(const std::string& body) {
    std::string_view rest = body;
    while (!rest.empty()) {
        const std::size_t end = rest.find('&');
        const std::string_view field = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        constexpr std::string_view kName = "method=";
        if (field.substr(0, kName.size()) != kName)
            continue;
        const QByteArray value =
            CURLEncode::DecodeBytes(QByteArray(field.data() + kName.size(), qsizetype(field.size() - kName.size())));
        std::string method(value.constData(), std::size_t(value.size()));
        constexpr std::string_view kPrefix = "zanvel.";
        if (std::string_view(method).substr(0, kPrefix.size()) == kPrefix)
            method.erase(0, kPrefix.size());
        if (method.empty())
            return std::string();
        std::replace(method.begin(), method.end(), '.', '_');
        return method + std::string(kResponseSuffix);
    }
    return std::string();
}

std::string CTcpOpAnswers::AnswerKeyOfAnswer(const std::string& text) {
    CRootKeyReader reader;
    nlohmann::json::sax_parse(text, &reader, nlohmann::json::input_format_t::json, false);
    return reader.found;
}

void CTcpOpAnswers::Begin(const std::string& key) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_waiting = key;
    m_waitingLost = false;
}

void CTcpOpAnswers::Withdraw() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_waiting.reset();
}

void CTcpOpAnswers::GiveUp() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_waiting)
        return;
    if (!m_waitingLost)
        m_owed.push_back(*m_waiting);
    m_waiting.reset();
    // Answers that never came (a server that stays silent without dropping the connection) are not
    // remembered for ever.
    if (m_owed.size() > kMaxOwed)
        m_owed.pop_front();
}

void CTcpOpAnswers::Forget() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_owed.clear();
    // The waiting request was sent on the connection that is gone.
    m_waitingLost = m_waiting.has_value();
}

std::size_t CTcpOpAnswers::OwedCount() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_owed.size();
}

bool CTcpOpAnswers::Offer(int32_t result, const std::string& text, CWaitForEvent& waiter) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!BelongsToWaiting_i(result, text))
        return false;
    m_waiting.reset();
    waiter.SetResult(result, text);
    return true;
}

bool CTcpOpAnswers::BelongsToWaiting_i(int32_t result, const std::string& text) {
    // The client's own report that the request could not be sent: the waiting request never left.
    if (text.empty() && result != 0)
        return m_waiting.has_value();

    const std::string key = AnswerKeyOfAnswer(text);
    if (key.empty() || key == kErrorKey) {
        // Nothing tells whose it is: answers come in the order of the requests.
        if (!m_owed.empty()) {
            m_owed.pop_front();
            return false;
        }
        return m_waiting.has_value();
    }

    const auto owed = std::find(m_owed.begin(), m_owed.end(), key);
    if (owed != m_owed.end()) {
        // The late answer of a request that gave up; those given up before it got none.
        m_owed.erase(m_owed.begin(), owed + 1);
        return false;
    }
    if (!m_waiting || (!m_waiting->empty() && *m_waiting != key))
        return false;
    // The waiting request's answer: none will come any more for the requests given up before it.
    m_owed.clear();
    return true;
}
