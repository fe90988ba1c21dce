/*
 * Keeps a working copy of each set's layout file path, apart from the maps installed in the
 * blends. loadData fills the copy from the blends, setData changes it in memory only, and pushData
 * reads the named files and installs the resulting maps. Entries match sets by position alone, so
 * loadData has to run again when sets are added, removed or reordered.
 */
#include "PlyraMain/dialogs/CustomPlanarBlendModeModel.h"
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/channels/CustomPlanarScreenToChannelMap.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/Set.h"
#include "Common/CriticalSectionLock.h"

#include <mutex>

namespace {

// The file name of the set's layout; empty without one.
std::wstring layoutFileOf(const PlyraControl::Set& set) {
    // The set must have a blend, since only the map is checked for null.
    const std::shared_ptr<CustomPlanarScreenToChannelMap> map = set.getBlend()->getCustomPlanarScreenToChannelMap();
    return map ? map->getFilename() : std::wstring();
}

}  // namespace

CustomPlanarBlendModeModel::CustomPlanarBlendModeModel(QObject* parent, PlyraControl::Configuration* configuration)
    : BlendSetTableModel(parent, configuration) {
    loadData();
}

CustomPlanarBlendModeModel::~CustomPlanarBlendModeModel() = default;

void CustomPlanarBlendModeModel::loadData() {
    beginResetModel();
    m_files.clear();
    if (m_configuration) {
        for (const auto& entry : m_configuration->getSets()) {
            const std::wstring path = layoutFileOf(*entry.second);
            // A set without a file still gets an entry; skipping it would shift the later files
            // onto the wrong sets.
            m_files.push_back(path.empty() ? QFileInfo() : QFileInfo(QString::fromStdWString(path)));
        }
    }
    endResetModel();
}

int CustomPlanarBlendModeModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_files.size());
}

int CustomPlanarBlendModeModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant CustomPlanarBlendModeModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        const int row = index.row();
        // Both checks are needed: the set map is read live while the entries date from the last
        // loadData, so either can be the shorter one.
        if (!setAt(row) || row >= rowCount() || index.column() != 0)
            return QVariant();
        // Shows the name without its folder, so two rows can look alike and still point to
        // different files; filePath tells them apart.
        return m_files[static_cast<size_t>(row)].fileName();
    }
    return editorRole(role, -360.0, 360.0);
}

Qt::ItemFlags CustomPlanarBlendModeModel::flags(const QModelIndex&) const {
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

bool CustomPlanarBlendModeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || index.column() != 0)
        return false;
    const int row = index.row();
    if (setCount() > 0 && row >= 0 && row < rowCount())
        m_files[static_cast<size_t>(row)].setFile(value.toString());
    Q_EMIT dataChanged(index, index);
    return true;
}

QString CustomPlanarBlendModeModel::filePath(int row) const {
    if (row < 0 || row >= rowCount())
        return QString();
    return m_files[static_cast<size_t>(row)].filePath();
}

bool CustomPlanarBlendModeModel::isValid() const {
    if (!m_configuration)
        return true;
    // Looks at the maps installed in the blends, not at the entries, so a path set through setData
    // counts only after pushData has installed it.
    for (const auto& entry : m_configuration->getSets())
        if (layoutFileOf(*entry.second).empty())
            return false;
    return true;
}

void CustomPlanarBlendModeModel::pushData() {
    forEachSetRow(rowCount(), [this](int row, PlyraControl::Set& set) {
        const QString path = m_files[static_cast<size_t>(row)].filePath();
        // Taken anew for each set and released when the callback returns or the reader throws, so
        // other users of the lock can get in between two files.
        const std::lock_guard<CriticalSectionLock> held(blendLockOf(set));
        // An empty entry leaves the set's present map in place; clearing a path therefore does not
        // remove a map.
        if (!path.isEmpty())
            set.getBlend()->setCustomPlanarScreenToChannelMap(
                Blend::createCustomPlanarScreenToChannelMap(path.toStdWString()));
    });
}

QVariant CustomPlanarBlendModeModel::horizontalHeader(int section, int role) const {
    if (section != 0)
        return QVariant();
    if (role == Qt::DisplayRole)
        return tr("UV File");
    if (role == Qt::ToolTipRole)
        return columnToolTip(tr("Path to UV File"),
                             tr("The UV Layout File maps channel points to the screen parameterization."));
    return QVariant();
}
