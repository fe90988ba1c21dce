#pragma once

#include "PlyraMain/Export.h"
#include "PlyraMain/dialogs/BlendSetTableModel.h"
#include "PlyraControl/channels/Viewport.h"

#include <vector>

/// A table of angles per set, held in degrees while the blends hold radians, and optionally
/// the position columns X, Y, Z first (not converted). Cells show four significant digits,
/// angles with a degree sign; the editor runs from -360 to 360. Thread rule: that of
/// BlendSetTableModel.
class PLYRAMAIN_EXPORT AngleBlendModeModel : public BlendSetTableModel {
    Q_OBJECT

public:
    /// Radians to degrees and back, the factors the document's angles are converted with.
    static constexpr double kDegreesPerRadian = 57.29577951308232;
    static constexpr double kRadiansPerDegree = 0.017453292519943295;

    ~AngleBlendModeModel() override;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    /// Edit role only: false for text that is no number (or not a number) and for a column or
    /// row out of range; otherwise the value is stored (clamped to [-360, 360] where the model
    /// clamps that column) and announced.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    /// The shown value of a cell (degrees for the angles); 0 out of range.
    double value(int row, int column) const;

protected:
    /// `withPosition` puts the columns X, Y, Z before the seven angle columns.
    AngleBlendModeModel(QObject* parent, PlyraControl::Configuration* configuration, bool withPosition);

    QVariant horizontalHeader(int section, int role) const override;
    /// Whether setData clamps the column to [-360, 360].
    virtual bool clamps(int column) const = 0;
    /// Empties every column.
    void clearValues();
    /// Appends one row: the position (when the model has one), then yaw, pitch and roll and the
    /// left, right, top and bottom edge angles, all in radians.
    void appendRow(const Viewport& viewport);
    /// The row's values in the blends' units: the position as shown, the angles in radians.
    Viewport rowViewport(int row, int width, int height) const;
    int storedRows() const;

private:
    int firstAngleColumn() const { return m_withPosition ? 3 : 0; }

    bool m_withPosition;
    std::vector<std::vector<double>> m_columns;  // one vector per column, entry r for row r
};

/// The "Fields of View" table: per set, the heading (yaw, pitch, roll) and the four edge
/// angles of its blend's spherical extents. Editable; loaded once at construction.
class PLYRAMAIN_EXPORT SphericalBlendModeModel : public AngleBlendModeModel {
    Q_OBJECT

public:
    SphericalBlendModeModel(QObject* parent, PlyraControl::Configuration* configuration);
    ~SphericalBlendModeModel() override;

    /// The configuration's set count.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    /// Gives every set new spherical extents at the position (0, 0, 0) with the row's angles
    /// and the extents' previous pixel size, one set at a time under the blend lock.
    void pushData();

protected:
    bool clamps(int column) const override;
};

/// The "Projector Centric" table: per set, the position, heading and edge angles of its
/// blend's pose model. Shown read-only; a paste still writes through setData.
class PLYRAMAIN_EXPORT ProjectorCentricBlendModeModel : public AngleBlendModeModel {
    Q_OBJECT

public:
    ProjectorCentricBlendModeModel(QObject* parent, PlyraControl::Configuration* configuration);
    ~ProjectorCentricBlendModeModel() override;

    /// Reads every set's pose anew.
    void loadData();
    /// The rows read by the last loadData.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    /// Gives every set a new planar pose model from its row and the previous model's pixel
    /// size; each model is built first, then installed under the blend lock.
    void pushData();

protected:
    /// X to Left FOV are clamped; Right, Top and Bottom FOV are stored as given.
    bool clamps(int column) const override;
};
