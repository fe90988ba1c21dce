#pragma once

#include "PlyraMain/Export.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class Blend;
class BlendStateManager;
class QThread;

/// Turns a projector's blend into the tinted picture its blend layer shows: each time the blend
/// state manager announces finished blends, the blend is read at a tenth of its resolution and
/// written as 32-bit pixels (blue, green, red, alpha; not premultiplied) of the colour
/// (111, 154, 211), transparent where the projector keeps its full brightness and opaque where
/// the blend takes it all. The layer's render buffer receives the finished picture only.
///
/// Thread rule: the renderer lives on its render thread, where `render` runs (queued from the
/// manager's thread); it reads the blend there under the configuration's blend lock and then
/// the set's lock, and leaves both once it holds an image that keeps copies of all it reads.
/// `isBusy`, `abortAndWait`, `clearAbort` and the copies of the picture are called from the
/// owning layer's thread (the UI thread); `abortAndWait` must not be called while that
/// thread holds the blend lock. Construction and destruction on the owner's thread, the latter
/// once the render thread has finished.
class PLYRAMAIN_EXPORT BlendRenderer : public QObject {
    Q_OBJECT
public:
    /// The tint, sRGB-encoded.
    static constexpr std::uint8_t kTintRed = 111, kTintGreen = 154, kTintBlue = 211;

    /// `blend` and `buffer` (width x height x 4 bytes) are borrowed and outlive the renderer.
    /// Moves itself to `thread`; with a manager its announcements start renders.
    BlendRenderer(Blend* blend, QThread* thread, std::shared_ptr<BlendStateManager> manager, std::uint8_t* buffer,
                  int width, int height);
    ~BlendRenderer() override;

    /// Makes a render in progress stop early (its remaining pixels stay transparent) and returns
    /// once no render reads the blend any more (renderEnded may still be on its way); renders
    /// while the flag is set give transparent pictures.
    void abortAndWait();
    void clearAbort();
    /// A render runs.
    bool isBusy() const { return m_busy.load(); }
    /// Renders are to stop early (between abortAndWait and clearAbort).
    bool isAborting() const { return m_abort.load(); }
    /// No render starts from the manager's announcements any more.
    void disconnectFromManager();
    /// Copies the last finished picture from the render buffer into `target` (the same size).
    void copyRenderedImage(std::uint8_t* target) const;
    /// Copies the last finished picture as copyRenderedImage does when no abort cut it short,
    /// and returns true; otherwise leaves `target` as it was and returns false.
    bool copyWholeRenderedImage(std::uint8_t* target) const;
    /// As copyWholeRenderedImage; `changed` tells whether `target` held other bytes before
    /// (false when nothing was copied).
    bool copyWholeRenderedImage(std::uint8_t* target, bool& changed) const;

    /// The four bytes (blue, green, red, alpha) of a pixel of blend weight `weight`.
    static void tintPixel(float weight, std::uint8_t* pixel);
    /// Every one of the `count` pixels (4 bytes each, alpha last) has alpha 0: drawn over a
    /// picture, they would leave it as it was.
    static bool isTransparent(const std::uint8_t* pixels, std::size_t count);

Q_SIGNALS:
    /// A new picture is in the render buffer.
    void imageDataReady();
    /// The render that announced its picture has ended: the renderer is no longer busy.
    void renderEnded();

public Q_SLOTS:
    void render();

private:
    /// Fills `pixels` from the blend; false when the blend gave no picture.
    void renderInto(std::vector<std::uint8_t>& pixels);
    void setBusy(bool busy);

    Blend* m_blend;  // borrowed
    std::shared_ptr<BlendStateManager> m_manager;
    QMetaObject::Connection m_managerConnection;
    std::uint8_t* m_buffer;  // borrowed; written under m_bufferMutex
    const int m_width;
    const int m_height;
    mutable std::mutex m_bufferMutex;
    bool m_pictureWhole = false;  // the buffer's picture ran to its end; under m_bufferMutex
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_abort{false};
    std::mutex m_idleMutex;  // with m_idle, for abortAndWait
    std::condition_variable m_idle;
};
