/*
 * Checks that the launcher's embedded pictures have their expected sizes and that the about box
 * shows the licence file's text unchanged. Both tests register the resources first, as the ":/"
 * paths and the dialog's text depend on it.
 */
#include "LauncherResources.h"

#include "PlyraMain/dialogs/AboutDialog.h"
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPlainTextEdit>
#include <QSize>
#include <gtest/gtest.h>

#include <vector>

// The launcher's own resources: the pictures at their sizes and the licence the about box shows.

namespace {

// Gives an empty array when the file cannot be read, so the caller asserts that it is not empty
// before comparing.
QByteArray sourceLicence() {
    QFile file(QStringLiteral(PLYRA_LAUNCHER_EULA));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(LauncherResources, ThePicturesLoadAtTheirSizes) {
    PlyraLauncher::initLauncherResources();
    const QImage splash(QStringLiteral(":/Plyra/Resources/splashscreen.png"));
    EXPECT_EQ(splash.size(), QSize(510, 300));

    QImageReader icon(QStringLiteral(":/Plyra/Resources/plyra_project.ico"));
    ASSERT_TRUE(icon.canRead()) << icon.errorString().toStdString();
    std::vector<int> sizes;
    for (int i = 0; i < icon.imageCount(); ++i) {
        ASSERT_TRUE(icon.jumpToImage(i));
        const QImage image = icon.read();
        ASSERT_FALSE(image.isNull()) << i;
        EXPECT_EQ(image.width(), image.height()) << i;
        sizes.push_back(image.width());
    }
    // The order counts too: the icon's images are expected from smallest to largest.
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 256}));
}

TEST(LauncherResources, TheAboutBoxShowsTheLicenceText) {
    PlyraLauncher::initLauncherResources();
    const QByteArray licence = sourceLicence();
    ASSERT_FALSE(licence.isEmpty());
    // Registering a second time changes nothing.
    PlyraLauncher::initLauncherResources();

    AboutDialog about(QStringLiteral("Build 2.11.0.4 Oct 21 2024"), QStringLiteral("2006"), Qt::Dialog);
    auto* text = about.findChild<QPlainTextEdit*>(QStringLiteral("licenceText"));
    ASSERT_NE(text, nullptr);
    // The dialog is never shown, so isVisible() would be false; isVisibleTo tells whether the text
    // would appear once the dialog is.
    EXPECT_TRUE(text->isVisibleTo(&about));
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->toPlainText(), QString::fromUtf8(licence));
}

}  // namespace
