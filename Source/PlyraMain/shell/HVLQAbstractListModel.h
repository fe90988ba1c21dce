#pragma once

#include "PlyraMain/Export.h"
#include <QAbstractListModel>
#include <QString>
#include <QVariant>
#include <memory>

class IAbstractListModel;

/// Shows a list model of the control library in a Qt view: one row per item, the item's model
/// value in decimal as its text (display and edit roles). The business-logic model is fixed at
/// construction and never null. UI thread only.
class PLYRAMAIN_EXPORT HVLQAbstractListModel : public QAbstractListModel {
public:
    /// Raises HalvaneExceptionRuntime for a null model.
    explicit HVLQAbstractListModel(std::shared_ptr<IAbstractListModel> model);
    ~HVLQAbstractListModel() override;

    /// The business model's item count; the parent is ignored.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    /// textForRow of the index's row for the display and edit roles; invalid for the others.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    /// The row's text; derived models may show other texts than the decimal value.
    virtual QString textForRow(int row) const;

    /// The business-logic model, to read the chosen value back.
    std::shared_ptr<IAbstractListModel> getModel() const;

private:
    std::shared_ptr<IAbstractListModel> m_model;
};
