#include "PlyraMain/shell/PlyraResourcePaths.h"
#include "PlyraMain/shell/ShowSelectedPointsModel.h"
#include "ProjectorWidgetTestSupport.h"

#include <QIcon>
#include <QImage>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

// The selected-points colour list of the ribbon: its rows with and without the mixed row, the
// current row the selected projector widgets give, and a chosen row applied to all of them.

namespace {

using ProjectorWidgetTesting::ProjectorWidgetWorld;

class SelectedPointsColours : public ProjectorWidgetWorld {
protected:
    /// `count` widgets in cells 0 ... count - 1, every one with the default colour.
    std::set<ProjectorWidget*> addWidgets(int count) {
        std::set<ProjectorWidget*> added;
        for (int i = 0; i < count; ++i) {
            const std::wstring n = std::to_wstring(i + 1);
            added.insert(addWidget(L"uid-" + n, L"P" + n, 1920, 1080, i));
        }
        return added;
    }
    int colourRequests(int colour) const {
        return int(
            std::count(canvas.calls.begin(), canvas.calls.end(), "setTestPatternColor " + std::to_string(colour)));
    }
    QString text(int row, int role = Qt::DisplayRole) const { return model.data(model.index(row), role).toString(); }
    QImage icon(int row, int role, QSize size) const {
        return model.data(model.index(row), role)
            .value<QIcon>()
            .pixmap(size)
            .toImage()
            .convertToFormat(QImage::Format_ARGB32);
    }

    ShowSelectedPointsModel model;
};

bool holdsColour(const QImage& image, QRgb colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour)
                return true;
    return false;
}

}  // namespace

