/*
 * Asks the open document's devices two questions for dialogs and turns any exception into a logged
 * warning plus a harmless answer, so callers need no error handling of their own.
 */
#include "PlyraMain/dialogs/CommonMemorySlots.h"

#include "PlyraMain/shell/PlyraModel.h"
#include "PlyraControl/document/IAbstractListModel.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/projector/DeviceGeometrySave.h"
#include "Common/RunCatch.h"

namespace {

/// The list offered when the devices could not be asked.
class NoSlots : public IAbstractListModel {
public:
    // With no items there is no valid index either, so both conversions and the default answer -1.
    int itemCount() const override { return 0; }
    int toModelValue(int) const override { return -1; }
    int fromModelValue(int) const override { return -1; }
    int getDefaultIndex() const override { return -1; }
};

}  // namespace

std::shared_ptr<IAbstractListModel> commonMemorySlots(PlyraModel& model, const log4cxx::LoggerPtr& logger) {
    std::shared_ptr<IAbstractListModel> slots;
    try {
        slots = model.document->createMemoryLocationModel(false);
    } catch (...) {
        LOG4CXX_WARN(logger, "The memory slots of the projectors could not be read: "
                                 << RunCatch::exceptionText(std::current_exception()));
    }
    // Covers a null result as well as an exception, so the caller can use the returned list
    // without a null check.
    return slots ? slots : std::make_shared<NoSlots>();
}

bool holdsUnsavedGeometry(PlyraModel& model, const log4cxx::LoggerPtr& logger) {
    try {
        return PlyraControl::needCallGeometrySave(model.getDevices());
    } catch (...) {
        LOG4CXX_WARN(logger, "Whether the projectors hold unsaved geometry could not be read: "
                                 << RunCatch::exceptionText(std::current_exception()));
        // A failed query reads the same as nothing to save; only the log tells the two apart.
        return false;
    }
}
