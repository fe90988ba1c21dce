/*
 * Backs a table in which a user settles what happens to each missing device: column 0 holds the
 * check box, 1 the name, 2 the location and 3 a status icon. Rows are built once from the device
 * list and keep its order, so a row number also identifies the device for the caller. Choices
 * arrive through setData, setAction and setReplacement, and data derives the texts and icons from
 * them on each request. The getters then hand the choices back.
 */
#include "PlyraMain/shell/MissingProjectorModel.h"

#include "PlyraMain/shell/PlyraConstants.h"
#include "DeviceHub/Device.h"
#include "Communicator/Communicator.h"
#include <QIcon>
#include <QRegularExpression>

namespace {

// Wraps text that no longer applies in grey strike-through. The result is HTML, so the view has to
// render rich text for these cells.
const QString kStrikeStart = QStringLiteral("<font color=gray><s>");
const QString kStrikeEnd = QStringLiteral("</s></font>");

// A dot stops at a line break and the group is greedy, as in ECMAScript; the engine does not
// recurse per character, so a long description cannot exhaust the stack.
QString firstGroup(const QRegularExpression& expression, const QString& text, bool& found) {
    const QRegularExpressionMatch match = expression.match(text);
    found = match.hasMatch();
    return found ? match.captured(1) : QString();
}

// Names and location descriptions go into cells beside markup, so their own special characters
// must not be read as tags.
QString escaped(const std::wstring& text) {
    return QString::fromStdWString(text).toHtmlEscaped();
}

}  // namespace

MissingProjectorModel::MissingProjectorModel(const std::vector<MissingDevice>& devices, QObject* parent)
    : QAbstractTableModel(parent) {
    m_rows.reserve(devices.size());
    for (const MissingDevice& device : devices) {
        // Only name, uid and XML are copied; the selection, action and replacement start from the
        // defaults of MissingProjector.
        MissingProjector row;
        row.name = device.name;
        row.uid = device.uid;
        row.deviceXml = device.deviceXml;
        m_rows.push_back(std::move(row));
    }
}

MissingProjectorModel::~MissingProjectorModel() = default;

int MissingProjectorModel::rowCount(const QModelIndex&) const {
    return static_cast<int>(m_rows.size());
}

int MissingProjectorModel::columnCount(const QModelIndex&) const {
    return 4;
}

Qt::ItemFlags MissingProjectorModel::flags(const QModelIndex& index) const {
    if (index.column() == 0)
        return Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled;
}

QString MissingProjectorModel::locationOf(const QString& deviceXml) {
    static const QRegularExpression address(QStringLiteral("<address>(.*)</address>"));
    static const QRegularExpression port(QStringLiteral("<port>(.*)</port>"));
    static const QRegularExpression pipe(QStringLiteral("<namedpipe>(.*)</namedpipe>"));
    bool found = false;
    const QString host = firstGroup(address, deviceXml, found);
    if (found) {
        // Reuses the flag, so from here on it tells whether the port was found, not the address.
        const QString number = firstGroup(port, deviceXml, found);
        if (found)
            return host + QLatin1Char(':') + number;
    }
    const QString name = firstGroup(pipe, deviceXml, found);
    return found ? name : QString();
}

// Shows the plain location until an action is chosen; afterwards the old location is struck out
// and the new one follows on a second line. That second line stays empty while there is no
// replacement, as for a removed projector that has none.
QString MissingProjectorModel::locationText(const MissingProjector& row) const {
    const QString location = locationOf(QString::fromStdWString(row.deviceXml));
    if (row.action == NoAction)
        return location;
    QString text = kStrikeStart + location + kStrikeEnd + QStringLiteral("<br>");
    if (row.replacement) {
        // Offline use is tested first, so an offline replacement gets the fixed wording even if it
        // has a communicator.
        if (row.action == UseOffline) {
            text += PlyraConstants::offlineProjectorLocationDescriptionText();
        } else if (const Communicator* communicator = row.replacement->getCommunicator()) {
            text += escaped(communicator->getLocationDes());
        }
    }
    return text;
}

