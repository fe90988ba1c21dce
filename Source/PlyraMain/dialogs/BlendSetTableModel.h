#pragma once

#include "PlyraMain/Export.h"
#include <QAbstractTableModel>
#include <QString>
#include <QVariant>

#include <functional>

class CriticalSectionLock;

namespace PlyraControl {
class Configuration;
class Set;
}  // namespace PlyraControl

/// What the blend mode dialog's tables share: one row per set of the configuration, in the
/// order of its set map (by projector identifier), the set names as the vertical header, cells
/// and headers left-aligned and vertically centred, and the editor roles of the numeric table
/// view. The configuration is borrowed and outlives the model.
///
/// Thread rule: the model lives on the UI thread; only a subclass's pushData runs on a worker
/// thread while the UI thread waits for it. pushData reads the model's own values, which
/// nothing edits meanwhile, and writes each set's blend under the configuration's blend lock,
/// the lock the blend calculation and the renderer hold while they read the blends.
class PLYRAMAIN_EXPORT BlendSetTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    /// The editor roles the numeric table view's delegate reads.
    enum EditorRole { DecimalsRole = Qt::UserRole, MinimumRole = 257, MaximumRole = 258, SingleStepRole = 259 };
    /// Left, vertically centred.
    static constexpr int kAlignment = Qt::AlignLeft | Qt::AlignVCenter;

    BlendSetTableModel(QObject* parent, PlyraControl::Configuration* configuration);
    ~BlendSetTableModel() override;

    /// Text alignment for either orientation, the set names vertically; horizontal display and
    /// tool tips come from horizontalHeader.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    /// The rich tool tip of a column: title in bold, description below.
    static QString columnToolTip(const QString& title, const QString& description);

public Q_SLOTS:
    /// Announces the set names and the whole table anew; re-reads nothing.
    void refresh();

protected:
    /// The horizontal header of a column for the display and tool-tip roles; invalid otherwise.
    virtual QVariant horizontalHeader(int section, int role) const = 0;
    /// The row-th set of the set map, or null past the end.
    PlyraControl::Set* setAt(int row) const;
    int setCount() const;
    /// The editor roles (decimals 4, minimum, maximum, step 1) and the alignment; invalid for
    /// any other role.
    static QVariant editorRole(int role, double minimum, double maximum);
    /// The blend lock the set's inter-set state names (the configuration's own once the state
    /// is gone): the pushes hold it around each set's write.
    CriticalSectionLock& blendLockOf(const PlyraControl::Set& set) const;
    /// Calls `push` for the sets in map order with their rows, up to `rows` of them.
    void forEachSetRow(int rows, const std::function<void(int row, PlyraControl::Set& set)>& push) const;

    PlyraControl::Configuration* m_configuration;  // borrowed
};
