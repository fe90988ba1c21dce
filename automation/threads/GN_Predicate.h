#pragma once

#include <memory>

/// A callable that answers a truth value: the body a thread runs. The base binds nothing: its
/// calls answer false and its other operations do nothing.
class GN_Predicate {
public:
    virtual ~GN_Predicate() = default;
    /// Calls the bound operation on the bound object.
    virtual bool Call() { return false; }
    /// Calls the bound operation on `object` (an object of the bound class).
    virtual bool CallOn(void* object) {
        (void)object;
        return false;
    }
    virtual bool IsBoundTo(const void* object) const {
        (void)object;
        return false;
    }
    virtual void* BoundObject() const { return nullptr; }
    virtual void Bind(void* object) { (void)object; }
    virtual std::unique_ptr<GN_Predicate> Clone() const { return nullptr; }
};

/// A member operation of T without arguments that answers a truth value, bound to one object.
template <typename T>
class GN_PredicateConc0 : public GN_Predicate {
public:
    using Operation = bool (T::*)();

    GN_PredicateConc0(T* object, Operation operation) : m_object(object), m_operation(operation) {}

    bool Call() override { return m_object && m_operation ? (m_object->*m_operation)() : false; }
    bool CallOn(void* object) override {
        return object && m_operation ? (static_cast<T*>(object)->*m_operation)() : false;
    }
    bool IsBoundTo(const void* object) const override { return object == m_object; }
    void* BoundObject() const override { return m_object; }
    void Bind(void* object) override { m_object = static_cast<T*>(object); }
    std::unique_ptr<GN_Predicate> Clone() const override { return Copy(); }
    /// A new predicate of the same operation and object.
    std::unique_ptr<GN_PredicateConc0> Copy() const {
        return std::make_unique<GN_PredicateConc0>(m_object, m_operation);
    }

private:
    T* m_object;
    Operation m_operation;
};
