/*
 * Reads the session folders from disk into a list and shows that list as a three-column table. All
 * disk access happens in readDiagnosticSessions and its helpers; the model takes the finished
 * vector over and answers from memory. It never rereads the folder, so sessions added or removed
 * later need a new list and a new model.
 */
#include "PlyraMain/shell/DiagnosticSessionsModel.h"

#include <QApplication>
#include <QLocale>
#include <QPalette>

#include <algorithm>
#include <filesystem>
#include <regex>

namespace fs = std::filesystem;

namespace {

std::wstring dateOfSession(const std::wstring& name) {
    // The whole name must match, but the trailing .* lets seconds or a suffix follow, which the
    // result drops: a time part of 14-25-10 shows as 14:25. Only digits are checked, not their
    // ranges. Static, so the pattern is compiled once and not for each session.
    static const std::wregex stamp(L"([0-9]{4})-([0-9]{2})-([0-9]{2})_([0-9]{2})-([0-9]{2}).*");
    std::wsmatch m;
    if (!std::regex_match(name, m, stamp))
        return name;
    return m.str(1) + L"/" + m.str(2) + L"/" + m.str(3) + L" " + m.str(4) + L":" + m.str(5);
}

std::wstring newestDocument(const fs::path& dataFolder, const std::wstring& extension) {
    std::wstring newest;
    // A session without this folder is still listed, just without a document.
    if (!fs::is_directory(dataFolder))
        return newest;
    std::chrono::seconds newestTime{};
    bool found = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(dataFolder)) {
        if (!entry.is_regular_file() || entry.path().extension().wstring() != extension)
            continue;
        const auto time = std::chrono::duration_cast<std::chrono::seconds>(entry.last_write_time().time_since_epoch());
        // The first match is taken whatever its time: the file clock's epoch is up to the library
        // and times may be negative, so comparing with the initial zero could pass over every
        // file. Times are cut to whole seconds, and on a tie the file met first stays.
        if (!found || time > newestTime) {
            found = true;
            newestTime = time;
            newest = entry.path().filename().wstring();
        }
    }
    return newest;
}

DiagnosticSessionInfo readSession(const fs::path& folder, const std::wstring& extension) {
    DiagnosticSessionInfo info;
    info.folder = folder.filename().wstring();
    // Only the last dot counts: "a.b.c" gives the name "a.b", and a folder without a dot keeps its
    // whole name.
    const size_t dot = info.folder.rfind(L'.');
    info.name = dot == std::wstring::npos ? info.folder : info.folder.substr(0, dot);
    info.date = dateOfSession(info.name);
    info.document = newestDocument(folder / "Data", extension);
    // Covers all levels, the "Data" folder included. An error here throws, and the caller then
    // drops the whole session instead of showing a partial size.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            info.sizeBytes += static_cast<std::int64_t>(entry.file_size());
    return info;
}

}  // namespace

std::vector<DiagnosticSessionInfo> readDiagnosticSessions(const std::wstring& diagnosticsFolder,
                                                          const std::wstring& documentExtension) {
    std::vector<DiagnosticSessionInfo> sessions;
    std::error_code error;
    // The overload with an error code makes a missing folder an empty result, not an exception.
    if (!fs::is_directory(diagnosticsFolder, error))
        return sessions;
    for (const fs::directory_entry& entry : fs::directory_iterator(diagnosticsFolder, error)) {
        // The try stands inside the loop so that a failing session costs its own row and not the
        // rest.
        try {
            if (entry.is_directory())
                sessions.push_back(readSession(entry.path(), documentExtension));
        } catch (...) {
            // A session that cannot be read is left out.
        }
    }
    // Listings are not sorted here; session folders are named by their date stamp.
    std::sort(sessions.begin(), sessions.end(),
              [](const DiagnosticSessionInfo& a, const DiagnosticSessionInfo& b) { return a.folder > b.folder; });
    return sessions;
}

DiagnosticSessionsModel::DiagnosticSessionsModel(std::vector<DiagnosticSessionInfo> sessions, QObject* parent)
    : QAbstractTableModel(parent), m_sessions(std::move(sessions)) {}

int DiagnosticSessionsModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a flat table have no children; only the invalid root
    // index has rows.
    return parent.isValid() ? 0 : static_cast<int>(m_sessions.size());
}

int DiagnosticSessionsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant DiagnosticSessionsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const DiagnosticSessionInfo& session = m_sessions[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0: return QString::fromStdWString(session.date);
        case 1: return session.document.empty() ? QStringLiteral("None") : QString::fromStdWString(session.document);
        // Whole division rounds down: 1535 bytes show as "1 KB" and anything below 1024 as "0 KB".
        case 2: return QLocale().toString(static_cast<qlonglong>(session.sizeBytes / 1024)) + " KB";
        default: return {};
        }
    }
    // The same condition as for the "None" text above, so the two must change together. The
    // palette is read at each call and so follows a change of theme.
    if (role == Qt::ForegroundRole && index.column() == 1 && session.document.empty())
        return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
    return {};
}

QVariant DiagnosticSessionsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Row headers stay blank; the base class would number them.
    if (orientation != Qt::Horizontal)
        return {};
    // Must come before the test below, which turns away every role but the display one.
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0: return tr("Date");
    case 1: return tr("Document");
    case 2: return tr("Size");
    default: return {};
    }
}

Qt::ItemFlags DiagnosticSessionsModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}
