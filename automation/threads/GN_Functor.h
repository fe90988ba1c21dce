#pragma once

#include <atomic>
#include <memory>
#include <tuple>
#include <utility>

/// A job: one member operation of a target object bound with its arguments, run once on the
/// thread that takes it from a queue. Arguments held by std::unique_ptr are owned by the job and
/// moved into the operation when it runs; a job deleted unrun deletes them. The next pointer
/// belongs to the queue that holds the job.
class GN_Functor {
public:
    virtual ~GN_Functor() = default;
    /// Runs the bound operation on the bound target.
    virtual void Run() {}
    virtual const void* Target() const { return nullptr; }

    std::atomic<GN_Functor*> m_next{nullptr};
};

/// The job of `operation` on `target` with `arguments` (GN_FunctorConc1, 2 and 3 by their count).
template <typename T, typename... Args>
class GN_FunctorConc : public GN_Functor {
public:
    using Operation = void (T::*)(Args...);

    GN_FunctorConc(T* target, Operation operation, Args... arguments)
        : m_target(target), m_operation(operation), m_arguments(std::move(arguments)...) {}

    void Run() override {
        std::apply([this](auto&... arguments) { (m_target->*m_operation)(std::move(arguments)...); }, m_arguments);
    }
    const void* Target() const override { return m_target; }

private:
    T* m_target;
    Operation m_operation;
    std::tuple<Args...> m_arguments;
};

template <typename T, typename A>
using GN_FunctorConc1 = GN_FunctorConc<T, A>;
template <typename T, typename A, typename B>
using GN_FunctorConc2 = GN_FunctorConc<T, A, B>;
template <typename T, typename A, typename B, typename C>
using GN_FunctorConc3 = GN_FunctorConc<T, A, B, C>;

/// Makes the job of `operation` on `target` with `arguments`.
template <typename T, typename... Args, typename... Given>
std::unique_ptr<GN_Functor> makeJob(T* target, void (T::*operation)(Args...), Given&&... arguments) {
    return std::make_unique<GN_FunctorConc<T, Args...>>(target, operation, std::forward<Given>(arguments)...);
}
