/*
 * Adapts a control-library list model to Qt's model interface: views ask for counts and cell data,
 * and the requests are forwarded to the shared business model, with nothing cached here.
 */
#include "PlyraMain/shell/HVLQAbstractListModel.h"

#include "PlyraControl/document/IAbstractListModel.h"
#include "Common/HalvaneException.h"
#include <utility>

HVLQAbstractListModel::HVLQAbstractListModel(std::shared_ptr<IAbstractListModel> model) : m_model(std::move(model)) {
    // The other methods dereference the pointer unchecked, so null must be refused here.
    if (!m_model)
        HALVANE_THROW(HalvaneExceptionRuntime,
                      L"model equals nullptr - Expected valid business-logic model at construction time");
}

HVLQAbstractListModel::~HVLQAbstractListModel() = default;

int HVLQAbstractListModel::rowCount(const QModelIndex&) const {
    return m_model->itemCount();
}

QVariant HVLQAbstractListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    // A virtual call, so an override changes the display and edit text together.
    return textForRow(index.row());
}

QString HVLQAbstractListModel::textForRow(int row) const {
    return QString::number(m_model->toModelValue(row), 10);
}

std::shared_ptr<IAbstractListModel> HVLQAbstractListModel::getModel() const {
    return m_model;
}
