#pragma once

#include "PlyraMain/Export.h"
#include "PlyraMain/dialogs/BlendSetTableModel.h"
#include "PlyraControl/blend/PlanarBlendPosition.h"

#include <vector>

/// The "Wallpaper (Advanced)" table: per set, the cell its channel covers on the planar blend
/// canvas as columns "Left", "Right", "Top", "Bottom", shown and edited in percent of the
/// canvas (-100 % to 200 %). The positions are copied from the blends once and reach them
/// again only through pushData. Thread rule: that of BlendSetTableModel.
class PLYRAMAIN_EXPORT AdvancedPlanarModel : public BlendSetTableModel {
    Q_OBJECT

public:
    AdvancedPlanarModel(QObject* parent, PlyraControl::Configuration* configuration);
    ~AdvancedPlanarModel() override;

    /// The configuration's set count.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    /// Edit role only: the percentage / 100, clamped to [-1, 2]. False for text that is no
    /// number (or not a number), a column past "Bottom" or a row without position.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    /// A copy of the row's position; the whole canvas (0, 0, 1, 1) for a row without one.
    PlanarBlendPosition getBlendPos(int row) const;
    /// Writes every row's position into its set's blend, one set at a time under the blend lock.
    void pushData();

protected:
    QVariant horizontalHeader(int section, int role) const override;

private:
    std::vector<PlanarBlendPosition> m_positions;
};
