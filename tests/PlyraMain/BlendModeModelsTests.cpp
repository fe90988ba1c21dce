/*
 * Each test fills a document with blend sets, builds a table model over it, edits cells through
 * setData or a clipboard paste, and compares the model with the blends. Edits stay in the model
 * until pushData writes them out, so the checks look at both sides of that step. The blends are
 * filled before the model is built, because a later change to a blend does not reach the values an
 * advanced table already holds. Blends store canvas fractions and radians, while the tables show
 * and accept percentages and degrees.
 */
#include "PlyraMain/dialogs/AdvancedPlanarModel.h"
#include "PlyraMain/dialogs/AngleBlendModeModels.h"
#include "PlyraMain/dialogs/CustomPlanarBlendModeModel.h"
#include "PlyraMain/dialogs/PlyraNumericalTableView.h"
#include "PlyraControl/channels/CustomPlanarScreenToChannelMap.h"
#include "PlyraControl/channels/ProjectionModel.h"
#include "BlendDialogTestSupport.h"
#include "DialogTestSupport.h"
#include "RecordingMessageHook.h"
#include "Common/HalvaneException.h"

#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>

// The four tables of the blend mode editor: what they show, what a paste or an edit stores,
// and what their pushes write into the sets' blends.

using BlendDialogTest::BlendDocument;
using BlendDialogTest::LayoutFiles;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Fixture with static helpers that reach a model only through the QAbstractItemModel interface, so
// one set serves all four tables. The helpers keep no state of their own, but paste and copy both
// overwrite the application's clipboard.
class BlendTables : public DialogTest::DialogWorld {
protected:
    /// Pastes `text` into the cell through a numeric table over the model, as the operator does;
    /// answers the warnings the table gave.
    static std::vector<QString> paste(QAbstractItemModel& model, int row, int column, const QString& text) {
        // Declared before the view, so it is in place when the paste runs and is destroyed after
        // the view.
        PlyraTest::RecordingMessageHook messages;
        PlyraNumericalTableView view;
        view.setModel(&model);
        view.selectionModel()->select(model.index(row, column), QItemSelectionModel::ClearAndSelect);
        QApplication::clipboard()->setText(text);
        view.paste();
        return messages.texts();
    }
    /// The text a numeric table over the model copies from the cell.
    static QString copy(QAbstractItemModel& model, int row, int column) {
        PlyraNumericalTableView view;
        view.setModel(&model);
        view.selectionModel()->select(model.index(row, column), QItemSelectionModel::ClearAndSelect);
        // Emptied first, so a copy that writes nothing answers an empty string and not text left
        // by an earlier paste.
        QApplication::clipboard()->clear();
        view.copy();
        return QApplication::clipboard()->text();
    }
    /// The roles 256 to 259, the alignment and the flags of a cell.
    static void expectEditorRoles(const QAbstractItemModel& model, double minimum, double maximum, int flags) {
        // Only the first cell is examined, so the model needs at least one row.
        const QModelIndex cell = model.index(0, 0);
        EXPECT_EQ(model.data(cell, Qt::UserRole).toInt(), 4);
        EXPECT_EQ(model.data(cell, 257).toDouble(), minimum);
        EXPECT_EQ(model.data(cell, 258).toDouble(), maximum);
        EXPECT_EQ(model.data(cell, 259).toDouble(), 1.0);
        // 129 is Qt::AlignLeft (1) plus Qt::AlignVCenter (128).
        EXPECT_EQ(model.data(cell, Qt::TextAlignmentRole).toInt(), 129);
        EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), 129);
        EXPECT_EQ(model.headerData(0, Qt::Vertical, Qt::TextAlignmentRole).toInt(), 129);
        EXPECT_FALSE(model.data(cell, Qt::DecorationRole).isValid());
        // Compared as a number: 35 is selectable (1), editable (2) and enabled (32), while 33 is
        // the same without editable.
        EXPECT_EQ(static_cast<int>(model.flags(cell)), flags);
    }
    // `count` may run past the model's last section. The invalid QVariant given there turns into
    // an empty string, which lets a caller check the end of the headers too.
    static QStringList headers(const QAbstractItemModel& model, Qt::Orientation orientation, int count) {
        QStringList texts;
        for (int section = 0; section < count; ++section)
            texts << model.headerData(section, orientation, Qt::DisplayRole).toString();
        return texts;
    }
};

