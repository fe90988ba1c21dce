#pragma once

#include <string>

// Defines what every interface class of this library has: its type name (the class name as
// text, which peers see on the wire and which therefore never changes), the constructor over
// the owning device, the destructor and getInterfaceType.
#define DEVICES_WIDE_TEXT2(text) L##text
#define DEVICES_WIDE_TEXT(text) DEVICES_WIDE_TEXT2(text)
#define DEFINE_DEVICE_INTERFACE_ON(Class, Base)                                                                        \
    const std::wstring Class::interfaceTypeName = DEVICES_WIDE_TEXT(#Class);                                           \
    Class::Class(Device* device) : Base(device) {}                                                                     \
    Class::~Class() = default;                                                                                         \
    const std::wstring& Class::getInterfaceType() const {                                                              \
        return interfaceTypeName;                                                                                      \
    }
#define DEFINE_DEVICE_INTERFACE(Class) DEFINE_DEVICE_INTERFACE_ON(Class, BaseInterface)
