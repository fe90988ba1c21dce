#pragma once

#include "PlyraControl/Export.h"

/// A list of integer model values that a view shows row by row (the main window wraps it in a
/// Qt list model).
class PLYRACONTROL_EXPORT IAbstractListModel {
public:
    /// Number of rows.
    virtual int itemCount() const = 0;
    /// The model value of a row.
    virtual int toModelValue(int row) const = 0;
    /// The first row holding the value, or -1.
    virtual int fromModelValue(int value) const = 0;
    /// The row to select first, or -1.
    virtual int getDefaultIndex() const = 0;
    virtual ~IAbstractListModel();
};
