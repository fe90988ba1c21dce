/*
 * Checks that a window's texts fit their widgets and takes pictures of it once its layout has come
 * to rest. Taking a picture waits for exposure, then polls through waitUntil until StillRounds
 * reports two quiet rounds and the grab shows more than one colour; the file is saved, the named
 * widgets are looked up in the picture, and the text checks run last on the same layout. Each
 * check appends a line to a shared list of misfits, which only the screenshot path turns into test
 * failures.
 */
#include "Screenshot.h"

#include "WaitUntil.h"
#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QTest>
#include <QToolButton>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace PlyraTest {

namespace {

// The space the common style leaves between a button's icon and its text.
constexpr int kIconSpacing = 4;

QString sizeText(const QSize& size) {
    return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
}

QString describe(const QWidget* widget, const QString& text) {
    QString name = widget->objectName();
    if (name.isEmpty())
        name = QStringLiteral("(unnamed)");
    // Line breaks are written as a visible backslash and n, so that each misfit stays a single
    // line in the test's output.
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return QStringLiteral("%1 %2 \"%3\"").arg(QString::fromLatin1(widget->metaObject()->className()), name, shown);
}

// Both dimensions have to fit; an exact match counts as fitting.
bool fitsIn(const QSize& needed, const QSize& room) {
    return needed.width() <= room.width() && needed.height() <= room.height();
}

void checkLabel(const QLabel* label, QStringList& misfits) {
    if (label->text().isEmpty())
        return;
    // A wrapped label can trade width for height, so its plain size hint says little. It is asked
    // for the height at its present width instead: a label 100 wide and 20 high whose text wraps
    // to 32 high is a misfit. The minimum width is compared as well, because a single long word
    // cannot be wrapped and would be cut off even when the height is enough.
    if (label->wordWrap()) {
        const int height = label->heightForWidth(label->width());
        const int word = label->minimumSizeHint().width();
        if (height > label->height() || word > label->width())
            misfits << QStringLiteral("%1 needs %2 high for its %3 wide (its longest word %4 wide) but is %5")
                           .arg(describe(label, label->text()))
                           .arg(height)
                           .arg(label->width())
                           .arg(word)
                           .arg(sizeText(label->size()));
        return;
    }
    if (!fitsIn(label->sizeHint(), label->size()))
        misfits << QStringLiteral("%1 needs %2 but is %3")
                       .arg(describe(label, label->text()), sizeText(label->sizeHint()), sizeText(label->size()));
}

QSize iconSizeOf(const QAbstractButton* button) {
    if (button->icon().isNull())
        return QSize(0, 0);
    // An icon may only have a smaller picture than the size asked for, so the size it would really
    // be drawn at is measured.
    return button->icon().actualSize(button->iconSize());
}

// Text and icon side by side, as push buttons, check boxes and radio buttons draw them.
QSize besideIcon(const QSize& text, const QSize& icon) {
    // Without an icon no spacing is added either. With one, a 16 x 16 icon and a 40 x 13 text need
    // 60 x 16: the widths add up with the spacing of 4, and the taller of the two sets the height.
    if (icon.isEmpty())
        return text;
    return QSize(icon.width() + kIconSpacing + text.width(), std::max(icon.height(), text.height()));
}

// What the button shows of its text and icon, and the room inside its frame; an empty size
// when it shows no text.
std::pair<QSize, QRect> buttonContents(const QAbstractButton* button) {
    // With this flag the ampersand that marks a shortcut is not measured: "&Save" takes the width
    // of "Save".
    const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    const QSize icon = iconSizeOf(button);
    QStyle* style = button->style();
    if (const auto* tool = qobject_cast<const QToolButton*>(button)) {
        QStyleOptionToolButton option;
        option.initFrom(tool);
        option.subControls = QStyle::SC_ToolButton;
        // The popup mode goes into the sub-controls and the features, so that the style can keep
        // the part with the menu arrow out of the room it reports for the button itself.
        if (tool->popupMode() == QToolButton::MenuButtonPopup)
            option.subControls |= QStyle::SC_ToolButtonMenu;
        option.features = tool->menu() ? QStyleOptionToolButton::HasMenu : QStyleOptionToolButton::None;
        if (tool->popupMode() == QToolButton::MenuButtonPopup)
            option.features |= QStyleOptionToolButton::MenuButtonPopup;
        option.arrowType = tool->arrowType();
        if (option.arrowType != Qt::NoArrow)
            option.features |= QStyleOptionToolButton::Arrow;
        option.text = tool->text();
        option.icon = tool->icon();
        option.iconSize = tool->iconSize();
        option.font = tool->font();
        option.toolButtonStyle = tool->toolButtonStyle();
        // The style hint has to be resolved before the switch below, which handles only concrete
        // arrangements and would take an unresolved one for an icon alone.
        if (option.toolButtonStyle == Qt::ToolButtonFollowStyle)
            option.toolButtonStyle =
                static_cast<Qt::ToolButtonStyle>(style->styleHint(QStyle::SH_ToolButtonStyle, &option, tool));
        const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, tool);
        // The rectangle includes the frame, so the frame width is taken off on each side: 100 x 30
        // with a frame of 2 leaves 96 x 26.
        const QRect room = style->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButton, tool)
                               .adjusted(frame, frame, -frame, -frame);
        const bool hasArrow = option.arrowType != Qt::NoArrow;
        // A tool button draws its icon no larger than the room it has.
        const QSize picture = hasArrow ? tool->iconSize().boundedTo(room.size())
                                       : tool->icon().actualSize(tool->iconSize().boundedTo(room.size()));
        // With neither arrow nor icon a tool button draws its text even in an icon-only style, so
        // this test comes before the switch.
        if (option.toolButtonStyle == Qt::ToolButtonTextOnly || (!hasArrow && icon.isEmpty()))
            return {text, room};
        switch (option.toolButtonStyle) {
        case Qt::ToolButtonTextUnderIcon:
            // Stacked, the heights add up instead: a 16 x 16 icon above a 40 x 13 text needs 40 x
            // 33.
            return {QSize(std::max(picture.width(), text.width()), picture.height() + kIconSpacing + text.height()),
                    room};
        case Qt::ToolButtonTextBesideIcon: return {besideIcon(text, picture), room};
        default: return {QSize(), room};  // the icon alone
        }
    }
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    if (qobject_cast<const QCheckBox*>(button))
        return {besideIcon(text, icon), style->subElementRect(QStyle::SE_CheckBoxContents, &option, button)};
    if (qobject_cast<const QRadioButton*>(button))
        return {besideIcon(text, icon), style->subElementRect(QStyle::SE_RadioButtonContents, &option, button)};
    if (const auto* push = qobject_cast<const QPushButton*>(button)) {
        // The default and flat flags can change how much frame the style draws, and with it the
        // contents rectangle asked for below.
        if (push->autoDefault() || push->isDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        if (push->menu())
            option.features |= QStyleOptionButton::HasMenu;
        QRect room = style->subElementRect(QStyle::SE_PushButtonContents, &option, push);
        // The menu indicator shares the contents rectangle, so its width is not available to the
        // text: 80 with an indicator of 12 leaves 68.
        if (push->menu())
            room.setWidth(room.width() - style->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, push));
        return {besideIcon(text, icon), room};
    }
    // For other button classes no style rectangle is asked for, and the whole widget counts as
    // room.
    return {besideIcon(text, icon), button->rect()};
}

