#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/document/IAbstractListModel.h"
#include "PlyraControl/projector/DeviceList.h"
#include <log4cxx/logger.h>
#include <memory>
#include <utility>
#include <vector>

namespace PlyraControl {

/// The (lowest, highest) memory slot of one device.
using SlotRange = std::pair<int, int>;

/// The memory slots a user may choose: those that every device offers, optionally after the
/// disabled slot -2. Fixed at construction.
class PLYRACONTROL_EXPORT MemoryLocationModel : public IAbstractListModel {
public:
    /// The most slots one model lists; a device that reports a wider range is cut there.
    static constexpr int kMaxSlotCount = 1024;

    /// Without ranges the list holds the single slot 1.
    MemoryLocationModel(std::vector<SlotRange> ranges, bool offerDisabledSlot);
    MemoryLocationModel(const MemoryLocationModel&) = default;
    MemoryLocationModel& operator=(const MemoryLocationModel&) = default;
    ~MemoryLocationModel() override;

    int itemCount() const override;
    /// -1 for a row outside the list.
    int toModelValue(int row) const override;
    int fromModelValue(int value) const override;
    /// The first row whose slot is 0 or above; -1 when none.
    int getDefaultIndex() const override;

    const std::vector<int>& values() const { return m_values; }

    /// "Plyra.PlyraControl.MemoryLocationModel".
    static log4cxx::LoggerPtr log;

private:
    std::vector<int> m_values;
};

/// Asks each device synchronously for its warp slot range, in list order; empty entries are
/// skipped. A device that answers without a range raises CmdResultNotAvailableException;
/// device errors propagate.
PLYRACONTROL_EXPORT std::vector<SlotRange> d1SlotRangesFromDisplayDevices(const DeviceList& devices);

/// A slot model over the slot ranges of the devices.
PLYRACONTROL_EXPORT std::shared_ptr<IAbstractListModel> createMemoryLocationModel(const DeviceList& devices,
                                                                                  bool offerDisabledSlot);

}  // namespace PlyraControl
