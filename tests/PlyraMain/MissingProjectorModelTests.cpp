/*
 * Exercises the table model that lists missing projectors, one per row, with a check box, a name,
 * a location and a status in columns 0 to 3. The stored XML description supplies the location,
 * while the chosen action and the replacement device decide how name, location and status are
 * displayed. Tests write through setData, setAction and setReplacement, then read back through
 * data() and the getters, counting dataChanged signals where notification matters. Name and
 * location are rich text, so what comes from outside is expected to arrive escaped.
 */
#include "PlyraMain/shell/MissingProjectorModel.h"

#include "DeviceHub/Device.h"
#include "Testing/FakeDeviceType.h"
#include "Testing/ScriptedCommunicator.h"
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A replacement device whose communicator reports `location`.
class ReplacementDevice : public Device {
public:
    explicit ReplacementDevice(const std::wstring& location) { setCommunicator(new ScriptedCommunicator(location)); }
    const DeviceType& getType() const override {
        return PlatformTesting::FakeDeviceType::named(L"MissingProjectorTest");
    }
};

const QString kWarning = QStringLiteral(":/Plyra/Resources/sign_warning.png");
const QString kCheck = QStringLiteral(":/Plyra/Resources/check_applied18.png");

// QImage comparison takes the format into account, so this and resourceImage both convert to
// ARGB32 to make equality depend on the pixels. The 18 by 18 request matches the size of the
// resource pictures, which avoids scaling.
QImage imageOf(const QVariant& decoration) {
    const QIcon icon = decoration.value<QIcon>();
    return icon.pixmap(QSize(18, 18)).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage resourceImage(const QString& path) {
    return QImage(path).convertToFormat(QImage::Format_ARGB32);
}

// An invalid variant turns into an empty string here, so tests that must tell missing data from
// empty text call data() themselves.
QString shown(const MissingProjectorModel& model, int row, int column) {
    return model.data(model.index(row, column), Qt::DisplayRole).toString();
}

}  // namespace

struct LocationCase {
    const char* xml;
    const char* location;
};

TEST(MissingProjectorModel, ReadsTheLocationOfTheStoredDescription) {
    // A pipe name wins over an address, and an address counts only together with a port. In the
    // greedy case the port group runs from the first opening tag to the last closing one and
    // captures "1</port><port>2", which is joined to "a" with a colon, although the port stands
    // before the address in the XML.
    const LocationCase cases[] = {
        {"<address>10.0.0.5</address><port>3002</port>", "10.0.0.5:3002"},
        {"<device><connection type=\"NAMEDPIPE\"><namedpipe>plyra-pipe</namedpipe></connection></device>",
         "plyra-pipe"},
        {"<address>10.0.0.5</address><namedpipe>pipe-2</namedpipe>", "pipe-2"},  // no port
        {"<address>10.0.0.5</address>", ""},
        {"<device name=\"x\"/>", ""},
        {"", ""},
        // Greedy groups, and a dot that stops at a line break.
        {"<port>1</port><port>2</port><address>a</address>", "a:1</port><port>2"},
        {"<address>10.0.0.5\n</address><port>3002</port>", ""},
        // Text stays as the XML holds it: an entity is not decoded here.
        {"<namedpipe>a&amp;b</namedpipe>", "a&amp;b"},
    };
    for (const LocationCase& c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(MissingProjectorModel::locationOf(QString::fromUtf8(c.xml)), QString::fromUtf8(c.location));
        MissingProjectorModel model({{L"P", L"uid", QString::fromUtf8(c.xml).toStdWString()}});
        // With no action set, column 2 shows the bare location, without strike-through markup or a
        // second line.
        EXPECT_EQ(shown(model, 0, 2), QString::fromUtf8(c.location));
        EXPECT_EQ(model.data(model.index(0, 2), Qt::EditRole), model.data(model.index(0, 2), Qt::DisplayRole));
    }
}

