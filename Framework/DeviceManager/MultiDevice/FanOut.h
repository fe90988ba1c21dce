#pragma once

#include "DeviceManager/MultiDevice/MultiDevice.h"
#include "DeviceManager/MultiDevice/Operation.h"
#include "DeviceHub/BaseInterface.h"
#include <functional>
#include <mutex>

// How a group interface reaches its members; used by the group interfaces' sources only.
namespace MultiDeviceFanOut {

/// The member's interface of kind I, or null when it has none (or one of another class).
template <class I>
I* memberInterface(Device* member) {
    return dynamic_cast<I*>(member->getInterface(I::interfaceTypeName));
}

/// Calls `call` with each member and its interface of kind I, for every member that has one,
/// the members at once on the group pool; returns when all are done. Failures are discarded.
template <class I, class F>
void fanOutWithMember(const BaseInterface& groupInterface, const F& call) {
    auto* group = dynamic_cast<MultiDevice*>(groupInterface.getDevice());
    if (!group)
        return;
    LambdaOperation operation([&call](Device* member) {
        if (I* iface = memberInterface<I>(member))
            call(member, *iface);
    });
    group->applyOperation(operation);
}

/// Calls `call` with the interface of kind I of every member that has one, the members at
/// once on the group pool; returns when all are done. Members' failures are discarded.
template <class I, class F>
void fanOut(const BaseInterface& groupInterface, const F& call) {
    fanOutWithMember<I>(groupInterface, [&call](Device*, I& iface) { call(iface); });
}

/// The first refusal of a fan-out in member (address) order: a member's non-zero answer, or
/// -1 for a member that threw. Noted from the pool's workers at once.
class FirstRefusal {
public:
    void note(Device* member, int code) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_member || std::less<Device*>()(member, m_member)) {
            m_member = member;
            m_code = code;
        }
    }
    /// 0 when no member refused.
    int code() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_code;
    }

private:
    mutable std::mutex m_mutex;  // guards both below
    Device* m_member = nullptr;
    int m_code = 0;
};

/// As fanOut, for calls that answer a code (0: done): answers 0 when every member that has the
/// interface answered 0, else the first refusal in member order (-1 for a member that threw).
/// Every member is called, whatever the others answer.
template <class I, class F>
int fanOutAnswer(const BaseInterface& groupInterface, const F& call) {
    FirstRefusal refusal;
    fanOutWithMember<I>(groupInterface, [&](Device* member, I& iface) {
        int code = 0;
        try {
            code = call(iface);
        } catch (...) {
            refusal.note(member, -1);
            throw;
        }
        if (code != 0)
            refusal.note(member, code);
    });
    return refusal.code();
}

}  // namespace MultiDeviceFanOut
