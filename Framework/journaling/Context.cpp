#include "journaling/Context.h"

#include "journaling/ContextStacks.h"
#include "journaling/Mediator.h"
#include "journaling/ReservedIds.h"
#include "Common/RunCatch.h"

#include <log4cxx/logger.h>

#include <algorithm>
#include <exception>

namespace Halvane {
namespace Journaling {

namespace {

log4cxx::LoggerPtr logger(log4cxx::Logger::getLogger("Framework.Journaling.Context"));

void post(Event&& event) {
    getGlobalMediator().addEvent(std::move(event));
}

}  // namespace

// --- HackWString ------------------------------------------------------------------

Context::HackWString::HackWString(const std::wstring& text) {
    assign(text.data(), text.size());
}

Context::HackWString::HackWString(const HackWString& other) {
    assign(other.data(), other.m_length);
}

Context::HackWString& Context::HackWString::operator=(const HackWString& other) {
    if (this != &other)
        assign(other.data(), other.m_length);
    return *this;
}

Context::HackWString::HackWString(HackWString&& other) noexcept {
    take(other);
}

Context::HackWString& Context::HackWString::operator=(HackWString&& other) noexcept {
    if (this != &other)
        take(other);
    return *this;
}

void Context::HackWString::take(HackWString& other) noexcept {
    std::copy(other.m_buffer, other.m_buffer + InlineSize, m_buffer);
    m_heap = std::move(other.m_heap);
    m_length = other.m_length;
    m_capacity = other.m_capacity;
    other.m_buffer[0] = L'\0';
    other.m_length = 0;
    other.m_capacity = InlineSize - 1;
}

void Context::HackWString::assign(const wchar_t* text, std::size_t length) {
    std::unique_ptr<wchar_t[]> heap;
    wchar_t* target = m_buffer;
    std::size_t capacity = InlineSize - 1;
    if (length >= InlineSize) {
        heap = std::make_unique<wchar_t[]>(length + 1);
        target = heap.get();
        capacity = length;
    }
    std::copy(text, text + length, target);
    target[length] = L'\0';
    m_heap = std::move(heap);
    m_length = length;
    m_capacity = capacity;
}

// --- Context --------------------------------------------------------------------------

const std::string& Context::namePrefixId() {
    static const std::string text("context.");
    return text;
}
const std::string& Context::beginEventMessageId() {
    static const std::string text("begin");
    return text;
}
const std::string& Context::endEventMessageId() {
    static const std::string text("end");
    return text;
}
const std::string& Context::addEventMessageId() {
    static const std::string text("add");
    return text;
}
const std::string& Context::settingExpectationsMessageId() {
    static const std::string text("expect");
    return text;
}
const std::string& Context::progressEventMessageId() {
    static const std::string text("progress");
    return text;
}
const std::string& Context::expectationsDescriptor() {
    static const std::string text("context.__expectations");
    return text;
}

ContextId Context::reserveOne() {
    return ReservedIds::reserveContextIds(1).takeNext();
}

Context::Context(const std::string& name) : Context(std::string(), name, ContextStacks::instance().current()) {}

Context::Context(const std::string& prefix, const std::string& name)
    : Context(prefix, name, ContextStacks::instance().current()) {}

Context::Context(const std::string& name, const ExpectationsKey& expectations)
    : Context(std::string(), name, ContextStacks::instance().current(), expectations) {}

Context::Context(const std::string& prefix, const std::string& name, const ExpectationsKey& expectations)
    : Context(prefix, name, ContextStacks::instance().current(), expectations) {}

Context::Context(const std::string& prefix, const std::string& name, ContextId parent)
    : Context(prefix, name, parent, reserveOne(), ExpectationsKey()) {}

Context::Context(const std::string& name, ContextId parent)
    : Context(std::string(), name, parent, reserveOne(), ExpectationsKey()) {}

Context::Context(const std::string& prefix, const std::string& name, ContextId parent,
                 const ExpectationsKey& expectations)
    : Context(prefix, name, parent, reserveOne(), expectations) {}

Context::Context(const std::string& name, ContextId parent, const ExpectationsKey& expectations)
    : Context(std::string(), name, parent, reserveOne(), expectations) {}

Context::Context(const std::string& prefix, const std::string& name, ContextId parent, ContextId id)
    : Context(prefix, name, parent, id, ExpectationsKey()) {}

Context::Context(const std::string& prefix, const std::string& name, ContextId parent, ContextId id,
                 const ExpectationsKey& expectations)
    : m_id(id), m_parentId(parent), m_exceptionCount(std::uncaught_exceptions()) {
    std::string head = namePrefixId() + prefix;
    if (head.empty() || head.back() != '.')
        head += '.';
    m_name = head + name;

    Event begin(m_name, beginEventMessageId(), Severity::Normal, ContextStacks::instance().current());
    begin.m_firstText = std::move(head);
    begin.m_secondText = expectations.value();
    begin.m_firstNumber = static_cast<std::int32_t>(m_id.value());
    begin.m_secondNumber = static_cast<std::int32_t>(m_parentId.value());
    post(std::move(begin));

    ContextStacks::instance().push(m_id);
}

Context::~Context() {
    ContextStacks::instance().remove(m_id);
    Outcome outcome = Completed;
    if (m_canceled)
        outcome = Canceled;
    else if (m_failed || std::uncaught_exceptions() > m_exceptionCount)
        outcome = Failed;

    try {
        Event end(m_name, endEventMessageId(), Severity::Normal, ContextStacks::instance().current());
        end.m_firstNumber = static_cast<std::int32_t>(m_id.value());
        end.m_secondNumber = outcome;
        post(std::move(end));
    } catch (...) {
        // A destructor must not throw; the end of the journal scope is lost, say so.
        LOG4CXX_ERROR(logger, "End of journal context \""
                                  << m_name << "\" not posted: " << RunCatch::exceptionText(std::current_exception()));
    }
}

void Context::addChildren(std::int32_t count) {
    Event add(m_name, addEventMessageId(), Severity::Normal, ContextStacks::instance().current());
    add.m_firstNumber = count;
    post(std::move(add));
}

void Context::yo(const std::string& message, Severity severity) {
    post(Event(m_name, message, severity, m_id));
}

void Context::settingExpectations(const ExpectationsKey& key, std::int32_t count) {
    settingExpectations(m_id, key, count);
}

void Context::settingExpectations(ContextId id, const ExpectationsKey& key, std::int32_t count) {
    Event expect(expectationsDescriptor(), settingExpectationsMessageId(), Severity::Normal, id);
    expect.m_firstText = key.value();
    expect.m_firstNumber = count;
    post(std::move(expect));
}

ContextId Context::getCurrentContextId() {
    return ContextStacks::instance().current();
}

Context::BeginInfo Context::extractBeginInfo(const Event& event) {
    return {ContextId(static_cast<std::uint32_t>(event.m_firstNumber)),
            ContextId(static_cast<std::uint32_t>(event.m_secondNumber))};
}

Context::EndInfo Context::extractEndInfo(const Event& event) {
    std::int32_t outcome = Completed;
    if (event.m_secondNumber == Failed || event.m_secondNumber == Canceled)
        outcome = event.m_secondNumber;
    return {ContextId(static_cast<std::uint32_t>(event.m_firstNumber)), event.getContextId(), outcome};
}

Context::AddInfo Context::extractAddInfo(const Event& event) {
    return {event.getContextId(), event.m_firstNumber, event.m_firstText};
}

Context::HackWString Context::handleWString(const std::wstring& text) {
    return HackWString(text);
}

// --- ContextBridge ------------------------------------------------------------------

ContextBridge::ContextBridge(const Context& context) : ContextBridge(context.getId()) {}

ContextBridge::ContextBridge(ContextId id) : id(id) {
    ContextStacks::instance().push(id);
}

ContextBridge::~ContextBridge() {
    ContextStacks::instance().remove(id);
}

// --- yo --------------------------------------------------------------------------------

void yo(std::string_view descriptor, std::string message, Severity severity) {
    post(Event(std::string(descriptor), std::move(message), severity));
}

}  // namespace Journaling
}  // namespace Halvane