TEST(MissingProjectorModel, ShapeFlagsAndAlignment) {
    MissingProjectorModel model({{L"A", L"u1", L""}, {L"B", L"u2", L""}, {L"C", L"u3", L""}});
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 4);
    // Only column 0 can be checked by the user; the flags leave out selectable and editable, so
    // views offer neither for these cells.
    EXPECT_EQ(model.flags(model.index(0, 0)), Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    for (int column = 1; column < 4; ++column)
        EXPECT_EQ(model.flags(model.index(1, column)), Qt::ItemIsEnabled) << column;
    // 0x81 is Qt::AlignLeft (0x01) combined with Qt::AlignVCenter (0x80).
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(model.data(model.index(2, column), Qt::TextAlignmentRole).toInt(), 0x81) << column;
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::ToolTipRole).isValid());
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::CheckStateRole).isValid());
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::DecorationRole).isValid());
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::UserRole).isValid());
}

// Follows one row through its actions. Once an action is set, column 2 holds the struck-out old
// location, a line break and a second line chosen by the action: empty for Remove, the device's
// location for Replace, "Offline" for UseOffline. The name is struck out only under Remove and
// returns to normal afterwards, so the markup is derived from the current action and does not pile
// up.
TEST(MissingProjectorModel, NamesAndReplacementLocationsArriveEscaped) {
    ReplacementDevice device(L"<i>10.1.1.1</i>");
    MissingProjectorModel model({{L"<b>", L"u1", L"<address>10.0.0.5</address><port>3002</port>"}});
    EXPECT_EQ(shown(model, 0, 1), "&lt;b&gt;");
    model.setAction(0, MissingProjectorModel::Remove);
    EXPECT_EQ(shown(model, 0, 1), "<font color=gray><s>&lt;b&gt;</s></font>");
    EXPECT_EQ(shown(model, 0, 2), "<font color=gray><s>10.0.0.5:3002</s></font><br>");  // no replacement: one line
    model.setReplacement(0, &device);
    model.setAction(0, MissingProjectorModel::Replace);
    EXPECT_EQ(shown(model, 0, 1), "&lt;b&gt;");
    EXPECT_EQ(shown(model, 0, 2), "<font color=gray><s>10.0.0.5:3002</s></font><br>&lt;i&gt;10.1.1.1&lt;/i&gt;");
    // The replacement device is still set at this point, yet the action alone decides that the
    // second line reads "Offline".
    model.setAction(0, MissingProjectorModel::UseOffline);
    EXPECT_EQ(shown(model, 0, 2), "<font color=gray><s>10.0.0.5:3002</s></font><br>Offline");
}

// One combination of action and replacement with the expected status: `complete` selects the check
// picture over the warning, and `toolTip` tells whether a hint is present.
struct StatusCase {
    MissingProjectorModel::SelectionActionEnum action;
    bool withReplacement;
    bool complete;
    bool toolTip;
};

TEST(MissingProjectorModel, StatusIconAndToolTipFollowTheAction) {
    // QApplication keeps references to argc and argv, so these locals are declared before it and
    // outlive it. The application itself is needed because icons are rendered through QPixmap.
    int argc = 1;
    char name[] = "PlyraMainTests";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    const QImage warning = resourceImage(kWarning);
    const QImage check = resourceImage(kCheck);
    // A picture that failed to load would have size 0 by 0, so this stops the test before empty
    // images are compared with each other.
    ASSERT_EQ(warning.size(), QSize(18, 18));
    ASSERT_EQ(check.size(), QSize(18, 18));
    // If both pictures were equal, the icon checks below could not tell complete from incomplete.
    ASSERT_NE(warning, check);

    ReplacementDevice device(L"10.1.1.1:3002");
    // Replace is complete only with a device, whereas UseOffline and Remove need none, and
    // NoAction stays incomplete even when a device is set. The hint belongs to NoAction alone:
    // Replace without a device shows the warning picture but no tool tip.
    const StatusCase cases[] = {
        {MissingProjectorModel::NoAction, false, false, true},   {MissingProjectorModel::NoAction, true, false, true},
        {MissingProjectorModel::Replace, false, false, false},   {MissingProjectorModel::Replace, true, true, false},
        {MissingProjectorModel::UseOffline, false, true, false}, {MissingProjectorModel::Remove, false, true, false},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "action " << c.action << " replacement " << c.withReplacement);
        MissingProjectorModel model({{L"P", L"u", L"<namedpipe>p</namedpipe>"}});
        model.setReplacement(0, c.withReplacement ? &device : nullptr);
        model.setAction(0, c.action);
        const QModelIndex status = model.index(0, 3);
        EXPECT_EQ(imageOf(model.data(status, Qt::DecorationRole)), c.complete ? check : warning);
        const QVariant tip = model.data(status, Qt::ToolTipRole);
        EXPECT_EQ(tip.isValid(), c.toolTip);
        EXPECT_EQ(tip.toString(), c.toolTip ? "Action required; replace, use offline, or remove" : "");
    }
}