void checkButton(const QAbstractButton* button, QStringList& misfits) {
    if (button->text().isEmpty())
        return;
    const auto [needed, room] = buttonContents(button);
    // An empty size means that the button shows no text, such as a tool button with its icon
    // alone, so there is nothing to fit.
    if (needed.isEmpty())
        return;
    if (!fitsIn(needed, room.size()))
        misfits << QStringLiteral("%1 needs %2 with its icon but has %3 inside its frame (the button is %4)")
                       .arg(describe(button, button->text()), sizeText(needed), sizeText(room.size()),
                            sizeText(button->size()));
}

void checkHeader(const QHeaderView* header, QStringList& misfits) {
    // The report below takes the section's text from the model, so a header without one is left
    // out.
    if (!header->model())
        return;
    for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section))
            continue;
        const int hint = header->sectionSizeHint(section);
        if (header->sectionSize(section) < hint)
            misfits << QStringLiteral("%1 section %2 is %3 but needs %4")
                           .arg(
                               describe(header, header->model()->headerData(section, header->orientation()).toString()))
                           .arg(section)
                           .arg(header->sectionSize(section))
                           .arg(hint);
    }
}

// Where each shown widget of the window lies.
std::vector<std::pair<const QWidget*, QRect>> placesOf(const QWidget* window) {
    // The window's own geometry comes first, so moving or resizing the window counts as a change
    // too. Child places are relative to their parents.
    std::vector<std::pair<const QWidget*, QRect>> places{{window, window->geometry()}};
    for (const QWidget* child : window->findChildren<QWidget*>())
        if (child->isVisible())
            places.emplace_back(child, child->geometry());
    return places;
}

