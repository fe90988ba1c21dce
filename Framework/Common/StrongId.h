#pragma once

#include <utility>

namespace Halvane {

/// One value of type T under a tag type, so that identifiers of different meanings (a journal
/// context, an upload token) cannot be mixed up. Copied and compared by value.
template <typename T, typename Tag>
class StrongId {
public:
    using ValueType = T;

    StrongId() = default;
    explicit StrongId(T value) : m_value(std::move(value)) {}

    const T& value() const { return m_value; }

    friend bool operator==(const StrongId& a, const StrongId& b) { return a.m_value == b.m_value; }
    friend bool operator!=(const StrongId& a, const StrongId& b) { return !(a == b); }
    friend bool operator<(const StrongId& a, const StrongId& b) { return a.m_value < b.m_value; }

private:
    T m_value{};
};

}  // namespace Halvane
