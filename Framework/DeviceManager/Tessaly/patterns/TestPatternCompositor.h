#pragma once

#include "DeviceManager/Tessaly/image/ConnectedImage.h"

namespace Halvane {

class TessalyImage;

/// Builds an output's graphic canvas from its two test-pattern images, the user test pattern
/// over the test pattern, whenever one of them is sent, shown or hidden; hides the canvas when
/// neither is shown. It takes no lock: the callers hold both pattern mutexes (test pattern
/// first), because a compose reads both images.
class TestPatternCompositor {
public:
    /// None of the three is owned; any may be null.
    TestPatternCompositor(ConnectedImage* canvas, TessalyImage* userTestPattern, TessalyImage* testPattern);
    TestPatternCompositor(const TestPatternCompositor&) = delete;
    TestPatternCompositor& operator=(const TestPatternCompositor&) = delete;

    /// Installs the image's send and show functions, replacing any it had: a send of a hidden
    /// image answers true at once, otherwise both compose.
    void connectImage(TessalyImage* image);
    /// Empties the send and show functions of both images.
    void disconnectImages();
    /// Rebuilds the canvas from the shown images and sends it (or hides it when none is shown).
    /// False without a canvas.
    bool compose(bool sync);

    void setCanvas(ConnectedImage* canvas) { m_canvas = canvas; }
    void setUserTestPattern(TessalyImage* image) { m_userTestPattern = image; }
    void setTestPattern(TessalyImage* image) { m_testPattern = image; }

private:
    ConnectedImage* m_canvas;
    TessalyImage* m_userTestPattern;
    TessalyImage* m_testPattern;
};

}  // namespace Halvane
