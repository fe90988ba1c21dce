#pragma once

#include "PlyraMain/Export.h"
#include <QAbstractListModel>
#include <QColor>
#include <QVariant>

// The option lists of the alignment test patterns, shown in the tool combos of the ribbon and
// of the new-file options: fill colour, line colour, grid density (and the shorter one of pose
// patterns) and point size. Every row is a constant: the display and edit roles give its text,
// the decoration role the combo button's icon, the user role (fill and line colour only) the
// menu's icon; any other role or row gives an invalid value. The static functions turn a chosen
// row into what the drawing and the projector expect. UI thread only (the icons are pixmaps).

/// "Black", "Gray", "White", "Off"; default row 0.
class PLYRAMAIN_EXPORT TestPatternFillColorModel : public QAbstractListModel {
    Q_OBJECT

public:
    TestPatternFillColorModel();
    ~TestPatternFillColorModel() override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    static int getDefaultIndex();
    /// The projector's internal pattern for a fill row: 1 gives 4, 2 gives 3, 3 gives 0, every
    /// other row 5.
    static int getInternalTestPatternFromIndex(int row);
};

/// "Red" to "Black" and "Alternating"; default row 8.
class PLYRAMAIN_EXPORT TestPatternLineColorModel : public QAbstractListModel {
    Q_OBJECT

public:
    TestPatternLineColorModel();
    ~TestPatternLineColorModel() override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    static int getDefaultIndex();
};

/// "Borders", "Coarse", "Medium", "Fine", "Grid Lines"; default row 4.
class PLYRAMAIN_EXPORT TestPatternGridDensityModel : public QAbstractListModel {
    Q_OBJECT

public:
    TestPatternGridDensityModel();
    ~TestPatternGridDensityModel() override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    static int getDefaultIndex();
    /// The row kept to 0..4.
    static int getGridDensityFromIndex(int row);
};

/// "Coarse", "Medium", "Fine" for pose patterns; default row 2.
class PLYRAMAIN_EXPORT PoseTestPatternGridDensityModel : public QAbstractListModel {
    Q_OBJECT

public:
    PoseTestPatternGridDensityModel();
    ~PoseTestPatternGridDensityModel() override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    static int getDefaultIndex();
};

/// "Small", "Medium", "Large"; default row 2.
class PLYRAMAIN_EXPORT TestPatternPointSizeModel : public QAbstractListModel {
    Q_OBJECT

public:
    TestPatternPointSizeModel();
    ~TestPatternPointSizeModel() override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    static int getDefaultIndex();
    /// 1 for row 0 or less, 2 for row 1, 4 for the others.
    static int getPointSizeFromIndex(int row);
};

/// The opaque colour of a line-colour row (black for "Alternating"); green outside 0..8.
PLYRAMAIN_EXPORT QColor testPatternColourToQColor(int row);

/// The line-colour row of a test-pattern colour code of the drawing (1 blue, 2 green, 3 cyan,
/// 4 red, 5 magenta, 6 yellow, 7 white, 8 black, 9 alternating); row 1 ("Green") for any other.
PLYRAMAIN_EXPORT int testPatternColourToRow(int colourCode);
