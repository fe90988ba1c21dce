// Power state, memory locations and the delayed save of the application model.

#include "PlyraMain/shell/PlyraModel.h"
#include "PlyraMain/shell/DeviceFailureText.h"
#include "PlyraMain/shell/ProjectorSelection.h"
#include "PlyraMain/shell/ProjectorWorkers.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/MemoryLocation.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/projector/DeviceGeometrySave.h"
#include "PlyraControl/projector/PlyraProjector.h"
#include "Common/RunCatch.h"
#include "Common/Utf.h"
#include "Device/BaseDevice.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Geometry.h"
#include "Devices/DeviceCasts.h"
#include <QStringList>
#include <log4cxx/logger.h>
#include <algorithm>
#include <exception>
#include <thread>

namespace D2 = Halvane::DeviceFramework2::Device;
using PlyraControl::MemoryLocation;

namespace {
// Reads and switches projector power, checks and selects memory locations, and forwards the
// delayed geometry save. Powering on and selecting memory run one thread per projector through
// runOneThreadEach. Failures are caught per projector and then logged or returned, so one failing
// device does not keep the others from being handled. The location checks and saves take the
// memory location from the document's configuration, while the selection methods receive it as a
// parameter.
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Plyra.PlyraModel");

// The result can be null, and callers skip such projectors.
D2::AbstractDevice* abstractDeviceOf(const PlyraProjector& projector) {
    return D2::abstractDeviceFromDevice(projector.getDevice());
}

// The device's power state; a command without a result is a failure.
D2::EPowerState powerStateOf(D2::AbstractDevice& device) {
    // The result is empty when the command brought no answer. That is turned into an exception so
    // that an unknown state is not taken for off.
    const auto done = D2::execSync(device, D2::GetEPowerState());
    if (!done)
        D2::throwResultNotAvailable(D2::GetEPowerState());
    return done->getResult();
}

std::string uidText(const PlyraProjector& projector) {
    return Common::wideToUtf8(projector.getUID().asString());
}

// Sleeps in short slices so that a set stop flag ends the pause soon.
void sleepUnlessStopped(std::chrono::milliseconds duration, const std::atomic<bool>* stop) {
    // The slice bounds how late a set stop flag is noticed. A pause of 250 ms sleeps about 100,
    // 100 and 50 ms, and the flag is read before each slice.
    constexpr std::chrono::milliseconds kSlice{100};
    const auto end = std::chrono::steady_clock::now() + duration;
    for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
        if (stop && stop->load())
            return;
        // The minimum keeps the last slice from running past the end.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kSlice, end - now));
    }
}

// Powers one projector on and polls it until it reports on, the limit has passed or the stop
// flag is set; answers whether it is on.
bool powerOn(D2::AbstractDevice& device, const std::atomic<bool>* stop, const PlyraModel::PowerOnPolling& polling) {
    // Taken before the first query, so the time spent on that query and on the power command
    // counts towards the limit.
    const auto start = polling.now();
    // A projector that is already on gets no power command.
    if (powerStateOf(device) == D2::On)
        return true;
    D2::execSync(device, D2::SetEPowerState(D2::On));
    for (;;) {
        if (powerStateOf(device) == D2::On)
            return true;
        // Checked after the query, so the state is read at least once after the command, even if
        // the limit has already passed by then.
        if (polling.now() - start >= PlyraModel::kPowerOnLimit)
            return false;
        polling.sleep(PlyraModel::kPowerOnPollInterval);
        // The flag is tested right after the pause, which the default sleep cuts short when the
        // flag is set, so no further query goes out.
        if (stop && stop->load())
            return false;
    }
}
}  // namespace

// A projector without a device, or whose state cannot be read, is left out of the result. Absence
// from the list therefore does not prove that a projector is on.
std::vector<PlyraProjector*> PlyraModel::getProjectorsNotPoweredOn(std::set<PlyraProjector*> projectors) {
    std::vector<PlyraProjector*> off;
    for (PlyraProjector* projector : projectors) {
        D2::AbstractDevice* device = abstractDeviceOf(*projector);
        if (!device)
            continue;
        try {
            if (powerStateOf(*device) != D2::On)
                off.push_back(projector);
        } catch (...) {
            LOG4CXX_WARN(logger, "The power state of " << uidText(*projector) << " is not known: "
                                                       << RunCatch::exceptionText(std::current_exception()));
        }
    }
    return off;
}

