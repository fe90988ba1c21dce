/*
 * Loads a fixed list of embedded pictures by resource path and checks that each one decodes, has
 * an alpha channel and holds more than one colour. The first round relies on the registration made
 * at load; initHVLQtGuiResources() then runs, so the second round checks that registering again
 * leaves the same paths readable.
 */
#include "Qt/HVLQtGui/Resources.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include <set>

namespace {

// Whether the picture has more than one colour, so it shows a drawing and not a flat area.
bool showsADrawing(const QImage& image) {
    std::set<QRgb> colours;
    // With one 32-bit format the values compare directly, and alpha is part of them: the same red
    // at two opacities counts as two colours. A null image has no pixels, so the answer is false.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            colours.insert(argb.pixel(x, y));
        }
    }
    return colours.size() > 1;
}

}  // namespace

TEST(Resources, TheToolkitsPicturesAreRegisteredWhenTheLibraryLoadsAndAgainOnRequest) {
    const char* const paths[] = {":/HVLQtGui/ArrowDown.png",
                                 ":/HVLQtGui/ArrowUP.png",
                                 ":/HVLQtGui/client_network.png",
                                 ":/HVLQtGui/sign_warning_lrg.png",
                                 ":/TreeIcons/PoweredUnknown.png",
                                 ":/TreeIcons/PoweredOn.png",
                                 ":/TreeIcons/PoweredOff.png",
                                 ":/Keyboard/Backspace_Dark_ForNumKey.png",
                                 ":/Keyboard/Backspace_White_ForAlphaKey.png",
                                 ":/Keyboard/Backspace_Dark_ForAlphaKey.png",
                                 ":/Keyboard/Shift_Dark-Grey.png",
                                 ":/Keyboard/Backspace_White_ForNumKey.png",
                                 ":/Keyboard/Shift_White.png"};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "at load" : "after a second registration");
        for (const char* path : paths) {
            SCOPED_TRACE(path);
            const QImage image(QString::fromLatin1(path));
            // Ends the whole test at the first picture that does not load, since the checks below
            // mean nothing on a null image.
            ASSERT_FALSE(image.isNull());
            EXPECT_TRUE(image.hasAlphaChannel());
            EXPECT_TRUE(showsADrawing(image));
        }
        initHVLQtGuiResources();
    }
    // The header style of the collapsible panels is left to the application.
    EXPECT_FALSE(QFile::exists(":/qss/CollapsiblePanel.qss"));
}
