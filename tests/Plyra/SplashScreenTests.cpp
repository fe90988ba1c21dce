/*
 * Checks where the launcher's splash screen is placed and how its labels are laid out. The placing
 * is tested as arithmetic on made-up screen rectangles, so it needs no real monitors. The layout
 * is tested on a shown widget built from a picture generated for the test, and a last run takes a
 * screenshot with the program's own picture. The picture size in kSplash ties them together.
 */
#include "SplashScreen.h"

#include "PlyraMain/shell/PlyraConstants.h"
#include "Screenshot.h"
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QSplashScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using PlyraLauncher::centredOn;
using PlyraLauncher::createSplashScreen;
using PlyraLauncher::screenUnderCursor;

namespace {

// The screens stand side by side: x runs to 1919 on the first, and 1920 is the first column of the
// second.
const QList<QRect> kTwoScreens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
const QRect kSplash(0, 0, 510, 300);

// A picture of the splash screen's size in a folder of its own.
class SplashPicture {
public:
    SplashPicture() {
        QImage picture(kSplash.size(), QImage::Format_RGB32);
        picture.fill(QColor(20, 40, 90));
        // The folder must exist before the picture can be written to it. The result is kept for
        // the test to assert, since a constructor cannot use ASSERT itself.
        m_saved = m_dir.isValid() && picture.save(path(), "PNG");
    }
    bool saved() const { return m_saved; }
    QString path() const { return m_dir.filePath(QStringLiteral("splash.png")); }

private:
    // Removes the picture with its folder when the object goes, so the object must outlive the use
    // of path().
    QTemporaryDir m_dir;
    bool m_saved = false;
};

}  // namespace

TEST(SplashScreen, ComesUpCentredOnTheScreenUnderTheCursor) {
    struct Case {
        const char* name;
        QList<QRect> screens;
        QPoint cursor;
        QRect screen;
        QPoint origin;
    };
    // The origin is the screen's corner plus half of the space left over: on the second screen
    // 1920 + (1280 - 510) / 2 = 2305 and (1024 - 300) / 2 = 362. The cursor at (300, 1500) is 421
    // rows below the first screen, but 1620 columns left of the second.
    const Case cases[] = {
        {"cursor on the first screen", kTwoScreens, {100, 100}, kTwoScreens[0], {705, 390}},
        {"cursor on the second screen", kTwoScreens, {2000, 900}, kTwoScreens[1], {2305, 362}},
        {"cursor on the border of the second", kTwoScreens, {1920, 0}, kTwoScreens[1], {2305, 362}},
        {"cursor right of every screen: the nearest", kTwoScreens, {5000, 10}, kTwoScreens[1], {2305, 362}},
        {"cursor below the first, beside none", kTwoScreens, {300, 1500}, kTwoScreens[0], {705, 390}},
        {"no screen", {}, {10, 10}, QRect(), QPoint()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect screen = screenUnderCursor(c.screens, c.cursor);
        EXPECT_EQ(screen, c.screen);
        // Without screens the rectangle is empty and there is nothing to centre on.
        if (!screen.isEmpty()) {
            EXPECT_EQ(centredOn(screen, kSplash), c.origin);
        }
    }
}

TEST(SplashScreen, ShowsThePictureWithTheWhiteLabelsAtItsBottomRight) {
    SplashPicture picture;
    ASSERT_TRUE(picture.saved());
    for (const QString& build : {QStringLiteral("Engineering Build 7"), QString()}) {
        SCOPED_TRACE(build.toStdString());
        std::unique_ptr<QSplashScreen> splash(createSplashScreen(picture.path(), build));
        ASSERT_NE(splash, nullptr);
        EXPECT_EQ(splash->pixmap().size(), kSplash.size());
        EXPECT_FALSE(splash->isVisible());
        auto* buildLabel = splash->findChild<QLabel*>(QStringLiteral("engineeringBuildLabel"));
        auto* patentLabel = splash->findChild<QLabel*>(QStringLiteral("patentLabel"));
        ASSERT_NE(buildLabel, nullptr);
        ASSERT_NE(patentLabel, nullptr);
        EXPECT_EQ(buildLabel->text(), build);
        EXPECT_EQ(patentLabel->text(), QString());
        EXPECT_FALSE(patentLabel->openExternalLinks());
        for (const QLabel* label : {buildLabel, patentLabel})
            EXPECT_EQ(label->styleSheet().toStdString(), "QLabel { color : white; }");

        splash->show();
        // The label positions below can be compared only after the layout has run on the shown
        // widget.
        ASSERT_TRUE(PlyraTest::waitForSettledLayout(splash.get(), "the splash screen"));
        EXPECT_EQ(splash->size(), kSplash.size());
        const QRect inside = splash->rect().marginsRemoved(splash->layout()->contentsMargins());
        // The patent line ends the picture at its bottom right; the build label sits above it,
        // right-aligned too, and shows nothing when the build has no label.
        EXPECT_EQ(patentLabel->geometry().right(), inside.right());
        EXPECT_EQ(patentLabel->geometry().bottom(), inside.bottom());
        EXPECT_EQ(buildLabel->geometry().right(), inside.right());
        EXPECT_LT(buildLabel->geometry().bottom(), patentLabel->geometry().top());
        EXPECT_GT(patentLabel->geometry().top(), kSplash.height() / 2);
    }
}

// The splash screen as the screen shows it, with the program's own picture.
TEST(Screenshot, Splash) {
    const QString folder = PlyraTest::screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "the screenshot entry sets the folder";
    std::unique_ptr<QSplashScreen> splash(
        createSplashScreen(PlyraConstants::splashScreenResourcePath(), QStringLiteral("Engineering Build")));
    // A picture that failed to load would leave a pixmap of 0 x 0 and end the test here.
    ASSERT_EQ(splash->pixmap().size(), kSplash.size());
    splash->show();
    ASSERT_TRUE(PlyraTest::waitForSettledLayout(splash.get(), "the splash screen"));
    const QImage shot =
        PlyraTest::takeScreenshot(splash.get(), folder, "Splash", {"engineeringBuildLabel", "patentLabel"});
    EXPECT_EQ(shot.size(), kSplash.size());
}
