#pragma once

#include "PlyraMain/Export.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <string>
#include <vector>

/// One recorded diagnostics session: a dated folder below the diagnostics folder.
struct DiagnosticSessionInfo {
    /// The folder's name up to its last dot.
    std::wstring name;
    /// "YYYY/MM/DD hh:mm" for a folder named by its date stamp, else `name`.
    std::wstring date;
    /// The newest document file of the session's "Data" folder (file name only), or empty.
    std::wstring document;
    /// Every file below the folder, in bytes.
    std::int64_t sizeBytes = 0;
    /// The folder's own name, which is what gets zipped (it may hold a dot).
    std::wstring folder;
};

/// The sessions below `diagnosticsFolder`, newest first by folder name; empty when the folder
/// does not exist. A session whose information cannot be read is left out. Documents are
/// files whose extension (dot included) equals `documentExtension`.
PLYRAMAIN_EXPORT std::vector<DiagnosticSessionInfo> readDiagnosticSessions(const std::wstring& diagnosticsFolder,
                                                                           const std::wstring& documentExtension);

/// A read-only table of sessions: date, document ("None" in the disabled text colour when
/// there is none) and size in whole kilobytes. UI thread only.
class PLYRAMAIN_EXPORT DiagnosticSessionsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit DiagnosticSessionsModel(std::vector<DiagnosticSessionInfo> sessions, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const std::vector<DiagnosticSessionInfo>& sessions() const { return m_sessions; }

private:
    std::vector<DiagnosticSessionInfo> m_sessions;
};