// Angles are in radians. Pitch 0.1, roll -0.2 and the right, top and bottom angles are fixed, so
// tests can look for them again after a push; yaw and the left angle vary by caller.
Frustum extents(double yaw, double leftFov, Point<double, 3> position = {}, int width = 1920, int height = 1200) {
    return Frustum(position, Point<double, 3>{yaw, 0.1, -0.2}, leftFov, 0.5, 0.3, -0.3, width, height);
}

}  // namespace

// One edit of a percentage cell: the text given, whether setData accepts it, and what the field
// and the cell hold afterwards. For refused text the last two are the starting values.
struct PercentCase {
    const char* pasted;
    bool taken;
    double stored;  // the field, a canvas fraction
    const char* shown;
};

TEST_F(BlendTables, AdvancedCellsStorePercentagesClampedToTheEditorRange) {
    const PercentCase cases[] = {{"250", true, 2.0, "200%"}, {"-150", true, -1.0, "-100%"},
                                 {"25", true, 0.25, "25%"},  {"-0.5", true, -0.005, "-0.5%"},
                                 {"abc", false, 0.0, "0%"},  {"nan", false, 0.0, "0%"}};
    for (const PercentCase& c : cases) {
        SCOPED_TRACE(c.pasted);
        // A new document and model for each case, so a refused edit is checked against the
        // untouched 0.0 and not against the previous case's result.
        BlendDocument document({{0, 0}, {1, 0}});
        document.blend(1).setPlanarBlendPosition({0.0, 0.0, 1.0, 1.0});
        AdvancedPlanarModel model(nullptr, &document.configuration);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        EXPECT_EQ(model.setData(model.index(1, 0), QString::fromLatin1(c.pasted), Qt::EditRole), c.taken);
        EXPECT_EQ(model.getBlendPos(1).left, c.stored);
        EXPECT_EQ(model.data(model.index(1, 0)).toString(), QString::fromLatin1(c.shown));
        // A refused edit must not emit dataChanged, and an accepted one emits it exactly once,
        // even when the value was clamped.
        EXPECT_EQ(changed.count(), c.taken ? 1 : 0);
        // Edited in the table only: the blend keeps its cell until the push.
        EXPECT_EQ(document.blend(1).getPlanarBlendPosition().left, 0.0);
    }
}