TEST_F(SelectedPointsColours, TheTablesRowsAndIdentifiers) {
    struct Case {
        int row;
        int identifier;
    };
    const Case cases[] = {{-2, -1}, {-1, -1}, {0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, -1}, {8, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(selectedPointsColourAt(c.row), c.identifier);
    }
    // The mixed entry is the one whose identifier is -1; identifiers outside the table have no row.
    const Case back[] = {{7, -1}, {0, 1}, {2, 3}, {5, 6}, {6, 7}, {-1, 0}, {-1, 8}, {-1, -2}};
    for (const Case& c : back) {
        SCOPED_TRACE(c.identifier);
        EXPECT_EQ(selectedPointsColourIndex(c.identifier), c.row);
    }
    // The names the model and the projector menu show; a widget takes the first seven.
    EXPECT_EQ(selectedPointsColourCount(), 7);
    const char* const names[] = {
        "Blue", "Green", "Cyan", "Red", "Magenta", "Yellow", "White", "Mixed (multiple projectors selected)", ""};
    for (int row = 0; row < 9; ++row)
        EXPECT_EQ(selectedPointsColourName(row).toStdString(), names[row]) << row;
    EXPECT_TRUE(selectedPointsColourName(-1).isEmpty());
}

TEST_F(SelectedPointsColours, IconsByRoleRowAndMixedState) {
    auto image = [](const QIcon& icon, QSize size) {
        return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    EXPECT_TRUE(selectedPointsColourIcon(Qt::DecorationRole, 8, false).isNull());
    EXPECT_TRUE(selectedPointsColourIcon(Qt::DecorationRole, -1, true).isNull());
    // The points picture in the entry's colour, the key green gone.
    const QImage red = image(selectedPointsColourIcon(Qt::DecorationRole, 3, false), QSize(16, 16));
    EXPECT_EQ(red.size(), QSize(16, 16));
    EXPECT_TRUE(holdsColour(red, qRgb(255, 0, 0)));
    EXPECT_FALSE(holdsColour(red, qRgb(0, 255, 0)));
    const QImage cyan = image(selectedPointsColourIcon(Qt::ToolTipRole, 2, true), QSize(16, 16));
    EXPECT_TRUE(holdsColour(cyan, qRgb(0, 255, 255)));
    // The user role: the square of the colour.
    const QImage square = image(selectedPointsColourIcon(Qt::UserRole, 4, false), QSize(16, 16));
    EXPECT_EQ(square.size(), QSize(16, 16));
    EXPECT_EQ(square.pixel(8, 8), qRgb(255, 0, 255));
    // The mixed row: the mixed-points picture while mixed, for every role; black points otherwise.
    const QImage mixedPicture =
        QImage(QString::fromLatin1(PlyraResourcePaths::kSelectedPointsMixed)).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(mixedPicture.isNull());
    EXPECT_EQ(image(selectedPointsColourIcon(Qt::DecorationRole, 7, true), QSize(32, 32)), mixedPicture);
    EXPECT_EQ(image(selectedPointsColourIcon(Qt::UserRole, 7, true), QSize(32, 32)), mixedPicture);
    const QImage black = image(selectedPointsColourIcon(Qt::DecorationRole, 7, false), QSize(16, 16));
    EXPECT_NE(black, mixedPicture);
    EXPECT_TRUE(holdsColour(black, qRgb(0, 0, 0)));
}

TEST_F(SelectedPointsColours, NoWidgetSelectedShowsSevenRowsAndNoCurrentRow) {
    auto check = [&] {
        EXPECT_EQ(model.rowCount(), 7);
        EXPECT_EQ(model.currentIndex(), -1);
        EXPECT_EQ(model.defaultIndex(), 5);
        EXPECT_FALSE(model.isMixed());
    };
    check();
    model.setSelectedWidgets({});
    check();
    const char* names[] = {"Blue", "Green", "Cyan", "Red", "Magenta", "Yellow", "White"};
    for (int row = 0; row < 7; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(text(row), names[row]);
        EXPECT_EQ(text(row, Qt::EditRole), names[row]);
    }
    // The hidden mixed row has no index, and so no text.
    EXPECT_FALSE(model.data(model.index(7), Qt::DisplayRole).isValid());
    EXPECT_EQ(model.rowCount(model.index(0)), 0);
}

TEST_F(SelectedPointsColours, WidgetsOfOneColourGiveItsRow) {
    const std::set<ProjectorWidget*> selected = addWidgets(2);
    model.setSelectedWidgets(selected);
    EXPECT_EQ(model.currentIndex(), 5);  // the default yellow
    for (ProjectorWidget* widget : selected)
        widget->setTestPatternColour(7);
    QSignalSpy aboutToReset(&model, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.selectedProjectorPointColourChanged();
    EXPECT_EQ(aboutToReset.count(), 1);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.currentIndex(), 6);
    EXPECT_EQ(model.rowCount(), 7);
    // A colour without a row: no current row, nothing mixed.
    for (ProjectorWidget* widget : selected)
        widget->setTestPatternColour(-1);
    model.selectedProjectorPointColourChanged();
    EXPECT_EQ(model.currentIndex(), -1);
    EXPECT_EQ(model.rowCount(), 7);
}

TEST_F(SelectedPointsColours, TwoColoursDifferingShowTheMixedRowAndChoosingItChangesNothing) {
    const std::set<ProjectorWidget*> selected = addWidgets(2);
    (*selected.begin())->setTestPatternColour(1);
    (*selected.rbegin())->setTestPatternColour(4);
    model.setSelectedWidgets(selected);
    EXPECT_TRUE(model.isMixed());
    EXPECT_EQ(model.rowCount(), 8);
    EXPECT_EQ(model.currentIndex(), 7);
    EXPECT_EQ(model.defaultIndex(), 7);
    EXPECT_EQ(text(7), "Mixed (multiple projectors selected)");
    EXPECT_EQ(
        icon(7, Qt::DecorationRole, QSize(32, 32)),
        QImage(QString::fromLatin1(PlyraResourcePaths::kSelectedPointsMixed)).convertToFormat(QImage::Format_ARGB32));

    canvas.calls.clear();
    model.widgetItemChanged(7);
    EXPECT_EQ(model.currentIndex(), 7);
    EXPECT_EQ((*selected.begin())->getTestPatternColour(), 1);
    EXPECT_EQ((*selected.rbegin())->getTestPatternColour(), 4);
    EXPECT_TRUE(canvas.calls.empty());
}

TEST_F(SelectedPointsColours, ChoosingCyanGivesEverySelectedWidgetColourThree) {
    const std::set<ProjectorWidget*> selected = addWidgets(3);
    ProjectorWidget* other = addWidget(L"uid-9", L"P9", 1920, 1080, 5);
    model.setSelectedWidgets(selected);
    canvas.calls.clear();
    model.widgetItemChanged(2);
    EXPECT_EQ(model.currentIndex(), 2);
    for (ProjectorWidget* widget : selected)
        EXPECT_EQ(widget->getTestPatternColour(), 3);
    EXPECT_EQ(colourRequests(3), 3);
    EXPECT_EQ(other->getTestPatternColour(), 6);
    // A negative row only becomes the current row.
    canvas.calls.clear();
    model.widgetItemChanged(-1);
    EXPECT_EQ(model.currentIndex(), -1);
    EXPECT_TRUE(canvas.calls.empty());
}

TEST_F(SelectedPointsColours, AWidgetDeletedBeforeTheNextSelectionIsSkipped) {
    const std::set<ProjectorWidget*> selected = addWidgets(2);
    widgets.front()->setTestPatternColour(2);
    widgets.back()->setTestPatternColour(5);
    model.setSelectedWidgets(selected);
    ASSERT_TRUE(model.isMixed());
    widgets.erase(widgets.begin());
    model.selectedProjectorPointColourChanged();
    EXPECT_FALSE(model.isMixed());
    EXPECT_EQ(model.currentIndex(), 4);
    model.widgetItemChanged(0);
    EXPECT_EQ(widgets.front()->getTestPatternColour(), 1);
    widgets.clear();
    model.selectedProjectorPointColourChanged();
    EXPECT_EQ(model.currentIndex(), -1);
}
