#pragma once

#include "Devices/PatternInterfaces.h"
#include "Communicator/TessalyCommunicator.h"
#include "Common/Point.h"
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class Device;
class image_t;

namespace Halvane {

class TessalyImage;

/// A colour in pixel order: blue, green, red, alpha. Made without values it holds 192, 192,
/// 255, 192.
struct PatternColour {
    std::array<std::uint8_t, 4> bytes{192, 192, 255, 192};
};

/// Appends (index, name) to `list` and sets the process-wide colour of `index` (replacing one
/// it had). The colour table is shared by every media-server device and guarded by its own lock.
void registerInternalTestPattern(std::vector<TestPatternItem>& list, int index, const std::wstring& name,
                                 std::uint8_t blue, std::uint8_t green, std::uint8_t red, std::uint8_t alpha);
/// The colour registered for `index`; the colour made without values when there is none.
PatternColour internalPatternColour(int index);

/// The two process-wide pattern mutexes. A path that may compose the graphic canvas holds both,
/// the test-pattern mutex first, because the compositor reads both images; then the canvas takes
/// the automation lock.
std::mutex& testPatternMutex();
std::mutex& userTestPatternMutex();

/// Both pattern mutexes, in their order, for the scope.
class PatternCompositionLock {
public:
    PatternCompositionLock() : m_test(testPatternMutex()), m_user(userTestPatternMutex()) {}

private:
    std::lock_guard<std::mutex> m_test;
    std::lock_guard<std::mutex> m_user;
};

/// Internal patterns, point targets and the check pattern, drawn into the test-pattern image.
/// Any thread: drawing and flushing take the pattern mutexes; the current index is atomic.
class TessalyTestPatternInterface : public TestPatternInterface {
public:
    /// An image of width × height; the device is not owned and may be null.
    TessalyTestPatternInterface(Device* device, std::uint32_t width, std::uint32_t height);
    ~TessalyTestPatternInterface() override;

    int getInternalTestPattern() override;
    /// 0 hides; a listed index draws and flushes it; any other changes nothing.
    void setInternalTestPattern(unsigned index) override;
    const std::vector<TestPatternItem>& getInternalTestPatternList() override;
    void clearPointTestPattern() override;
    /// Opaque black with the named bytes at 255; anything unknown is magenta.
    void setPointTestPatternColor(TestPatternColour value) override;
    void enablePointTestPattern(bool enabled) override;
    void addPointTestPattern(const std::vector<Point<int, 2>>& points) override;
    /// Redraws the current pattern, a target of three squares around each point, then flushes.
    void setPointTestPattern(const std::vector<Point<int, 2>>& points) override;
    void flushUserTestPattern() override;
    void clearUserTestPattern() override;
    void showUserTestPatternGrid(int a, int b, int c, int d, int e) override;
    bool isInternalTestPatternShowing() override;
    void drawBoxes(const std::vector<Point<int, 2>>& centres, int width, int height, int red, int green,
                   int blue) override;
    void drawLines(int x1, int y1, int x2, int y2, int red, int green, int blue) override;

    /// Fills the image with the current pattern's colour.
    void drawInternalTestPattern();
    /// Hides the image for pattern 0, else sends it when redrawn and shows it.
    void flushTestPattern(bool sync);
    /// Draws a checkerboard of white and black cells over the image, sends and shows it.
    void displayCheckPattern(int xSize, int ySize, int xShift, int yShift, bool sync);

    /// Adds a pattern to this interface's list and the shared colour table.
    void registerInternalTestPattern(int index, const std::wstring& name, std::uint8_t blue, std::uint8_t green,
                                     std::uint8_t red, std::uint8_t alpha);
    /// The four patterns every media-server output offers: Off, White, Grey, Black.
    void registerStandardPatterns();

    TessalyImage& image() { return *m_image; }
    PatternColour pointColour() const;

private:
    void drawInternalTestPatternLocked();
    void flushTestPatternLocked(bool sync);
    void fillPointRun(int x, int y, int length);

    std::atomic<int> m_currentIndex{0};
    PatternColour m_pointColour;  // guarded by testPatternMutex()
    std::unique_ptr<TessalyImage> m_image;
};

/// Uploaded pictures, boxes and lines, drawn into the user test-pattern image. Any thread:
/// every change of the image takes the user-test-pattern mutex, a flush both pattern mutexes.
class TessalyUserTestPatternInterface : public UserTestPatternInterface {
public:
    TessalyUserTestPatternInterface(Device* device, std::uint32_t width, std::uint32_t height);
    ~TessalyUserTestPatternInterface() override;

    void flushUserTestPattern(bool sync) override;
    /// Hides the image, then zeroes it (sent at the next flush).
    void clearUserTestPattern(bool sync) override;
    void showUserTestPatternGrid(int a, int b, int c, int d, int e) override;
    void drawBoxes(const std::vector<Point<int, 2>>& centres, int width, int height, int red, int green,
                   int blue) override;
    void drawLines(int x1, int y1, int x2, int y2, int red, int green, int blue) override;
    bool isUserTestPatternDisplayed() override;
    unsigned getBoxLimit() const override;

    /// Copies the picture's top-left part into the image (converted to 8-bit RGBA first when it
    /// is not) and flushes; true.
    bool showImage(const image_t& image, bool sync);

    TessalyImage& image() { return *m_image; }

private:
    void flushLocked(bool sync);

    std::unique_ptr<TessalyImage> m_image;
};

/// The checkerboard, drawn through the test-pattern interface.
class TessalyCheckPatternInterface : public CheckPatternInterface {
public:
    /// `testPattern` is not owned.
    TessalyCheckPatternInterface(Device* device, TessalyTestPatternInterface* testPattern);
    ~TessalyCheckPatternInterface() override;

    void displayCheckPattern(int xSize, int ySize, int xShift, int yShift, bool sync, bool subliminal,
                             bool sine) override;
    /// Reaches only the test pattern's clearUserTestPattern, which does nothing.
    void clearCheckPattern(bool sync) override;

private:
    TessalyTestPatternInterface* m_testPattern;
};

/// An uploaded picture, shown as the user test pattern; one slot.
class TessalyUploadTestPatternInterface : public UploadTestPatternInterface {
public:
    /// `userTestPattern` is not owned; `dmxTag` is the output's address when the device is a
    /// media-server output (its media is removed with the slot), else empty.
    TessalyUploadTestPatternInterface(Device* device, TessalyUserTestPatternInterface* userTestPattern,
                                      std::optional<TessalyDmxTag> dmxTag);
    ~TessalyUploadTestPatternInterface() override;

    /// Throws DeviceException for a file name; 1 when the picture is shown, else 0.
    int uploadTestPattern(const image_t& image, const std::wstring& fileName, const std::wstring& name,
                          int slot) override;
    std::vector<TestPatternItem> getAvailableUploadSlots() override;
    /// For the first upload slot of a media-server output: removes the output's media.
    void removeUploadedTestPattern(int slot) override;
    /// Does nothing.
    virtual void reservedUploadOperation();

    std::wstring uploadedName() const;

private:
    TessalyUserTestPatternInterface* m_userTestPattern;
    std::optional<TessalyDmxTag> m_dmxTag;
    mutable std::mutex m_nameMutex;  // guards m_name
    std::wstring m_name;
};

}  // namespace Halvane
