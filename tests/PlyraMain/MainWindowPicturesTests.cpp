/*
 * Reads the main window's pictures from the compiled-in resources and checks their sizes, pixels
 * and, for the icon, the bytes of the container. The list of pictures with their expected sizes is
 * the reference: one test loads each entry, another checks that the named constants appear in it.
 * The focus borders are tested twice, first as plain images and then as drawn by a style sheet on
 * a button painted off screen. The last test works from the source text instead, collecting the
 * picture paths written there and loading each one.
 */
#include "PlyraMain/shell/PlyraConstants.h"
#include "PlyraMain/shell/PlyraResourcePaths.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QMovie>
#include <QRegularExpression>
#include <QSet>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <QTransform>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

// The main window's pictures: each one loads from the library's resources at the size it is
// shown at, the icon holds its six sizes, the spinner turns, and every picture path the
// library's code and forms name is there.

namespace {

/// An application object for the pictures (made unless the run has one).
class MainWindowPictures : public testing::Test {
protected:
    // A program can hold one application object at a time, so one that already exists is used.
    // Otherwise this fixture makes its own, and since the test framework creates a new fixture for
    // each test, it is made and destroyed with each of them.
    MainWindowPictures() {
        if (!QCoreApplication::instance())
            m_application = std::make_unique<QApplication>(m_argc, m_argv);
    }

private:
    // QApplication keeps references to the argument count and list, so they are members declared
    // before it and outlive it. The name is a writable array because the list takes non-const
    // pointers, and the list ends in a null pointer.
    int m_argc = 1;
    char m_name[16] = "PlyraPictures";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_application;
};

/// A tool button painted by its style as if it had the keyboard focus (no window needs to be
/// active for it).
class FocusedButton : public QToolButton {
public:
    // Polishing first makes the style sheet take effect without the button being shown. The focus
    // flag is then set by hand in the style option, so the :focus rules match although the button
    // never has the focus. The image starts out transparent because a new QImage holds undefined
    // pixels.
    QImage paintFocused(QSize size) {
        resize(size);
        ensurePolished();
        QStyleOptionToolButton option;
        initStyleOption(&option);
        option.state |= QStyle::State_HasFocus;
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        style()->drawComplexControl(QStyle::CC_ToolButton, &option, &painter, this);
        return image;
    }
};

QString path(const PlyraResourcePaths::Picture& picture) {
    return QString::fromLatin1(picture.path);
}

// Gives the size of each picture in the file, in file order. The reader already stands on the
// first picture, so it jumps from the second on. If a jump fails the list ends early, which a
// comparison with the expected sizes then shows.
std::vector<QSize> iconSizes(const QString& file) {
    std::vector<QSize> sizes;
    QImageReader reader(file);
    for (int i = 0; i < reader.imageCount(); ++i) {
        if (i > 0 && !reader.jumpToNextImage())
            break;
        sizes.push_back(reader.read().size());
    }
    return sizes;
}

}  // namespace

TEST_F(MainWindowPictures, EveryPictureLoadsAtTheSizeItIsShownAt) {
    for (const PlyraResourcePaths::Picture& picture : PlyraResourcePaths::kMainWindowPictures) {
        SCOPED_TRACE(picture.path);
        QImageReader reader(path(picture));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        const QSize expected(picture.width, picture.height);
        // Reading an icon file gives its first picture, while the listed size belongs to the last
        // one in the file, so the whole list of sizes is read and its end compared.
        if (path(picture).endsWith(".ico"))
            EXPECT_EQ(iconSizes(path(picture)).back(), expected);
        else
            EXPECT_EQ(image.size(), expected);
    }
}

