#pragma once

#include "DeviceManager/MultiDevice/Export.h"
#include <atomic>
#include <cstdint>
#include <functional>

class Device;

/// The base of every group operation: a reference count changed only atomically. Operations
/// are made on the caller's stack with the count at 1, so the applier's own reference never
/// brings it to 0; one made with new and released to 0 deletes itself.
class MULTIDEVICE_EXPORT ReferenceCounterThreadSafe {
public:
    ReferenceCounterThreadSafe() = default;
    virtual ~ReferenceCounterThreadSafe();
    ReferenceCounterThreadSafe(const ReferenceCounterThreadSafe&) = delete;
    ReferenceCounterThreadSafe& operator=(const ReferenceCounterThreadSafe&) = delete;

    /// Adds one; answers the new count.
    int32_t addReference();
    /// Subtracts one; at 0 the object deletes itself and the call answers -1.
    int32_t releaseReference();

private:
    std::atomic<int32_t> m_references{1};
};

/// One call applied to each member of a group; `apply` may run on several threads at once,
/// one member each.
template <class T>
class Operation : public ReferenceCounterThreadSafe {
public:
    virtual void apply(T& member) = 0;
};

/// An operation around a function that takes one member.
class MULTIDEVICE_EXPORT LambdaOperation : public Operation<Device*> {
public:
    explicit LambdaOperation(std::function<void(Device*)> function);
    ~LambdaOperation() override;
    void apply(Device*& member) override;

private:
    std::function<void(Device*)> m_function;
};

/// Writes the same bytes to each member's communicator, holding a Connector for the exchange.
/// The buffer is borrowed: it stays valid until the fan-out returns. A member without a
/// communicator is skipped.
class MULTIDEVICE_EXPORT SendStringCommand : public Operation<Device*> {
public:
    SendStringCommand(const char* bytes, int32_t length);
    void apply(Device*& member) override;

private:
    const char* m_bytes;
    int32_t m_length;
};