TEST_F(BlendTables, AdvancedColumnsMapLeftRightTopBottomAndThePushWritesEverySet) {
    BlendDocument document({{0, 0}, {1, 0}});
    // The fields run left, top, right, bottom, but the columns run left, right, top, bottom. So
    // {0.1, 0.2, 0.6, 0.7} reads 10%, 60%, 20%, 70% across the row, and columns 1 and 2 swap
    // places against the struct.
    document.blend(0).setPlanarBlendPosition({0.1, 0.2, 0.6, 0.7});
    document.blend(1).setPlanarBlendPosition({0.4, 0.0, 1.0, 1.0 / 3.0});
    AdvancedPlanarModel model(nullptr, &document.configuration);

    EXPECT_EQ(headers(model, Qt::Horizontal, 5), QStringList({"Left", "Right", "Top", "Bottom", ""}));
    EXPECT_EQ(headers(model, Qt::Vertical, 3), QStringList({"A", "B", ""}));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 4);
    const QStringList row0 = {model.data(model.index(0, 0)).toString(), model.data(model.index(0, 1)).toString(),
                              model.data(model.index(0, 2)).toString(), model.data(model.index(0, 3)).toString()};
    EXPECT_EQ(row0, QStringList({"10%", "60%", "20%", "70%"}));
    EXPECT_FALSE(model.data(model.index(0, 4)).isValid());
    EXPECT_FALSE(model.data(model.index(2, 0)).isValid());
    EXPECT_FALSE(model.setData(model.index(0, 4), 10, Qt::EditRole));
    // Only the edit role stores; the same value under the display role is refused.
    EXPECT_FALSE(model.setData(model.index(0, 0), 10, Qt::DisplayRole));
    expectEditorRoles(model, -100, 200, 35);

    // One third shows four digits but keeps and copies its full precision.
    EXPECT_EQ(model.data(model.index(1, 3)).toString(), "33.33%");
    const QString copied = copy(model, 1, 3);
    // Exact comparison: the copied text must carry enough digits to parse back to the very same
    // double, so copying and pasting a cell loses nothing.
    EXPECT_EQ(copied.trimmed().toDouble(), 1.0 / 3.0 * 100.0) << copied.toStdString();
    EXPECT_NE(copied.trimmed(), "33.33");

    // Column 2 is Top, so this ends up as 2.0 in the second field of set 1. The next paste hits
    // Right of set 0 and is clamped to -1.0.
    EXPECT_TRUE(paste(model, 1, 2, "250").empty());
    EXPECT_TRUE(paste(model, 0, 1, "-150").empty());
    EXPECT_TRUE(model.setData(model.index(0, 3), 50.0, Qt::EditRole));
    model.pushData();
    // Right at -1.0 lies left of Left at 0.1 and is still written: each edge is clamped by itself,
    // with no ordering between edges. Bottom comes from the number 50.0, stored as 0.5.
    EXPECT_EQ(document.blend(0).getPlanarBlendPosition(), (PlanarBlendPosition{0.1, 0.2, -1.0, 0.5}));
    EXPECT_EQ(document.blend(1).getPlanarBlendPosition(), (PlanarBlendPosition{0.4, 2.0, 1.0, 1.0 / 3.0}));
}

TEST_F(BlendTables, TablesWithoutSetsAreEmptyAndTheAdvancedCellIsTheWholeCanvas) {
    BlendDocument document;
    AdvancedPlanarModel advanced(nullptr, &document.configuration);
    SphericalBlendModeModel spherical(nullptr, &document.configuration);
    ProjectorCentricBlendModeModel pose(nullptr, &document.configuration);
    CustomPlanarBlendModeModel custom(nullptr, &document.configuration);
    EXPECT_EQ(advanced.rowCount(), 0);
    EXPECT_EQ(spherical.rowCount(), 0);
    EXPECT_EQ(pose.rowCount(), 0);
    EXPECT_EQ(custom.rowCount(), 0);
    // With no sets every row is out of range, and both row 0 and a negative row answer the full
    // canvas instead of failing.
    EXPECT_EQ(advanced.getBlendPos(0), (PlanarBlendPosition{0, 0, 1, 1}));
    EXPECT_EQ(advanced.getBlendPos(-1), (PlanarBlendPosition{0, 0, 1, 1}));
    // With no sets there is none that lacks a file, so the table counts as valid.
    EXPECT_TRUE(custom.isValid());
    EXPECT_FALSE(advanced.data(advanced.index(0, 0)).isValid());
    // With no rows the pushes have nothing to write; the test passes as long as none of them
    // throws.
    advanced.pushData();
    spherical.pushData();
    pose.pushData();
    custom.pushData();
}

