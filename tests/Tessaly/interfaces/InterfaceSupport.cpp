/*
 * Gives the test device its type, one static object created on first use, shared by all such
 * devices and equal only to itself.
 */
#include "interfaces/InterfaceSupport.h"

namespace TessalyTest {

namespace {

class OutputType : public DeviceType {
public:
    OutputType() : DeviceType(L"Output", L"0", L"Test", nullptr, nullptr) {}
    bool isSameType(const DeviceType* other) const override { return other == this; }
};

}  // namespace

const DeviceType& OutputDevice::getType() const {
    static const OutputType type;
    return type;
}

}  // namespace TessalyTest
