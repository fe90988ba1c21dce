#pragma once

#include "Devices/FeatureInterfaces.h"
#include "Devices/Values.h"
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

namespace Jaydev {
class JsonInterpreter;
}

/// Firmware updates of a projector of the family: the installer's status is cleared, the file
/// is posted to the projector's web server ("/cgi-bin/post", port 80) as a multipart form, and
/// the installer is polled until it reports an end state (2, 3 or 4), its progress going to the
/// caller's EventStatus. A refused start reports states 5 then 1; a refused or failed post, and
/// an installer that answers no poll for the silence limit, report state 5. The post has the
/// stall limit and deadline of the plug-in's other transfers, and passes only with a whole answer
/// of at most 64 KiB, a 2xx status and the text "result": 0.
///
/// Thread rule: updateFirmware blocks its caller for the whole update and holds a process-wide
/// lock, so updates of several projectors run one after the other. cancelUpdate and
/// stopUpdating may run on any thread meanwhile; they only clear this object's atomic flag (and
/// cancel sends "installer:cancel" through the shared interpreter).
class OmbrinFirmware : public FirmwareInterface {
public:
    OmbrinFirmware(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter);
    ~OmbrinFirmware() override;

    void updateFirmware(const std::wstring& path, EventStatus* status) override;
    /// As above without reports; the waiting still polls the installer, unreported.
    void updateFirmware(const std::wstring& path) override;
    void cancelUpdate() override;
    /// Touches nothing; the family has no verification.
    void verifyFirmware(bool& valid, std::wstring& message) override;
    /// One "installer:getStatus", reported to `status` (nothing without one).
    void updateStatus(EventStatus* status) override;
    int getPercentComplete() override { return 0; }
    /// "installer:reboot"; the answer is written to standard output.
    void restart() override;

    /// Ends the following of this object's update.
    void stopUpdating();
    /// Whether the last update's post was refused or failed.
    bool hadError() const { return m_error; }

    /// How long the waiting goes on without an answered poll, and the pause after a failed one.
    void setWaitLimits(std::chrono::milliseconds silence, std::chrono::milliseconds retryPause);

protected:
    /// The host the file is posted to: the communicator's location up to its first ':'.
    virtual std::string postHost() const;
    void postFile(const std::wstring& path, EventStatus* status, const std::string& host);
    /// What an update does first: its following is on and no error is known.
    void beginFollowing() {
        m_updating = true;
        m_error = false;
    }

private:
    /// Polls once; true when the installer answered with a status object.
    bool pollStatus(EventStatus* status);

    Device* const m_device;
    std::shared_ptr<Jaydev::JsonInterpreter> m_interpreter;
    std::atomic<bool> m_updating{false};
    std::atomic<bool> m_error{false};
    std::atomic<long long> m_silenceMs{600000};
    std::atomic<long long> m_retryPauseMs{100};
};