TEST_F(BlendTables, RefreshAnnouncesTheSetNamesAndResetsWithoutRereading) {
    BlendDocument document({{0, 0}, {1, 0}, {2, 0}});
    AdvancedPlanarModel model(nullptr, &document.configuration);
    // Changed after the model took its values. The last check still finds 0.0, which shows that
    // refresh only makes views repaint and does not load the blends again.
    document.blend(0).setPlanarBlendPosition({0.5, 0.5, 1.0, 1.0});
    // The spy keeps signal arguments as QVariants, so the orientation type has to be known to the
    // meta-object system before the spy is built.
    qRegisterMetaType<Qt::Orientation>();
    QSignalSpy headersChanged(&model, &QAbstractItemModel::headerDataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.refresh();
    ASSERT_EQ(headersChanged.count(), 1);
    EXPECT_EQ(headersChanged.at(0).at(0).value<Qt::Orientation>(), Qt::Vertical);
    EXPECT_EQ(headersChanged.at(0).at(1).toInt(), 0);
    // The signal carries an inclusive range, so three sets are announced once as sections 0 to 2.
    EXPECT_EQ(headersChanged.at(0).at(2).toInt(), 2);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.getBlendPos(0).left, 0.0);
}

// One edit of an angle table cell, with `stored` in the table's own unit, which is degrees for
// angles. The pose cases also compare `stored` after a refusal, so there it must equal the value
// already in the cell.
struct AngleCase {
    int column;
    const char* pasted;
    bool taken;
    double stored;
};

TEST_F(BlendTables, AnglesShowInDegreesAndPastesClampWhereTheColumnClamps) {
    BlendDocument document({{0, 0}});
    // Radians go in and degrees come out: kPi / 2 shows as 90 and -kPi / 4 as -45.
    document.blend(0).setSphericalBlendExtents(extents(kPi / 2, -kPi / 4));
    SphericalBlendModeModel spherical(nullptr, &document.configuration);
    EXPECT_EQ(spherical.data(spherical.index(0, 0)).toString(), QString("90") + QChar(0x00B0));
    EXPECT_EQ(spherical.data(spherical.index(0, 3)).toString(), QString("-45") + QChar(0x00B0));

    const AngleCase sphericalCases[] = {
        {0, "400", true, 360}, {0, "-500", true, -360}, {6, "12.5", true, 12.5}, {3, "abc", false, -45}};
    for (const AngleCase& c : sphericalCases) {
        SCOPED_TRACE(c.pasted);
        // Read back from the model because converting -kPi / 4 to degrees need not give exactly
        // -45, and a refused paste must leave the value identical to the last bit.
        const double before = spherical.value(0, c.column);
        const std::vector<QString> warnings = paste(spherical, 0, c.column, c.pasted);
        EXPECT_EQ(spherical.value(0, c.column), c.taken ? c.stored : before);
        // Clamping is silent; only a refused paste gives a warning, and just one.
        EXPECT_EQ(warnings.size(), c.taken ? 0u : 1u);
    }
    EXPECT_FALSE(spherical.setData(spherical.index(0, 7), 1.0, Qt::EditRole));
    expectEditorRoles(spherical, -360, 360, 35);

    document.blend(0).setPoseBlendProjectionModel(Blend::createProjectionModel(
        Viewport({500, -2, 3}, {kPi / 2, 0, 0}, -0.5, 0.5, 0.3, -0.3, 1920, 1200), L"", L""));
    ProjectorCentricBlendModeModel pose(nullptr, &document.configuration);
    // The loaded 500 shows in full although an edit of this column stops at 360: the limit applies
    // to edits, not to values taken from the blend.
    EXPECT_EQ(pose.data(pose.index(0, 0)).toString(), "500");
    EXPECT_EQ(pose.data(pose.index(0, 3)).toString(), QString("90") + QChar(0x00B0));
    // Columns 0, 1 and 6 clamp to 360 either way, while 7 and 9 keep 500 and -900 as given. The
    // refused "x" leaves the 3 loaded as the pose's Z.
    const AngleCase poseCases[] = {{0, "500", true, 360}, {1, "-700", true, -360}, {6, "-400", true, -360},
                                   {7, "500", true, 500}, {9, "-900", true, -900}, {2, "x", false, 3}};
    for (const AngleCase& c : poseCases) {
        SCOPED_TRACE(c.pasted);
        EXPECT_EQ(pose.setData(pose.index(0, c.column), QString::fromLatin1(c.pasted), Qt::EditRole), c.taken);
        EXPECT_EQ(pose.value(0, c.column), c.stored);
    }
    EXPECT_FALSE(pose.setData(pose.index(0, 10), 1.0, Qt::EditRole));
    // The cells do not carry the editable flag, yet setData took values above: the flag restrains
    // views, not direct calls.
    expectEditorRoles(pose, -360, 360, 33);
}

