#pragma once

#include "DeviceManager/MultiDevice/MultiDevice.h"
#include "DeviceManager/MultiDevice/Operation.h"
#include "DeviceHub/BaseInterface.h"

// How a group interface reaches its members; used by the group interfaces' sources only.
namespace MultiDeviceFanOut {

/// The member's interface of kind I, or null when it has none (or one of another class).
template <class I>
I* memberInterface(Device* member) {
    return dynamic_cast<I*>(member->getInterface(I::interfaceTypeName));
}

/// Calls `call` with the interface of kind I of every member that has one, the members at
/// once on the group pool; returns when all are done. Members' failures are discarded.
template <class I, class F>
void fanOut(const BaseInterface& groupInterface, const F& call) {
    auto* group = dynamic_cast<MultiDevice*>(groupInterface.getDevice());
    if (!group)
        return;
    LambdaOperation operation([&call](Device* member) {
        if (I* iface = memberInterface<I>(member))
            call(*iface);
    });
    group->applyOperation(operation);
}

}  // namespace MultiDeviceFanOut