// Powers on all given projectors in parallel. Nothing is returned: a projector that stays off or
// fails is only logged, so a caller that needs the outcome has to query the state afterwards.
void PlyraModel::waitForProjectorsToPowerOn(const std::vector<PlyraProjector*>& projectors,
                                            const std::atomic<bool>* stop, PowerOnPolling polling) {
    // Empty members of polling are replaced by the real clock and the stoppable sleep, so a caller
    // can supply just one of them. The functions are shared by all threads and must bear being
    // called concurrently.
    if (!polling.now)
        polling.now = [] { return std::chrono::steady_clock::now(); };
    if (!polling.sleep)
        polling.sleep = [stop](std::chrono::milliseconds duration) { sleepUnlessStopped(duration, stop); };
    PlyraMainJobs::runOneThreadEach(projectors, [&](PlyraProjector* projector) {
        D2::AbstractDevice* device = abstractDeviceOf(*projector);
        if (!device)
            return;
        // Caught inside the thread's own job, so a failing device ends only its own wait.
        try {
            if (!powerOn(*device, stop, polling))
                LOG4CXX_WARN(logger, "The projector " << uidText(*projector) << " is still not powered on");
        } catch (...) {
            LOG4CXX_WARN(logger, "Powering on " << uidText(*projector)
                                                << " failed: " << RunCatch::exceptionText(std::current_exception()));
        }
    });
}

bool PlyraModel::isSelectedProjectorsWarpLocationsValid() const {
    const MemoryLocation location = document->getConfiguration()->getMemoryLocation();
    const auto& selected = m_projectorSelection->getListSelectedProjectors();
    // The empty test is needed because all_of is true for an empty range, which would make a
    // location valid with nothing selected.
    return location.isWarpLocationValid() && !selected.empty() &&
           std::all_of(selected.begin(), selected.end(),
                       [&](const PlyraProjector* projector) { return projector->isValidWarpMemoryLocation(location); });
}

bool PlyraModel::isSelectedProjectorsBlendLocationsValid() const {
    const MemoryLocation location = document->getConfiguration()->getMemoryLocation();
    const auto& selected = m_projectorSelection->getListSelectedProjectors();
    // The same rule as for warps: the location itself must be valid, something must be selected,
    // and every selected projector must accept it.
    return location.isBlendLocationValid() && !selected.empty() &&
           std::all_of(selected.begin(), selected.end(), [&](const PlyraProjector* projector) {
               return projector->isValidBlendMemoryLocation(location);
           });
}

// Answers at the first projector that needs a selection. Projectors without a device do not count,
// so a document with none connected gives false.
bool PlyraModel::needSelectMemoryOnAllProjectors(const MemoryLocation& location, WarpBlendSelection selection) const {
    for (PlyraProjector* projector : document->getProjectors()) {
        D2::AbstractDevice* device = abstractDeviceOf(*projector);
        if (!device)
            continue;
        // A device without this command needs a selection whatever its current locations are, so
        // the comparisons below are not reached.
        if (!device->supports(D2::Geometry::GetWhiteLevelBlendSaveProgress()))
            return true;
        // Only the parts named in selection are compared: with Warp alone, a differing blend
        // location does not matter.
        if ((selection & Warp) && projector->getWarpLocation() != location.warpLocation())
            return true;
        if ((selection & Blend) && projector->getBlendLocation() != location.blendLocation())
            return true;
    }
    return false;
}

