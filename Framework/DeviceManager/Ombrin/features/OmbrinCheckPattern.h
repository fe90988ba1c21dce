#pragma once

#include "Devices/PatternInterfaces.h"
#include <memory>

namespace Jaydev {
class JsonInterpreter;
}

/// The projector's built-in check pattern (checkerboard or its sine variant), drawn and cleared
/// with "checks:drawPattern" and "checks:clearPattern". It keeps no state beyond the interpreter.
///
/// Thread rule: any thread may call it; exchanges are serialised by the shared interpreter.
class OmbrinCheckPattern : public CheckPatternInterface {
public:
    explicit OmbrinCheckPattern(Device* device);
    OmbrinCheckPattern(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter);
    OmbrinCheckPattern(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag);
    ~OmbrinCheckPattern() override;

    /// Sizes must be at least 1 and shifts at least 0, else HalvaneException before anything is
    /// sent; projector errors are only logged.
    void displayCheckPattern(int xSize, int ySize, int xShift, int yShift, bool sync, bool subliminal,
                             bool sine) override;
    /// Always clears the visible (not subliminal) pattern; errors are only logged.
    void clearCheckPattern(bool sync) override;

private:
    std::shared_ptr<Jaydev::JsonInterpreter> m_interpreter;
    const bool m_constructionFlag = false;
};