TEST_F(BlendTables, AngleHeadersAndToolTipsNameEachColumn) {
    BlendDocument document({{0, 0}, {1, 0}});
    SphericalBlendModeModel spherical(nullptr, &document.configuration);
    ProjectorCentricBlendModeModel pose(nullptr, &document.configuration);
    const QStringList angles = {"Yaw", "Pitch", "Roll", "Left FOV", "Right FOV", "Top FOV", "Bottom FOV"};
    EXPECT_EQ(headers(spherical, Qt::Horizontal, 7), angles);
    EXPECT_EQ(headers(pose, Qt::Horizontal, 10), QStringList({"X", "Y", "Z"}) + angles);
    EXPECT_EQ(headers(pose, Qt::Vertical, 2), QStringList({"A", "B"}));
    EXPECT_EQ(spherical.columnCount(), 7);
    EXPECT_EQ(pose.columnCount(), 10);

    const QString yaw = spherical.headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString();
    EXPECT_TRUE(yaw.startsWith("<table><tr><td /><td><b>Yaw</b><p>The angle of rotation <i>about the Z-axis</i>"));
    EXPECT_TRUE(yaw.endsWith("</td></tr></table>"));
    // The pose table has X, Y and Z in front, so its angle columns sit three places after the
    // spherical ones and share their tool tips.
    EXPECT_EQ(pose.headerData(3, Qt::Horizontal, Qt::ToolTipRole).toString(), yaw);
    EXPECT_TRUE(pose.headerData(0, Qt::Horizontal, Qt::ToolTipRole)
                    .toString()
                    .contains("<b>X</b><p>The X position of the projector.</td>"));
    EXPECT_TRUE(spherical.headerData(4, Qt::Horizontal, Qt::ToolTipRole)
                    .toString()
                    .contains("<b>Right Field of View</b><p>The angle at the eyepoint"));
    EXPECT_FALSE(spherical.headerData(7, Qt::Horizontal, Qt::DisplayRole).isValid());
}

TEST_F(BlendTables, TheSphericalPushPlacesEveryFrustumAtTheOriginWithTheEditedAngles) {
    BlendDocument document({{0, 0}, {1, 0}});
    document.blend(0).setSphericalBlendExtents(extents(0.25, -0.4, {5, 6, 7}, 1024, 768));
    document.blend(1).setSphericalBlendExtents(extents(-0.25, -0.6, {-1, 0, 2}));
    SphericalBlendModeModel model(nullptr, &document.configuration);
    // Given in degrees; the push turns 30 into kPi / 6. Set 0 is not edited, so it shows what the
    // push does to a set nobody touched.
    ASSERT_TRUE(model.setData(model.index(1, 0), 30.0, Qt::EditRole));
    model.pushData();

    const Frustum& first = document.blend(0).getSphericalBlendExtents();
    EXPECT_EQ(first.getPosition(), (Point<double, 3>{0, 0, 0}));
    // A tolerance is needed because the angle went from radians to degrees and back, which can
    // change the last bits.
    EXPECT_NEAR(first.getOrientation().x, 0.25, 1e-15);
    EXPECT_NEAR(first.getLeftFov(), -0.4, 1e-15);
    // The position {5, 6, 7} is dropped for the origin, but the pixel size is carried over from
    // the old frustum.
    EXPECT_EQ(first.getWidth(), 1024);
    EXPECT_EQ(first.getHeight(), 768);
    // The frustum's tangents are made from the new angles.
    EXPECT_NEAR(first.getTanLeft(), std::tan(-0.4), 1e-12);
    const Frustum& second = document.blend(1).getSphericalBlendExtents();
    EXPECT_EQ(second.getPosition(), (Point<double, 3>{0, 0, 0}));
    EXPECT_NEAR(second.getOrientation().x, kPi / 6, 1e-15);
    EXPECT_NEAR(second.getOrientation().y, 0.1, 1e-15);
    EXPECT_NEAR(second.getBottomFov(), -0.3, 1e-15);
}