// Selects the location on every projector of the document and returns those that failed, in
// document order. An empty result means that no selection threw.
std::vector<PlyraModel::RefusedSelection> PlyraModel::selectMemoryOnAllProjectors(const MemoryLocation& location,
                                                                                  WarpBlendSelection selection,
                                                                                  bool clearFirst) {
    if (clearFirst)
        clearAllTestPatterns();
    // One result per projector, each written by its own thread only.
    struct Outcome {
        PlyraProjector* projector;
        bool refused = false;
        QStringList deviceTexts;
    };
    std::vector<Outcome> outcomes;
    for (PlyraProjector* projector : document->getProjectors())
        outcomes.push_back(Outcome{projector, false, QStringList()});
    // The pointers are taken only after outcomes is completely filled, because a push_back that
    // reallocates would leave earlier ones dangling. For the same reason outcomes must not grow
    // while the threads run.
    std::vector<Outcome*> jobs;
    for (Outcome& outcome : outcomes)
        jobs.push_back(&outcome);
    // The caller waits for every projector; each device call is bounded by its communicator.
    PlyraMainJobs::runOneThreadEach(jobs, [selection, location](Outcome* outcome) {
        // Must be called from a catch block, as it picks up the current exception.
        const auto failed = [outcome](const char* what) {
            const std::exception_ptr failure = std::current_exception();
            LOG4CXX_ERROR(logger,
                          what << " " << uidText(*outcome->projector) << ": " << RunCatch::exceptionText(failure));
            outcome->refused = true;
            outcome->deviceTexts << DeviceFailureText::of(failure);
        };
        // Warp and blend are tried separately, so a refused warp does not prevent the blend
        // selection. If both fail, the projector has two texts.
        if (selection & Warp) {
            try {
                outcome->projector->selectWarp(location);
            } catch (...) {
                failed("Error selecting warp.");
            }
        }
        if (selection & Blend) {
            try {
                outcome->projector->selectBlend(location);
            } catch (...) {
                failed("Error selecting blend.");
            }
        }
    });
    std::vector<RefusedSelection> refused;
    // Several device texts are joined into one, for example "A" and "B" into "A; B".
    for (const Outcome& outcome : outcomes)
        if (outcome.refused)
            refused.push_back(RefusedSelection{outcome.projector, outcome.deviceTexts.join(QStringLiteral("; "))});
    return refused;
}

QString PlyraModel::refusedSelectionText(const MemoryLocation& location,
                                         const std::vector<RefusedSelection>& refused) const {
    // Escaped, and line breaks written as breaks: the text stays rich text from its first line.
    const auto escaped = [](const QString& text) {
        // The order matters: escaping after the replacement would turn the inserted break tags
        // into visible text. The name "a<b" becomes "a&lt;b".
        return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    };
    QString text = QStringLiteral("Plyra was unable to select the memory location \"") +
                   escaped(QString::fromStdWString(location.name())) + QStringLiteral("\" on the following:<p> <ul>");
    const auto configuration = document->getConfiguration();
    for (const RefusedSelection& projector : refused) {
        // A projector without a set is listed by its UID, so it still appears in the message.
        const PlyraControl::Set* set = configuration->getSet(projector.projector->getUID());
        const QString name = QString::fromStdWString(set ? set->getName() : projector.projector->getUID().asString());
        text += QStringLiteral("<li>") + escaped(name);
        if (!projector.deviceText.isEmpty())
            text += QStringLiteral(": ") + escaped(projector.deviceText);
        text += QStringLiteral("</li>");
    }
    return text + QStringLiteral("</ul><p>");
}

bool PlyraModel::isDelayedSaveEnabled() const {
    return isDelayedSaveEnabled(getDevices());
}

// Taking the list as a parameter lets a caller check and then save the very same devices.
bool PlyraModel::isDelayedSaveEnabled(const std::vector<DeviceEntry>& devices) const {
    return PlyraControl::needCallGeometrySave(devices);
}

void PlyraModel::execSaveAllGeometryIfNeeded(const std::vector<DeviceEntry>& devices) {
    PlyraControl::execSaveAllGeometryIfNeeded(devices, document->getConfiguration()->getMemoryLocation());
}

// The location is read from the configuration at the time of this call, before the save is handed
// on.
void PlyraModel::execAsyncSaveAllGeometryIfNeeded(const std::vector<DeviceEntry>& devices) {
    PlyraControl::execAsyncSaveAllGeometryIfNeeded(devices, document->getConfiguration()->getMemoryLocation());
}
