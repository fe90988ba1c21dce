/*
 * Supplies the rows, vertical headers and editor limits shared by tables with one row per set,
 * leaving columns and cell contents to subclasses. Rows are positions in the configuration's set
 * map and are looked up again on each call, so a row number means the same set only while the map
 * is unchanged. For a push, a subclass walks the sets with forEachSetRow and takes blendLockOf
 * inside its callback, because the walk itself locks nothing.
 */
#include "PlyraMain/dialogs/BlendSetTableModel.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/InterSet.h"
#include "PlyraControl/document/Set.h"
#include "Common/CriticalSectionLock.h"

#include <iterator>
#include <memory>

BlendSetTableModel::BlendSetTableModel(QObject* parent, PlyraControl::Configuration* configuration)
    : QAbstractTableModel(parent), m_configuration(configuration) {}

BlendSetTableModel::~BlendSetTableModel() = default;

QVariant BlendSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::TextAlignmentRole)
        return kAlignment;
    if (orientation == Qt::Horizontal)
        return horizontalHeader(section, role);
    if (role != Qt::DisplayRole)
        return QVariant();
    const PlyraControl::Set* set = setAt(section);
    return set ? QVariant(QString::fromStdWString(set->getName())) : QVariant();
}

QString BlendSetTableModel::columnToolTip(const QString& title, const QString& description) {
    return QStringLiteral("<table><tr><td /><td><b>") + title + QStringLiteral("</b><p>") + description +
           QStringLiteral("</td></tr></table>");
}

void BlendSetTableModel::refresh() {
    const int count = setCount();
    // Without sets the last section would be -1, so the header signal is skipped; the reset below
    // still runs and makes views query everything again.
    if (count > 0)
        Q_EMIT headerDataChanged(Qt::Vertical, 0, count - 1);
    beginResetModel();
    endResetModel();
}

PlyraControl::Set* BlendSetTableModel::setAt(int row) const {
    if (!m_configuration || row < 0)
        return nullptr;
    const PlyraControl::SetMap& sets = m_configuration->getSets();
    if (row >= static_cast<int>(sets.size()))
        return nullptr;
    // The map has no index access, so this steps through it from the start; the returned set stays
    // owned by the map.
    return std::next(sets.begin(), row)->second.get();
}

int BlendSetTableModel::setCount() const {
    return m_configuration ? m_configuration->getSetCount() : 0;
}

QVariant BlendSetTableModel::editorRole(int role, double minimum, double maximum) {
    switch (role) {
    case Qt::TextAlignmentRole: return kAlignment;
    case DecimalsRole: return 4;
    case MinimumRole: return minimum;
    case MaximumRole: return maximum;
    case SingleStepRole: return 1;
    default: return QVariant();
    }
}

CriticalSectionLock& BlendSetTableModel::blendLockOf(const PlyraControl::Set& set) const {
    const std::shared_ptr<PlyraControl::InterSet> interSet = set.getInterSet().lock();
    CriticalSectionLock* lock = interSet ? interSet->getBlendLock() : nullptr;
    // The fallback dereferences the configuration, so call this only with one present, as
    // callbacks of forEachSetRow do.
    return lock ? *lock : *m_configuration->getBlendLock();
}

void BlendSetTableModel::forEachSetRow(int rows,
                                       const std::function<void(int row, PlyraControl::Set& set)>& push) const {
    if (!m_configuration)
        return;
    int row = 0;
    for (const auto& entry : m_configuration->getSets()) {
        // A model that holds 2 rows while the map has 3 sets gets rows 0 and 1 only, which keeps a
        // callback inside its own row storage.
        if (row >= rows)
            break;
        push(row++, *entry.second);
    }
}
