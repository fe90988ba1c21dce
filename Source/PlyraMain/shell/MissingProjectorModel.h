#pragma once

#include "PlyraMain/Export.h"
#include <QAbstractTableModel>
#include <QString>
#include <QVariant>
#include <string>
#include <vector>

class Device;

/// The table behind the "Unable to find projectors" dialog: one row per projector of an opened
/// document that could not be reached, with a check box (column 0), the name (1), the location
/// (2, struck through and followed by the new one once an action is chosen) and the action's
/// status icon (3). Columns 1 and 2 are rich text; the name and a replacement's location are
/// escaped before they enter it. The row count is fixed at construction. UI thread only.
class PLYRAMAIN_EXPORT MissingProjectorModel : public QAbstractTableModel {
public:
    /// One projector that could not be reached.
    struct MissingDevice {
        std::wstring name;       // as shown
        std::wstring uid;        // the projector identifier
        std::wstring deviceXml;  // the stored device description, an XML fragment
    };

    enum SelectionActionEnum { NoAction = 0, Replace = 1, UseOffline = 2, Remove = 3 };

    /// One row.
    struct MissingProjector {
        std::wstring name;
        std::wstring uid;
        std::wstring deviceXml;
        bool selected = false;
        SelectionActionEnum action = NoAction;
        Device* replacement = nullptr;  // borrowed: the device manager owns it
    };

    explicit MissingProjectorModel(const std::vector<MissingDevice>& devices, QObject* parent = nullptr);
    ~MissingProjectorModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    /// Always 4.
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    /// Column 0 checkable and enabled, the others enabled only.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    /// Only the check-state role: column 0 sets `selected` (fully checked only), column 3 the
    /// action. Reports columns 2 to 3 of the row as changed.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    int getNumberSelectedProjectors() const;
    /// The `selected` flags in row order.
    std::vector<bool> getProjectorsSelectedState() const;
    /// NoAction for a row outside the model.
    SelectionActionEnum getSelectionAction(int row) const;
    /// Null for a row outside the model.
    Device* getReplacement(int row) const;
    /// Sets the action of `row`, which must be a row of the model, and reports columns 2 to 3.
    void setAction(int row, SelectionActionEnum action);
    /// Stores the (borrowed, possibly null) replacement of `row` without a change report; a row
    /// outside the model is ignored.
    void setReplacement(int row, Device* device);

    /// The location a stored device description names: "address:port", else the named pipe,
    /// else empty. The text is taken as it stands in the XML (it is markup-safe already).
    static QString locationOf(const QString& deviceXml);

private:
    bool isRow(int row) const { return row >= 0 && row < static_cast<int>(m_rows.size()); }
    QString locationText(const MissingProjector& row) const;
    void reportRowChanged(int row);

    std::vector<MissingProjector> m_rows;
};