QVariant MissingProjectorModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !isRow(index.row()))
        return {};
    const MissingProjector& row = m_rows[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (index.column() == 1) {
            const QString name = escaped(row.name);
            return row.action == Remove ? kStrikeStart + name + kStrikeEnd : name;
        }
        if (index.column() == 2)
            return locationText(row);
        return {};
    case Qt::DecorationRole:
        if (index.column() == 3) {
            // Replace counts as settled only once a device is set, while offline use and removal
            // need nothing more. A row with Replace chosen but no device therefore keeps the
            // warning icon, though without the tool tip, which belongs to NoAction.
            const bool complete =
                (row.action == Replace && row.replacement) || row.action == UseOffline || row.action == Remove;
            return QIcon(complete ? QStringLiteral(":/Plyra/Resources/check_applied18.png")
                                  : QStringLiteral(":/Plyra/Resources/sign_warning.png"));
        }
        return {};
    case Qt::ToolTipRole:
        if (index.column() == 3 && row.action == NoAction)
            return QStringLiteral("Action required; replace, use offline, or remove");
        return {};
    case Qt::TextAlignmentRole: return static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::CheckStateRole:
        if (index.column() == 0)
            return static_cast<int>(row.selected ? Qt::Checked : Qt::Unchecked);
        return {};
    default: return {};
    }
}

// The check-state role carries two kinds of value, told apart by the column: a Qt check state in
// column 0 and a SelectionActionEnum number in column 3. Other roles and columns are refused with
// false and change nothing.
bool MissingProjectorModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || !isRow(index.row()))
        return false;
    MissingProjector& row = m_rows[static_cast<std::size_t>(index.row())];
    // Compares with Checked exactly, so a partially checked value counts as not selected.
    if (index.column() == 0)
        row.selected = value.toInt() == Qt::Checked;
    else if (index.column() == 3)
        row.action = static_cast<SelectionActionEnum>(value.toInt());
    else
        return false;
    reportRowChanged(index.row());
    return true;
}

int MissingProjectorModel::getNumberSelectedProjectors() const {
    int count = 0;
    for (const MissingProjector& row : m_rows)
        count += row.selected ? 1 : 0;
    return count;
}

// Entry i belongs to row i, which lets a caller match the flags with the device list given at
// construction.
std::vector<bool> MissingProjectorModel::getProjectorsSelectedState() const {
    std::vector<bool> state;
    state.reserve(m_rows.size());
    for (const MissingProjector& row : m_rows)
        state.push_back(row.selected);
    return state;
}

// An out-of-range row reads as NoAction, the same answer as a row still undecided.
MissingProjectorModel::SelectionActionEnum MissingProjectorModel::getSelectionAction(int row) const {
    return isRow(row) ? m_rows[static_cast<std::size_t>(row)].action : NoAction;
}

Device* MissingProjectorModel::getReplacement(int row) const {
    return isRow(row) ? m_rows[static_cast<std::size_t>(row)].replacement : nullptr;
}

void MissingProjectorModel::setAction(int row, SelectionActionEnum action) {
    if (!isRow(row))
        return;
    m_rows[static_cast<std::size_t>(row)].action = action;
    reportRowChanged(row);
}

// Sends no change signal, unlike setAction. Setting the replacement first and the action second
// lets the one signal cover both. The pointer is kept as given and locationText dereferences it
// later, so the device must outlive its use here or be replaced with null.
void MissingProjectorModel::setReplacement(int row, Device* device) {
    if (isRow(row))
        m_rows[static_cast<std::size_t>(row)].replacement = device;
}

void MissingProjectorModel::reportRowChanged(int row) {
    Q_EMIT dataChanged(index(row, 2), index(row, 3));
}
