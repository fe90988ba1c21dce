/*
 * Turns the user test pattern and the test pattern into one canvas picture. connectImage points an
 * image's send and show functions at compose, so either event rebuilds the whole canvas from what
 * is shown at that moment. compose then blends both images, copies the single shown one, or hides
 * the canvas. A rebuilt canvas is sent first and shown after.
 */
#include "DeviceManager/Tessaly/patterns/TestPatternCompositor.h"

#include "DeviceManager/Tessaly/image/TessalyImage.h"
#include <algorithm>
#include <cstring>

namespace Halvane {

namespace {

// Copies the rows the two blocks share; images and canvas have the same size.
void copyRows(const ConnectedImage& from, ConnectedImage& to) {
    // The smaller height and stride bound the copy, so neither block is overrun. Stepping each
    // side by its own stride keeps rows aligned when the strides differ; target bytes beyond the
    // shared part keep their old content.
    const std::uint32_t rows = std::min(from.height, to.height);
    const std::uint32_t bytes = std::min(from.stride, to.stride);
    for (std::uint32_t row = 0; row < rows; ++row)
        std::memcpy(to.pixels + std::size_t(row) * to.stride, from.pixels + std::size_t(row) * from.stride, bytes);
}

}  // namespace

TestPatternCompositor::TestPatternCompositor(ConnectedImage* canvas, TessalyImage* userTestPattern,
                                             TessalyImage* testPattern)
    : m_canvas(canvas), m_userTestPattern(userTestPattern), m_testPattern(testPattern) {}

void TestPatternCompositor::connectImage(TessalyImage* image) {
    if (!image)
        return;
    // The functions capture this compositor by raw pointer, so disconnectImages has to run before
    // it is destroyed while the images can still be used.
    image->sendFunction = [this](ConnectedImage& sent, bool wait) {
        // A hidden image adds nothing to the canvas, so there is nothing to rebuild.
        if (!sent.isShown())
            return true;
        return compose(wait);
    };
    // The first argument can be ignored because compose asks both images whether they are shown;
    // showing and hiding therefore take the same path.
    image->showFunction = [this](bool, bool flag) { return compose(flag); };
}

void TestPatternCompositor::disconnectImages() {
    // Reaches just the two images held now. One that is to be replaced through a setter must be
    // disconnected first, or it keeps calling this compositor.
    for (TessalyImage* image : {m_userTestPattern, m_testPattern}) {
        if (!image)
            continue;
        image->sendFunction = nullptr;
        image->showFunction = nullptr;
    }
}

bool TestPatternCompositor::compose(bool sync) {
    if (!m_canvas)
        return false;
    // A null image counts as not shown, so the branches below may dereference a shown one freely.
    const bool userShown = m_userTestPattern && m_userTestPattern->isShown();
    const bool testShown = m_testPattern && m_testPattern->isShown();
    if (userShown && testShown) {
        // Only the canvas becomes dirty: an image marked again here would count as redrawn at
        // its next flush, which must warn when nothing was drawn.
        m_canvas->dirty = true;
        // Blending touches only the area common to all three: with widths 1920, 1920 and 1280,
        // 1280 columns, or 5120 bytes per row, are written.
        const std::uint32_t rows = std::min({m_canvas->height, m_userTestPattern->height, m_testPattern->height});
        const std::uint32_t columns = std::min({m_canvas->width, m_userTestPattern->width, m_testPattern->width});
        for (std::uint32_t row = 0; row < rows; ++row) {
            const std::uint8_t* source = m_userTestPattern->pixels + std::size_t(row) * m_userTestPattern->stride;
            const std::uint8_t* below = m_testPattern->pixels + std::size_t(row) * m_testPattern->stride;
            std::uint8_t* target = m_canvas->pixels + std::size_t(row) * m_canvas->stride;
            // The lower image is copied into the canvas before blending, so compositeOver changes
            // the canvas pixel and the test pattern itself stays intact.
            std::memcpy(target, below, std::size_t(columns) * 4);
            for (std::uint32_t column = 0; column < columns; ++column)
                compositeOver(source + column * 4, target + column * 4);
        }
    } else if (userShown) {
        copyRows(*m_userTestPattern, *m_canvas);
        m_canvas->dirty = true;
    } else if (testShown) {
        copyRows(*m_testPattern, *m_canvas);
        m_canvas->dirty = true;
    } else {
        m_canvas->hide(sync);
        return true;
    }
    // Sending precedes showing, so a canvas that was hidden does not appear with its previous
    // content. Without a send function the dirty flag stays set.
    if (m_canvas->dirty && m_canvas->sendFunction) {
        m_canvas->sendFunction(*m_canvas, sync);
        m_canvas->dirty = false;
    }
    if (!m_canvas->isShown())
        m_canvas->show(sync);
    // True means that a canvas was there; the results of sending and showing are not passed on.
    return true;
}

}  // namespace Halvane
