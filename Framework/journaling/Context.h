#pragma once

#include "journaling/Event.h"
#include "journaling/Export.h"
#include "Common/StrongId.h"
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Halvane {
namespace Journaling {

/// Tag of expectation keys.
struct Expectations {};
using ExpectationsKey = StrongId<std::string, Expectations>;

/// A scope of related journal events. Construction posts "begin" and makes the context
/// current on the constructing thread, nested under the context that was current there;
/// destruction takes it off the thread's stack and posts "end" with the outcome
/// (completed, failed, or canceled; a scope left by an exception counts as failed).
/// A context is used by one thread at a time.
class JOURNALING_EXPORT Context {
public:
    enum Outcome : std::int32_t { Completed = 0, Failed = 1, Canceled = 2 };

    struct BeginInfo {
        ContextId id;
        ContextId parentId;
    };
    struct EndInfo {
        ContextId id;
        ContextId enclosingId;  ///< current on the ending thread after the end
        std::int32_t outcome = Completed;
    };
    struct AddInfo {
        ContextId contextId;
        std::int32_t children = 0;
        std::string text;
    };

    /// A copy of a wide text kept as the standard wide string lays itself out: up to
    /// seven characters (and the terminator) in an inline buffer of eight, longer texts
    /// on the heap; the length and the capacity beside them.
    class JOURNALING_EXPORT HackWString {
    public:
        static constexpr std::size_t InlineSize = 8;

        explicit HackWString(const std::wstring& text = std::wstring());
        HackWString(const HackWString& other);
        HackWString& operator=(const HackWString& other);
        /// The source is left empty.
        HackWString(HackWString&& other) noexcept;
        HackWString& operator=(HackWString&& other) noexcept;

        /// The characters, terminated by a NUL.
        const wchar_t* data() const { return m_heap ? m_heap.get() : m_buffer; }
        std::size_t length() const { return m_length; }
        std::size_t capacity() const { return m_capacity; }
        bool isInline() const { return !m_heap; }
        std::wstring toWString() const { return std::wstring(data(), m_length); }

    private:
        void assign(const wchar_t* text, std::size_t length);
        void take(HackWString& other) noexcept;

        wchar_t m_buffer[InlineSize] = {};
        std::unique_ptr<wchar_t[]> m_heap;  // only for texts that do not fit the buffer
        std::size_t m_length = 0;
        std::size_t m_capacity = InlineSize - 1;
    };

    explicit Context(const std::string& name);
    Context(const std::string& prefix, const std::string& name);
    Context(const std::string& name, const ExpectationsKey& expectations);
    Context(const std::string& prefix, const std::string& name, const ExpectationsKey& expectations);
    virtual ~Context();

    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    ContextId getId() const { return m_id; }
    ContextId getParentId() const { return m_parentId; }
    /// "context.", the prefix and a dot, then the name.
    std::string getName() const { return m_name; }

    /// Marks the context failed; it ends with outcome Failed unless it is canceled too.
    void failed() { m_failed = true; }
    /// Marks the context canceled, which wins over failed.
    void canceled() { m_canceled = true; }

    void addChild() { addChildren(1); }
    /// Announces `count` more child steps (an "add" event, even for 0).
    void addChildren(std::int32_t count);
    /// Posts a message of this context.
    void yo(const std::string& message, Severity severity);
    /// Posts an "expect" event for this context.
    void settingExpectations(const ExpectationsKey& key, std::int32_t count);

    /// The calling thread's current context; 0 when it has none.
    static ContextId getCurrentContextId();

    static BeginInfo extractBeginInfo(const Event& event);
    static EndInfo extractEndInfo(const Event& event);
    static AddInfo extractAddInfo(const Event& event);

    static HackWString handleWString(const std::wstring& text);

    static const std::string& namePrefixId();
    static const std::string& beginEventMessageId();
    static const std::string& endEventMessageId();
    static const std::string& addEventMessageId();
    static const std::string& settingExpectationsMessageId();
    static const std::string& progressEventMessageId();
    /// The descriptor of every "expect" event.
    static const std::string& expectationsDescriptor();

private:
    friend struct JournalTestAccess;

    // Explicit parent instead of the calling thread's current context.
    Context(const std::string& prefix, const std::string& name, ContextId parent);
    Context(const std::string& name, ContextId parent);
    Context(const std::string& prefix, const std::string& name, ContextId parent, const ExpectationsKey& expectations);
    Context(const std::string& name, ContextId parent, const ExpectationsKey& expectations);
    Context(const std::string& prefix, const std::string& name, ContextId parent, ContextId id);
    Context(const std::string& prefix, const std::string& name, ContextId parent, ContextId id,
            const ExpectationsKey& expectations);

    static ContextId reserveOne();
    static void settingExpectations(ContextId id, const ExpectationsKey& key, std::int32_t count);

    std::string m_name;
    ContextId m_id;
    ContextId m_parentId;
    bool m_canceled = false;
    bool m_failed = false;
    int m_exceptionCount = 0;
};

/// Makes a context current on the calling thread for the bridge's lifetime without
/// posting anything: a worker holding a bridge for another thread's context nests its
/// own contexts under that context.
struct JOURNALING_EXPORT ContextBridge {
    explicit ContextBridge(const Context& context);
    explicit ContextBridge(ContextId id);
    ~ContextBridge();
    ContextBridge(const ContextBridge&) = delete;
    ContextBridge& operator=(const ContextBridge&) = delete;

    ContextId id;
};

/// Posts one free-standing event in the calling thread's current context.
JOURNALING_EXPORT void yo(std::string_view descriptor, std::string message, Severity severity);

}  // namespace Journaling
}  // namespace Halvane
