#include "PlyraMain/dialogs/AdvancedPlanarModel.h"
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/Set.h"
#include "Common/CriticalSectionLock.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

constexpr int kColumns = 4;

// The columns run left, right, top, bottom; the position's fields left, top, right, bottom.
double& field(PlanarBlendPosition& position, int column) {
    switch (column) {
    case 0: return position.left;
    case 1: return position.right;
    case 2: return position.top;
    default: return position.bottom;
    }
}

}  // namespace

AdvancedPlanarModel::AdvancedPlanarModel(QObject* parent, PlyraControl::Configuration* configuration)
    : BlendSetTableModel(parent, configuration) {
    if (!configuration)
        return;
    for (const auto& entry : configuration->getSets())
        m_positions.push_back(entry.second->getBlend()->getPlanarBlendPosition());
}

AdvancedPlanarModel::~AdvancedPlanarModel() = default;

int AdvancedPlanarModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : setCount();
}

int AdvancedPlanarModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant AdvancedPlanarModel::data(const QModelIndex& index, int role) const {
    const int row = index.row();
    if (!setAt(row) || row >= static_cast<int>(m_positions.size()))
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        if (index.column() < 0 || index.column() >= kColumns)
            return QVariant();
        PlanarBlendPosition position = m_positions[static_cast<size_t>(row)];
        const double percent = field(position, index.column()) * 100.0;
        if (role == Qt::EditRole)
            return percent;
        return QString::number(percent, 'g', 4) + QLatin1Char('%');
    }
    return editorRole(role, -100.0, 200.0);
}

Qt::ItemFlags AdvancedPlanarModel::flags(const QModelIndex&) const {
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

bool AdvancedPlanarModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole)
        return false;
    bool ok = false;
    const double percent = value.toDouble(&ok);
    const int row = index.row();
    if (!ok || std::isnan(percent) || index.column() < 0 || index.column() >= kColumns || row < 0 ||
        row >= static_cast<int>(m_positions.size()))
        return false;
    field(m_positions[static_cast<size_t>(row)], index.column()) = std::clamp(percent / 100.0, -1.0, 2.0);
    Q_EMIT dataChanged(index, index);
    return true;
}

PlanarBlendPosition AdvancedPlanarModel::getBlendPos(int row) const {
    if (row < 0 || row >= static_cast<int>(m_positions.size()))
        return PlanarBlendPosition();
    return m_positions[static_cast<size_t>(row)];
}

void AdvancedPlanarModel::pushData() {
    forEachSetRow(static_cast<int>(m_positions.size()), [this](int row, PlyraControl::Set& set) {
        const std::lock_guard<CriticalSectionLock> held(blendLockOf(set));
        set.getBlend()->setPlanarBlendPosition(m_positions[static_cast<size_t>(row)]);
    });
}

QVariant AdvancedPlanarModel::horizontalHeader(int section, int role) const {
    static const char* const headers[kColumns] = {"Left", "Right", "Top", "Bottom"};
    if (role != Qt::DisplayRole || section < 0 || section >= kColumns)
        return QVariant();
    return tr(headers[section]);
}