TEST_F(BlendTables, AnUnchangedProjectorCentricPushRebuildsEveryPoseFromTheShownValues) {
    BlendDocument document({{0, 0}, {1, 0}});
    const Viewport poses[2] = {Viewport({1.5, -2, 3}, {0.3, -0.2, 0.1}, -0.6, 0.5, 0.35, -0.25, 1920, 1200),
                               Viewport({-4, 8, 0.5}, {-1.1, 0.05, 0}, -0.45, 0.45, 0.3, -0.3, 800, 600)};
    for (int row = 0; row < 2; ++row)
        document.blend(row).setPoseBlendProjectionModel(Blend::createProjectionModel(poses[row], L"", L""));
    // Holding the old model keeps it alive, so the rebuilt one cannot land at the same address and
    // make the inequality below fail by chance.
    const std::shared_ptr<ProjectionModel> before = document.blend(0).getPoseBlendProjectionModel();
    ProjectorCentricBlendModeModel model(nullptr, &document.configuration);
    model.pushData();

    EXPECT_NE(document.blend(0).getPoseBlendProjectionModel(), before);
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        const Viewport& now = document.blend(row).getPoseBlendProjectionModel()->getViewport();
        // Position and size are compared exactly, as they pass through no unit conversion; only
        // the angles below get a tolerance.
        EXPECT_EQ(now.getPosition(), poses[row].getPosition());
        EXPECT_EQ(now.getWidth(), poses[row].getWidth());
        EXPECT_EQ(now.getHeight(), poses[row].getHeight());
        // Near 1.1 neighbouring doubles lie about 2.2e-16 apart, so this leaves room for roughly
        // four steps of rounding.
        const double tolerance = 1e-15;
        EXPECT_NEAR(now.getOrientation().x, poses[row].getOrientation().x, tolerance);
        EXPECT_NEAR(now.getOrientation().y, poses[row].getOrientation().y, tolerance);
        EXPECT_NEAR(now.getOrientation().z, poses[row].getOrientation().z, tolerance);
        EXPECT_NEAR(now.getLeftFov(), poses[row].getLeftFov(), tolerance);
        EXPECT_NEAR(now.getRightFov(), poses[row].getRightFov(), tolerance);
        EXPECT_NEAR(now.getTopFov(), poses[row].getTopFov(), tolerance);
        EXPECT_NEAR(now.getBottomFov(), poses[row].getBottomFov(), tolerance);
    }
}

