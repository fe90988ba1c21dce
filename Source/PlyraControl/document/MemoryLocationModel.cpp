/*
 * Builds the list of memory slots a user can choose from the ranges the devices report, and
 * converts between list rows and slot numbers. createMemoryLocationModel() queries the devices
 * first and then hands the ranges to the constructor, which intersects them. The model keeps plain
 * numbers and no device, so it does not follow later changes on the devices.
 */
#include "PlyraControl/document/MemoryLocationModel.h"

#include "Device/AbstractDevice.h"
#include "Device/BaseDevice.h"
#include "Device/Commands/Geometry.h"
#include "Device/Values.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace D2 = Halvane::DeviceFramework2::Device;

IAbstractListModel::~IAbstractListModel() = default;

namespace PlyraControl {

log4cxx::LoggerPtr MemoryLocationModel::log = log4cxx::Logger::getLogger("Plyra.PlyraControl.MemoryLocationModel");

MemoryLocationModel::MemoryLocationModel(std::vector<SlotRange> ranges, bool offerDisabledSlot) {
    if (offerDisabledSlot)
        m_values.push_back(D2::kDisabledSlot.index);
    if (ranges.empty()) {
        m_values.push_back(1);
        return;
    }
    // The slots every device offers. 64 bits, so that a range ending at the largest int
    // neither overflows nor loops.
    std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    // Intersects the ranges: (0, 7) and (2, 9) leave 2 to 7. Ranges without a common slot, such as
    // (0, 2) and (5, 9), end with lowest 5 above highest 2, and no numbered slot is listed.
    for (const SlotRange& range : ranges) {
        lowest = std::max<std::int64_t>(lowest, range.first);
        highest = std::min<std::int64_t>(highest, range.second);
    }
    if (lowest > highest)
        return;
    if (highest - lowest + 1 > kMaxSlotCount) {
        LOG4CXX_WARN(log, "The devices report the slots " << lowest << " to " << highest << "; only the first "
                                                          << kMaxSlotCount << " are offered");
        // Keeps the low end: 0 to 4999 becomes 0 to 1023.
        highest = lowest + kMaxSlotCount - 1;
    }
    for (std::int64_t slot = lowest; slot <= highest; ++slot)
        m_values.push_back(static_cast<int>(slot));
}

MemoryLocationModel::~MemoryLocationModel() = default;

int MemoryLocationModel::itemCount() const {
    return static_cast<int>(m_values.size());
}

int MemoryLocationModel::toModelValue(int row) const {
    if (row < 0 || row >= itemCount())
        return D2::kInvalidSlot.index;
    return m_values[static_cast<size_t>(row)];
}

int MemoryLocationModel::fromModelValue(int value) const {
    const auto it = std::find(m_values.begin(), m_values.end(), value);
    return it == m_values.end() ? -1 : static_cast<int>(it - m_values.begin());
}

// Steps over the disabled slot: for the values -2, 3, 4 the result is row 1. It is a row, not a
// slot number; toModelValue() converts it.
int MemoryLocationModel::getDefaultIndex() const {
    const auto it = std::find_if(m_values.begin(), m_values.end(), [](int value) { return value >= 0; });
    return it == m_values.end() ? -1 : static_cast<int>(it - m_values.begin());
}

std::vector<SlotRange> d1SlotRangesFromDisplayDevices(const DeviceList& devices) {
    std::vector<SlotRange> ranges;
    for (const auto& device : devices) {
        if (!device)
            continue;
        // Blocks until the device has answered, so the whole call takes as long as all the queries
        // together.
        const auto done = D2::execSync(*device, D2::Geometry::GetWarpSlotIndexRange());
        if (!done)
            D2::throwResultNotAvailable(D2::Geometry::GetWarpSlotIndexRange());
        const D2::Geometry::SlotIndexRange& range = done->getResult();  // throws when the device gave none
        ranges.emplace_back(range.lowest, range.highest);
    }
    return ranges;
}

std::shared_ptr<IAbstractListModel> createMemoryLocationModel(const DeviceList& devices, bool offerDisabledSlot) {
    return std::make_shared<MemoryLocationModel>(d1SlotRangesFromDisplayDevices(devices), offerDisabledSlot);
}

}  // namespace PlyraControl