// Counts the rounds of events after which the widgets of a window kept their places.
class StillRounds {
public:
    explicit StillRounds(const QWidget* window) : m_window(window), m_last(placesOf(window)) {}
    /// Called once per round: how many rounds in a row nothing moved.
    int count() {
        const std::vector<std::pair<const QWidget*, QRect>> now = placesOf(m_window);
        // A widget that appears, hides or moves changes the list and starts the count again. If
        // the places go from A to B and then stay, the calls answer 0, 1, 2. The old list's
        // pointers are only compared, never followed, so a widget destroyed between rounds does no
        // harm here.
        m_rounds = now == m_last ? m_rounds + 1 : 0;
        m_last = now;
        return m_rounds;
    }
    /// Nothing moved since the last count.
    bool unmoved() const { return placesOf(m_window) == m_last; }

private:
    const QWidget* m_window;
    std::vector<std::pair<const QWidget*, QRect>> m_last;
    int m_rounds = 0;
};

}  // namespace

bool waitForSettledLayout(QWidget* window, const std::string& what) {
    // The starting places are taken before any events run, so a layout change still pending shows
    // up as movement in the first round.
    StillRounds still(window);
    return waitUntil([&] { return still.count() >= 2; }, what + " with its layout settled");
}

QStringList textMisfits(QWidget* window) {
    QStringList misfits;
    // Widgets on a hidden page are skipped, since they may not have been laid out yet and their
    // sizes would say nothing.
    const auto visible = [window](const QWidget* widget) { return widget->isVisible() && widget->isVisibleTo(window); };
    for (const QLabel* label : window->findChildren<QLabel*>())
        if (visible(label))
            checkLabel(label, misfits);
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (visible(button))
            checkButton(button, misfits);
    for (const QHeaderView* header : window->findChildren<QHeaderView*>())
        if (visible(header))
            checkHeader(header, misfits);
    return misfits;
}

QString screenshotFolder() {
    return qEnvironmentVariable("PLYRA_SCREENSHOT_DIR");
}

bool isOneColour(const QImage& image) {
    if (image.isNull())
        return true;
    // The null check above makes this first pixel valid to read; the scan stops at the first pixel
    // that differs.
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return false;
    return true;
}

QImage takeScreenshot(QWidget* window, const QString& folder, const QString& name, const QStringList& widgetNames) {
    if (!QTest::qWaitForWindowExposed(window)) {
        ADD_FAILURE() << name.toStdString() << " was never exposed";
        return QImage();
    }
    // The picture is taken once the layout has stood still for two rounds of events, so that
    // what it shows is what the checks below measure (a layout that settles late would show
    // one state and be measured in another).
    QImage picture;
    StillRounds still(window);
    const bool painted = waitUntil(
        [&] {
            // A widget has no window handle until its native window exists. Until then the
            // condition just answers false and is tried again.
            QScreen* screen = window->windowHandle() ? window->windowHandle()->screen() : nullptr;
            if (still.count() < 2 || !screen)
                return false;
            picture = screen->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_ARGB32);
            // The places are compared again after the grab, so a picture is not accepted if
            // widgets moved while it was taken. A single colour is taken as not painted yet.
            return !isOneColour(picture) && still.unmoved();
        },
        name.toStdString() + " painted on the screen with its layout settled");
    // waitUntil has already failed the test. The last grab is returned unsaved, or a null image if
    // none was taken.
    if (!painted)
        return picture;
    // A folder or file that cannot be written fails the test but does not stop it: the checks
    // below use the picture in memory.
    EXPECT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/") + name + QStringLiteral(".png");
    EXPECT_TRUE(picture.save(path, "PNG")) << path.toStdString();

    const QRect frame = picture.rect();
    const qreal ratio = window->devicePixelRatioF();
    for (const QString& widgetName : widgetNames) {
        SCOPED_TRACE(widgetName.toStdString());
        auto* widget = window->findChild<QWidget*>(widgetName);
        if (!widget) {
            ADD_FAILURE() << "no widget " << widgetName.toStdString();
            continue;
        }
        EXPECT_TRUE(widget->isVisible());
        const QRect logical(widget->mapTo(window, QPoint(0, 0)), widget->size());
        // Widget positions are in logical pixels and the picture is in device pixels. At a ratio
        // of 1.5 a widget at (11, 20) of 101 x 31 is looked for at (17, 30) with 152 x 47.
        const QRect place(QPoint(qRound(logical.x() * ratio), qRound(logical.y() * ratio)),
                          QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)));
        EXPECT_FALSE(place.isEmpty());
        EXPECT_TRUE(frame.contains(place)) << "the widget lies outside the picture";
        EXPECT_FALSE(isOneColour(picture.copy(place & frame))) << "nothing of the widget shows";
    }
    for (const QString& misfit : textMisfits(window))
        ADD_FAILURE() << name.toStdString() << ": " << misfit.toStdString();
    return picture;
}

}  // namespace PlyraTest
