#pragma once

#include <stdexcept>

namespace PlatformTesting {

/// The interface `I` of `device` (a Device or a device of one of its kinds), found by its type
/// name. Throws std::logic_error when the device has none, so that the test fails there
/// instead of following a null pointer.
template <class I, class D>
I& interfaceOf(D& device) {
    auto* found = dynamic_cast<I*>(device.getInterface(I::interfaceTypeName));
    if (!found)
        throw std::logic_error("the device has no such interface");
    return *found;
}

}  // namespace PlatformTesting
