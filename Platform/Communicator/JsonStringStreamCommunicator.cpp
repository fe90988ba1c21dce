/*
 * Stands in for a device by recording each JSON text and answering requests itself. writeInternal
 * trims the text, adds it to both captures and queues a reply when requestId finds an id;
 * readInternal hands the replies out in order. The scanning helpers only find where strings and
 * values end and do not validate the JSON. m_mutex guards the texts, so takeText and getText need
 * no exchange lock.
 */
#include "Communicator/JsonStringStreamCommunicator.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// The end of the JSON string that starts with the quote at `at`, just past its closing quote.
size_t skipString(const std::string& json, size_t at) {
    for (size_t i = at + 1; i < json.size(); ++i) {
        // Steps over the escaped character, so an escaped quote does not end the string.
        if (json[i] == '\\')
            ++i;
        else if (json[i] == '"')
            return i + 1;
    }
    return json.size();
}

// The end of the value that starts at `at`: a string, an object or array, or a bare token.
size_t skipValue(const std::string& json, size_t at) {
    if (at >= json.size())
        return at;
    if (json[at] == '"')
        return skipString(json, at);
    if (json[at] == '{' || json[at] == '[') {
        int depth = 0;
        for (size_t i = at; i < json.size(); ++i) {
            const char c = json[i];
            if (c == '"') {
                // Brackets inside strings must not count. The -1 offsets the loop's ++i: in
                // {"a":"}"} the scan passes the brace at 6 and ends at 9.
                i = skipString(json, i) - 1;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0)
                    return i + 1;
            }
        }
        return json.size();
    }
    size_t i = at;
    while (i < json.size() && json[i] != ',' && json[i] != '}' && json[i] != ']' &&
           !std::isspace(static_cast<unsigned char>(json[i])))
        ++i;
    return i;
}

size_t skipSpace(const std::string& json, size_t at) {
    while (at < json.size() && std::isspace(static_cast<unsigned char>(json[at])))
        ++at;
    return at;
}

}  // namespace

const std::wstring JsonStringStreamCommunicator::typeName = L"JSONSTRINGSTREAM";

JsonStringStreamCommunicator::JsonStringStreamCommunicator(const std::wstring& name) : m_name(name) {}

JsonStringStreamCommunicator::~JsonStringStreamCommunicator() {
    disconnect();
}

std::wstring JsonStringStreamCommunicator::getType() const {
    return typeName;
}

std::wstring JsonStringStreamCommunicator::getLocationDes() const {
    return m_name;
}

// Replaces the base version, so not even an empty "connection" element is written.
void JsonStringStreamCommunicator::toXml(std::wostream&, int) const {}

std::string JsonStringStreamCommunicator::takeText() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string text;
    // Taking and clearing happen under one lock, so text written meanwhile lands in this take or
    // the next. m_all keeps everything.
    text.swap(m_untaken);
    return text;
}

std::string JsonStringStreamCommunicator::getText() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_all;
}

// Walks the top-level members and steps over nested values whole, so an "id" inside "params" is
// not found. {"method":"x","id":7} gives 7; a string id keeps its quotes and can go into the reply
// unchanged.
std::string JsonStringStreamCommunicator::requestId(const std::string& json) {
    size_t i = skipSpace(json, 0);
    if (i >= json.size() || json[i] != '{')
        return std::string();
    ++i;
    for (;;) {
        i = skipSpace(json, i);
        if (i >= json.size() || json[i] != '"')
            return std::string();
        const size_t keyEnd = skipString(json, i);
        // Drops both quotes: for "id" starting at 1, keyEnd is 5 and the length 5 - 1 - 2 = 2.
        const std::string key = json.substr(i + 1, keyEnd > i + 1 ? keyEnd - i - 2 : 0);
        i = skipSpace(json, keyEnd);
        if (i >= json.size() || json[i] != ':')
            return std::string();
        i = skipSpace(json, i + 1);
        const size_t valueEnd = skipValue(json, i);
        if (key == "id")
            return json.substr(i, valueEnd - i);
        i = skipSpace(json, valueEnd);
        if (i >= json.size() || json[i] != ',')
            return std::string();
        ++i;
    }
}

int JsonStringStreamCommunicator::readInternal(char* buffer, int max, int) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_replies.empty() || max <= 0)
        return -1;
    // What does not fit stays queued: 40 bytes read with a max of 16 arrive as 16, 16 and 8. One
    // read may also span several replies.
    const size_t count = std::min(m_replies.size(), static_cast<size_t>(max));
    std::memcpy(buffer, m_replies.data(), count);
    m_replies.erase(0, count);
    return static_cast<int>(count);
}

void JsonStringStreamCommunicator::writeInternal(const char* data, int length) {
    std::string text(data, static_cast<size_t>(length));
    while (!text.empty() && (text.back() == '\0' || text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    const std::string id = requestId(text);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_all += text + "\n";
    m_untaken += text + "\n";
    // A text without an id, or with a null one, is captured but gets no answer.
    if (!id.empty() && id != "null") {
        m_replies += "{\"id\":" + id + ",\"jsonrpc\":\"2.0\",\"result\":{}}";
        m_replies.push_back('\0');
    }
}

void JsonStringStreamCommunicator::connectInternal() {}

void JsonStringStreamCommunicator::disconnectInternal() {}

void JsonStringStreamCommunicator::toXmlInternal(std::wostream&, int) const {}