struct CheckCase {
    int state;
    bool selected;
};

// Row 1 is toggled while row 0 stays unselected, which shows that the state is kept per row. A
// partial check is accepted by setData but stored as unselected, so it reads back as 0
// (Qt::Unchecked) and not as 1.
TEST(MissingProjectorModel, CheckStatesSetSelectedOnlyWhenFullyChecked) {
    MissingProjectorModel model({{L"A", L"u1", L""}, {L"B", L"u2", L""}});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const CheckCase cases[] = {
        {Qt::Checked, true}, {Qt::PartiallyChecked, false}, {Qt::Checked, true}, {Qt::Unchecked, false}};
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.state);
        // Drops the signals of the previous step, so the count below covers a single setData call.
        changed.clear();
        ASSERT_TRUE(model.setData(model.index(1, 0), c.state, Qt::CheckStateRole));
        EXPECT_EQ(model.getProjectorsSelectedState(), (std::vector<bool>{false, c.selected}));
        EXPECT_EQ(model.getNumberSelectedProjectors(), c.selected ? 1 : 0);
        EXPECT_EQ(model.data(model.index(1, 0), Qt::CheckStateRole).toInt(), c.selected ? 2 : 0);
        ASSERT_EQ(changed.count(), 1);
        // The reported range is columns 2 to 3 of the row, not column 0 where the check state was
        // written.
        EXPECT_EQ(changed[0][0].toModelIndex(), model.index(1, 2));
        EXPECT_EQ(changed[0][1].toModelIndex(), model.index(1, 3));
    }
    // Column 3 takes the action through the check-state role; nothing else is accepted.
    changed.clear();
    // The integer is taken as the action, so 3 arrives as Remove.
    EXPECT_TRUE(model.setData(model.index(0, 3), 3, Qt::CheckStateRole));
    EXPECT_EQ(model.getSelectionAction(0), MissingProjectorModel::Remove);
    EXPECT_FALSE(model.setData(model.index(0, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(model.setData(model.index(0, 2), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(model.setData(model.index(0, 0), Qt::Checked, Qt::EditRole));
    EXPECT_FALSE(model.setData(model.index(0, 3), 1, Qt::EditRole));
    // The one signal comes from the accepted write to column 3; the four refused writes report
    // nothing.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.getNumberSelectedProjectors(), 0);
}

// Rows -1 and 1 lie just outside a one-row model. Reads there give NoAction or null, and writes
// are ignored without touching row 0.
TEST(MissingProjectorModel, RowsOutsideTheModel) {
    ReplacementDevice device(L"10.1.1.1:3002");
    MissingProjectorModel model({{L"A", L"u1", L""}});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    EXPECT_EQ(model.getSelectionAction(-1), MissingProjectorModel::NoAction);
    EXPECT_EQ(model.getSelectionAction(1), MissingProjectorModel::NoAction);
    EXPECT_EQ(model.getReplacement(1), nullptr);
    model.setReplacement(1, &device);
    model.setReplacement(-1, &device);
    EXPECT_EQ(model.getReplacement(0), nullptr);
    // Since only setAction reports a change, setting the replacement first and the action second
    // lets a view repaint with both in place.
    model.setReplacement(0, &device);  // stored without a change report
    EXPECT_EQ(model.getReplacement(0), &device);
    EXPECT_EQ(changed.count(), 0);
    model.setAction(0, MissingProjectorModel::UseOffline);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.getSelectionAction(0), MissingProjectorModel::UseOffline);
    EXPECT_FALSE(model.data(model.index(1, 1), Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole));
}
