#pragma once

#include "Devices/FeatureInterfaces.h"
#include <map>
#include <memory>
#include <string>

namespace Jaydev {
class JsonInterpreter;
}

/// Moves the lens axes of a projector of the family relative to where they are: a run in one
/// direction until stopped (the axis's "RUN" code with 1, -1 or 0 to stop), or a number of
/// steps (its "STP" code). Nothing is clamped; replies are not looked at. No observers.
///
/// Thread rule: any thread may call it; each call is one exchange, serialised by the shared
/// interpreter; it keeps no state.
class OmbrinRelativeLens : public RelativeLensInterface {
public:
    enum LENS_COMMAND : int {
        FocusStep = 0,
        ZoomStep = 1,
        HorizontalOffsetStep = 2,
        VerticalOffsetStep = 3,
        FocusRun = 4,
        ZoomRun = 5,
        HorizontalOffsetRun = 6,
        VerticalOffsetRun = 7
    };

    explicit OmbrinRelativeLens(Device* device);
    OmbrinRelativeLens(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter);
    OmbrinRelativeLens(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag);
    ~OmbrinRelativeLens() override;

    void startFocusMove(bool forward) override;
    void stopFocusMove() override;
    void stepFocusMove(int steps) override;
    void startZoomMove(bool forward) override;
    void stopZoomMove() override;
    void stepZoomMove(int steps) override;
    void startHorizontalOffsetMove(bool forward) override;
    void stopHorizontalOffsetMove() override;
    void stepHorizontalOffsetMove(int steps) override;
    void startVerticalOffsetMove(bool forward) override;
    void stopVerticalOffsetMove() override;
    void stepVerticalOffsetMove(int steps) override;

    /// The item code, or "" for a command not in the table.
    std::string getCommandString(LENS_COMMAND command) const;

protected:
    void initializeCommandMap();

private:
    void send(LENS_COMMAND command, int value);

    const bool m_constructionFlag = false;
    std::shared_ptr<Jaydev::JsonInterpreter> m_interpreter;
    std::map<LENS_COMMAND, std::string> m_commands;
};