TEST_F(MainWindowPictures, TheConstantsNameListedPictures) {
    QSet<QString> listed;
    for (const PlyraResourcePaths::Picture& picture : PlyraResourcePaths::kMainWindowPictures)
        EXPECT_FALSE(listed.contains(path(picture))) << picture.path << " is listed twice";
    for (const PlyraResourcePaths::Picture& picture : PlyraResourcePaths::kMainWindowPictures)
        listed.insert(path(picture));
    // A constant missing from the list would escape the size check in the test above, so each of
    // these names has to be found there.
    const char* const named[] = {PlyraResourcePaths::kSpinner,
                                 PlyraResourcePaths::kFocusBorder,
                                 PlyraResourcePaths::kEyeShown,
                                 PlyraResourcePaths::kEyeHidden,
                                 PlyraResourcePaths::kSendOff,
                                 PlyraResourcePaths::kSendOn,
                                 PlyraResourcePaths::kSideFocusFlat,
                                 PlyraResourcePaths::kSideFocusOut,
                                 PlyraResourcePaths::kSideFocusIn,
                                 PlyraResourcePaths::kColourSquare,
                                 PlyraResourcePaths::kSelectedPointsColour,
                                 PlyraResourcePaths::kSelectedPointsMixed};
    for (const char* name : named)
        EXPECT_TRUE(listed.contains(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(listed.contains(PlyraConstants::iconResourcePath()));
    EXPECT_TRUE(listed.contains(PlyraConstants::splashScreenResourcePath()));
}

TEST_F(MainWindowPictures, TheApplicationIconHoldsSixSizesAsPngEntries) {
    const QString icon = PlyraConstants::iconResourcePath();
    const std::vector<QSize> expected = {{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {256, 256}};
    EXPECT_EQ(iconSizes(icon), expected);
    QList<QSize> available = QIcon(icon).availableSizes();
    // The icon's own list is sorted by width before comparing, so the check does not depend on the
    // order in which QIcon gives its sizes. The reader's list above is compared unsorted, because
    // there the file order counts.
    std::sort(available.begin(), available.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    EXPECT_EQ(available, QList<QSize>(expected.begin(), expected.end()));

    // The container as it stands: header, six directory entries (256 written as 0), each entry's
    // data a PNG picture lying where its entry says, one after the other.
    QFile file(icon);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The header and directory take 6 + 6 * 16 = 102 bytes. This has to hold before the lines
    // below index into them.
    ASSERT_GE(bytes.size(), 6 + 6 * 16);
    // The length is given because the text begins with a zero byte, where a plain string would
    // end. The three little-endian numbers are 0, then 1 for an icon, then 6 entries.
    EXPECT_EQ(bytes.left(6), QByteArray("\x00\x00\x01\x00\x06\x00", 6));
    // Puts the low byte first. The casts to an unsigned byte matter because plain char may be
    // signed, and a byte such as 0x89 would then come out negative. The bytes 00 01 give 256.
    auto u16 = [&](int at) { return quint8(bytes[at]) | quint8(bytes[at + 1]) << 8; };
    auto u32 = [&](int at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    const int widthBytes[] = {16, 24, 32, 48, 64, 0};
    // Where the next picture's data must begin: 102 for the first, and after that the end of the
    // one before. Together with the check after the loop, this leaves no room for gaps, overlaps
    // or bytes at the end.
    quint32 next = 6 + 6 * 16;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // Entries are 16 bytes each after the 6-byte header: the first starts at 6, the second at
        // 22 and the sixth at 86, ending at 102.
        const int entry = 6 + 16 * i;
        EXPECT_EQ(quint8(bytes[entry]), widthBytes[i]);
        EXPECT_EQ(quint8(bytes[entry + 1]), widthBytes[i]);
        EXPECT_EQ(quint8(bytes[entry + 2]), 0);  // no palette
        EXPECT_EQ(quint8(bytes[entry + 3]), 0);
        EXPECT_EQ(u16(entry + 4), 1);   // planes
        EXPECT_EQ(u16(entry + 6), 32);  // bits per pixel
        const quint32 length = u32(entry + 8);
        const quint32 offset = u32(entry + 12);
        EXPECT_EQ(offset, next);
        // Checked before the data is cut out, so that a wrong length or offset stops the test here
        // rather than giving a shortened picture.
        ASSERT_LE(offset + length, quint32(bytes.size()));
        EXPECT_EQ(bytes.mid(int(offset), 8), QByteArray("\x89PNG\r\n\x1a\n", 8));
        const QImage image = QImage::fromData(bytes.mid(int(offset), int(length)), "PNG");
        EXPECT_EQ(image.size(), expected[size_t(i)]);
        EXPECT_TRUE(image.hasAlphaChannel());
        next = offset + length;
    }
    EXPECT_EQ(next, quint32(bytes.size()));
}

TEST_F(MainWindowPictures, TheSpinnerTurnsAndTheSplashPictureIsOpaque) {
    QMovie spinner(QString::fromLatin1(PlyraResourcePaths::kSpinner));
    ASSERT_TRUE(spinner.isValid());
    EXPECT_EQ(spinner.frameCount(), 12);
    EXPECT_EQ(spinner.loopCount(), -1);  // for ever
    // The movie gives the frame and loop counts, and a separate reader gives the pixels. Each read
    // moves on one frame, and a null image marks the end.
    QImageReader frames(QString::fromLatin1(PlyraResourcePaths::kSpinner));
    std::vector<QImage> read;
    for (QImage frame = frames.read(); !frame.isNull(); frame = frames.read())
        read.push_back(frame.convertToFormat(QImage::Format_ARGB32));
    // Must hold before frame 3 is used. Twelve frames make a full turn in steps of 30 degrees, so
    // three frames make the 90 degrees compared below.
    ASSERT_EQ(read.size(), 12u);
    EXPECT_EQ(read[3].size(), QSize(16, 16));
    // Three frames on, the first picture has turned a quarter clockwise.
    const QImage turned = read[0].transformed(QTransform().rotate(90));
    ASSERT_EQ(turned.size(), QSize(16, 16));
    int differing = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Clear pixels count as equal whatever colour they carry.
            const QRgb a = read[3].pixel(x, y), b = turned.pixel(x, y);
            differing += a != b && (qAlpha(a) != 0 || qAlpha(b) != 0);
        }
    // Up to 8 of the 256 pixels may differ. The check after it rules out a spinner that stands
    // still, which could pass this one if its picture looked the same after a quarter turn.
    EXPECT_LE(differing, 8);
    EXPECT_NE(read[3], read[0]);

    const QImage splash(PlyraConstants::splashScreenResourcePath());
    EXPECT_EQ(splash.size(), QSize(510, 300));
    EXPECT_FALSE(splash.hasAlphaChannel());
}

TEST_F(MainWindowPictures, FocusBordersFrameAClearMiddle) {
    // All four pictures are 9 by 9 pixels. The middle at (4, 4) must be clear so the button's face
    // shows through, while the middle of the left side (1, 4) and of the bottom side (4, 7) must
    // be fully opaque.
    const char* const borders[] = {PlyraResourcePaths::kFocusBorder, PlyraResourcePaths::kSideFocusFlat,
                                   PlyraResourcePaths::kSideFocusOut, PlyraResourcePaths::kSideFocusIn};
    for (const char* border : borders) {
        SCOPED_TRACE(border);
        const QImage image = QImage(QString::fromLatin1(border)).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(9, 9));
        EXPECT_EQ(qAlpha(image.pixel(4, 4)), 0);
        EXPECT_EQ(qAlpha(image.pixel(1, 4)), 255);
        EXPECT_EQ(qAlpha(image.pixel(4, 7)), 255);
    }
    // Hovered the border stands out, pressed it sinks in: their light and dark sides swap.
    const QImage out = QImage(QString::fromLatin1(PlyraResourcePaths::kSideFocusOut));
    const QImage in = QImage(QString::fromLatin1(PlyraResourcePaths::kSideFocusIn));
    // Compares the middle of the top side with the middle of the bottom side: lighter above looks
    // raised, darker above looks sunken.
    EXPECT_GT(qGray(out.pixel(4, 1)), qGray(out.pixel(4, 7)));
    EXPECT_LT(qGray(in.pixel(4, 1)), qGray(in.pixel(4, 7)));
}

// On a focused button the border picture draws a frame as wide as the button's border and
// leaves the button's face as its style paints it.
TEST_F(MainWindowPictures, AFocusBorderFramesAFocusedButton) {
    const QString activeLayerStyle = QStringLiteral(
        "QToolButton { background-color: rgb(146, 146, 146 ); border:none; border-width:3; }:hover{ "
        "background-color: rgb(146, 146, 146 )}:focus{ border-image: url(:/Plyra/Resources/focus_border.png) repeat; "
        "}");
    // The placeholder takes the path of each side border in turn. The border is 1 pixel wide
    // without the focus and 3 with it, so the checks below also need the :focus rule to have been
    // applied.
    const QString sideStyle = QStringLiteral(
        "QToolButton { background-color: rgb(146, 146, 146); border: 1px solid #9E9E9E; } QToolButton:focus { "
        "border-width: 3px; border-image: url(%1) repeat; }");
    const QString styles[] = {activeLayerStyle, sideStyle.arg(QString::fromLatin1(PlyraResourcePaths::kSideFocusFlat)),
                              sideStyle.arg(QString::fromLatin1(PlyraResourcePaths::kSideFocusOut)),
                              sideStyle.arg(QString::fromLatin1(PlyraResourcePaths::kSideFocusIn))};
    // In the same order as the styles above, since one index picks both the style and the picture
    // expected from it.
    const char* const borders[] = {PlyraResourcePaths::kFocusBorder, PlyraResourcePaths::kSideFocusFlat,
                                   PlyraResourcePaths::kSideFocusOut, PlyraResourcePaths::kSideFocusIn};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(borders[i]);
        const QImage border = QImage(QString::fromLatin1(borders[i])).convertToFormat(QImage::Format_ARGB32);
        FocusedButton button;
        button.setStyleSheet(styles[i]);
        const QImage shown = button.paintFocused(QSize(60, 40));
        ASSERT_EQ(shown.size(), QSize(60, 40));
        // With a border 3 pixels wide, the 9 by 9 picture is cut into strips of 3 that are laid
        // along the edges unscaled. Column 1 of the button thus shows column 1 of the picture. The
        // bottom strip covers rows 37 to 39 of the button and 6 to 8 of the picture, so row 38
        // shows row 7.
        EXPECT_EQ(shown.pixel(1, 20), border.pixel(1, 4));   // left side
        EXPECT_EQ(shown.pixel(30, 38), border.pixel(4, 7));  // bottom side
        EXPECT_EQ(shown.pixel(30, 20), qRgb(146, 146, 146));
        // The first pixel inside the frame, diagonally from the corner. It must already have the
        // face colour, so the frame is not wider than 3 pixels.
        EXPECT_EQ(shown.pixel(3, 3), qRgb(146, 146, 146));
    }
}

// Every ":/Plyra/Resources/" picture the library's sources and forms name loads: a path
// without a picture behind it fails here, not as an empty button.
TEST_F(MainWindowPictures, EveryPicturePathOfTheLibrarysCodeLoads) {
    // Matches paths written out in full. A path put together at run time from a placeholder does
    // not match, because the percent sign is not among the allowed characters.
    const QRegularExpression named(QStringLiteral(":/Plyra/Resources/[A-Za-z0-9_./-]+\\.(png|gif|ico)"));
    QSet<QString> paths;
    // The source folder comes from the build as a string literal. Files are searched as plain
    // text, so a path in a comment counts as well, and the set keeps a path named in several
    // places once.
    QDirIterator files(QStringLiteral(PLYRA_MAIN_SOURCE_DIR), {"*.cpp", "*.h", "*.ui"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = named.globalMatch(text); match.hasNext();)
            paths.insert(match.next().captured(0));
    }
    // Without this, a wrong folder would give an empty set and the loop below would pass having
    // loaded nothing.
    EXPECT_GE(paths.size(), 40);  // the walk found the sources
    for (const QString& picture : paths) {
        SCOPED_TRACE(picture.toStdString());
        QImageReader reader(picture);
        EXPECT_FALSE(reader.read().isNull()) << reader.errorString().toStdString();
    }
}