TEST_F(BlendTables, CustomPlanarRowsShowTheLayoutFileNameAndCountSetsWithoutOne) {
    LayoutFiles files;
    BlendDocument document({{0, 0}, {1, 0}, {2, 0}});
    const QString left = files.write("left-wall.obj");
    LayoutFiles::install(document.blend(0), left);
    LayoutFiles::install(document.blend(2), files.write("right-wall.obj"));
    CustomPlanarBlendModeModel model(nullptr, &document.configuration);

    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 1);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "left-wall.obj");
    // The cell shows and copies just the file name; the full path is available only through
    // filePath.
    EXPECT_EQ(model.filePath(0), left);
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "");
    EXPECT_EQ(model.data(model.index(2, 0)).toString(), "right-wall.obj");
    EXPECT_EQ(headers(model, Qt::Vertical, 3), QStringList({"A", "B", "C"}));
    EXPECT_EQ(copy(model, 0, 0).trimmed(), "left-wall.obj");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "UV File");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString(),
              "<table><tr><td /><td><b>Path to UV File</b><p>The UV Layout File maps channel points to the screen "
              "parameterization.</td></tr></table>");
    EXPECT_FALSE(model.data(model.index(0, 1)).isValid());
    expectEditorRoles(model, -360, 360, 33);
    // Set 1 has no layout file, and one such set is enough to make the table invalid.
    EXPECT_FALSE(model.isValid());

    // The push leaves the set without a file as it was.
    const auto withoutFile = document.blend(1).getCustomPlanarScreenToChannelMap();
    model.pushData();
    EXPECT_EQ(document.blend(1).getCustomPlanarScreenToChannelMap(), withoutFile);
    EXPECT_FALSE(model.isValid());
    LayoutFiles::install(document.blend(1), files.write("middle.obj"));
    // The file was installed straight into the blend, with no edit or refresh of the model, so
    // isValid looks at the sets as they are now and not at the rows read at construction.
    EXPECT_TRUE(model.isValid());
}

TEST_F(BlendTables, APastedNumberStopsTheCustomPlanarPushAtThatSet) {
    LayoutFiles files;
    BlendDocument document({{0, 0}, {1, 0}, {2, 0}});
    for (int row = 0; row < 3; ++row)
        LayoutFiles::install(document.blend(row), files.write(QString("old%1.obj").arg(row)));
    // The old maps are kept to show by identity that sets 1 and 2 were not given new ones.
    const std::shared_ptr<CustomPlanarScreenToChannelMap> oldSecond =
        document.blend(1).getCustomPlanarScreenToChannelMap();
    const std::shared_ptr<CustomPlanarScreenToChannelMap> oldThird =
        document.blend(2).getCustomPlanarScreenToChannelMap();
    CustomPlanarBlendModeModel model(nullptr, &document.configuration);
    const QString fresh = files.write("new0.obj");
    ASSERT_TRUE(model.setData(model.index(0, 0), fresh, Qt::EditRole));
    EXPECT_FALSE(model.setData(model.index(0, 0), fresh, Qt::DisplayRole));
    // A number is accepted without a warning and kept as the row's path text; it is only found to
    // be no file when the push tries to load it.
    EXPECT_TRUE(paste(model, 1, 0, "12").empty());
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "12");

    // Stays empty if nothing is thrown, and the prefix check below then fails, so a push that
    // wrongly succeeds is caught too.
    std::wstring message;
    try {
        model.pushData();
    } catch (const HalvaneException& e) {
        message = e.getMessage();
    }
    // rfind with position 0 can only match at the start, which makes this a prefix test; whatever
    // follows the path in the message is left open.
    EXPECT_EQ(message.rfind(L"Custom Planar file is missing or invalid:\n12", 0), 0u) << message;
    // The push works set by set and does not roll back: set 0 keeps its new file, set 1 fails, and
    // set 2 after it is not touched.
    EXPECT_EQ(document.blend(0).getCustomPlanarScreenToChannelMap()->getFilename(), fresh.toStdWString());
    EXPECT_EQ(document.blend(1).getCustomPlanarScreenToChannelMap(), oldSecond);
    EXPECT_EQ(document.blend(2).getCustomPlanarScreenToChannelMap(), oldThird);
    // The lock was left on the way out: another thread takes it at once.
    std::thread other([&] {
        EXPECT_TRUE(document.configuration.getBlendLock()->tryEnter());
        // Released by the same thread that took it, and only this thread can show the lock is
        // free: if the lock is reentrant, the pushing thread could enter again even while holding
        // it.
        document.configuration.getBlendLock()->leave();
    });
    // The thread uses the document by reference, so it must end before the document does;
    // destroying a std::thread that is still joinable would also terminate the program.
    other.join();
}
