#pragma once

#include "PlyraMain/Export.h"
#include "PlyraMain/dialogs/BlendSetTableModel.h"

#include <QFileInfo>

#include <vector>

/// The "Custom Planar" table: per set, the UV layout file its blend's custom planar map was
/// read from (shown by file name, column "UV File"), or an empty entry. Shown read-only; a
/// paste still writes an entry through setData. Thread rule: that of BlendSetTableModel.
class PLYRAMAIN_EXPORT CustomPlanarBlendModeModel : public BlendSetTableModel {
    Q_OBJECT

public:
    CustomPlanarBlendModeModel(QObject* parent, PlyraControl::Configuration* configuration);
    ~CustomPlanarBlendModeModel() override;

    /// Reads every set's layout file name anew.
    void loadData();
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    /// Edit role and column 0 only: the text becomes the row's file.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    /// The full path of a row's entry; empty for an empty entry or a row out of range.
    QString filePath(int row) const;
    /// Every set's blend has a custom planar map with a file name (true without sets).
    bool isValid() const;
    /// Reads the map of every non-empty entry, in set order, and installs it under the blend
    /// lock held while the file is read. The reader's exception passes on at the first file it
    /// refuses: the sets before keep their new maps, that set and the later ones their old.
    void pushData();

protected:
    QVariant horizontalHeader(int section, int role) const override;

private:
    std::vector<QFileInfo> m_files;
};
