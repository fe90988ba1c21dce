#include "Qt/HVLQtGui/NumericalTableView.h"

#include "Qt/HVLQtGui/MessageBoxes.h"
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSettings>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

const char* const kSelectionText = "To copy or paste multiple items, select a rectangular-shaped array of cells.";
const char* const kRowLengthText = "To paste, each row of data in the clipboard must be the same length.";
const char* const kNumericalText = "To paste, the clipboard must contain only numerical data.";
const char* const kSwapText = "To swap rows, fully select two rows.";
const char* const kDeveloperText = "o\\/o\n  ~       No!";

bool developerMode() {
    return QSettings().value(QStringLiteral("developerMode"), false).toBool();
}

QStringList cellsOf(const QString& row) {
    return row.trimmed().split(QLatin1Char('\t'), Qt::KeepEmptyParts);
}

}  // namespace

PasteAware::~PasteAware() = default;

NumericalTableView::NumericalTableView(QWidget* parent) : QTableView(parent) {
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("NumericalTableView"));
    }
    resize(400, 300);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    horizontalHeader()->setMinimumSectionSize(35);
    horizontalHeader()->setStretchLastSection(true);
}

NumericalTableView::~NumericalTableView() = default;

void NumericalTableView::setSelectionModel(QItemSelectionModel* selectionModel) {
    QTableView::setSelectionModel(selectionModel);
    if (selectionModel) {
        connect(selectionModel, &QItemSelectionModel::selectionChanged, this,
                qOverload<>(&NumericalTableView::selectionChanged));
    }
}

SelectionSummary NumericalTableView::summarizeSelection() const {
    SelectionSummary summary;
    if (!selectionModel() || !model()) {
        return summary;
    }
    const QModelIndexList indexes = selectionModel()->selectedIndexes();
    if (indexes.isEmpty()) {
        return summary;
    }
    summary.top = INT_MAX;
    summary.left = INT_MAX;
    for (const QModelIndex& index : indexes) {
        summary.top = std::min(summary.top, index.row());
        summary.bottom = std::max(summary.bottom, index.row());
        summary.left = std::min(summary.left, index.column());
        summary.right = std::max(summary.right, index.column());
    }
    // Counts per row and column of the bounding box; 0 for the rows and columns not selected.
    std::vector<int> cellsPerRow(summary.bottom - summary.top + 1, 0);
    std::vector<int> cellsPerColumn(summary.right - summary.left + 1, 0);
    for (const QModelIndex& index : indexes) {
        ++cellsPerRow[index.row() - summary.top];
        ++cellsPerColumn[index.column() - summary.left];
    }
    summary.rowCount = int(std::count_if(cellsPerRow.begin(), cellsPerRow.end(), [](int n) { return n > 0; }));

    const Qt::ItemFlags editable = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
    int editableColumns = 0;
    for (int c = 0; c < model()->columnCount(); ++c) {
        if ((model()->flags(model()->index(0, c)) & editable) == editable) {
            ++editableColumns;
        }
    }
    summary.isRectangular = true;
    summary.isFullRows = true;
    for (const int count : cellsPerRow) {
        if (count == 0) {
            continue;
        }
        if (count != summary.right - summary.left + 1) {
            summary.isRectangular = false;
        }
        if (count != editableColumns) {
            summary.isFullRows = false;
        }
    }
    // Whole rows count as rectangular even with other rows between them.
    if (summary.isRectangular && !summary.isFullRows) {
        for (const int count : cellsPerColumn) {
            if (count != 0 && count != summary.bottom - summary.top + 1) {
                summary.isRectangular = false;
            }
        }
    }
    return summary;
}

void NumericalTableView::resizeColumns(int newWidth) {
    if (!model() || model()->columnCount() == 0) {
        return;
    }
    if (newWidth <= 0) {
        newWidth = width();
    }
    const int columns = model()->columnCount();
    int columnWidth = newWidth / columns;
    const int minimum = horizontalHeader()->minimumSectionSize();
    if (columnWidth < minimum) {
        columnWidth = minimum;
        newWidth = columns * minimum;
    }
    for (int c = 0; c < columns - 1; ++c) {
        setColumnWidth(c, columnWidth);
    }
    setColumnWidth(columns - 1, newWidth - columnWidth * (columns - 1));
}

void NumericalTableView::copy() {
    const SelectionSummary summary = summarizeSelection();
    if (!summary.isRectangular) {
        warn(developerMode() ? QString::fromUtf8(kDeveloperText) : QString::fromUtf8(kSelectionText));
        return;
    }
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) {
        if (QWidget* editor = indexWidget(index)) {
            commitData(editor);
        }
    }
    QString text;
    for (int row = summary.top; row <= summary.bottom; ++row) {
        for (int column = summary.left; column <= summary.right; ++column) {
            text += model()->data(model()->index(row, column), Qt::EditRole).toString();
            text += QLatin1Char('\t');
        }
        text += QLatin1Char('\n');
    }
    QApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void NumericalTableView::paste() {
    const SelectionSummary summary = summarizeSelection();
    if (!summary.isRectangular) {
        warn(developerMode() ? QString::fromUtf8(kDeveloperText) : QString::fromUtf8(kSelectionText));
        return;
    }
    const int selectedRows = summary.bottom - summary.top + 1;
    const int selectedColumns = summary.right - summary.left + 1;

    const QStringList lines =
        QApplication::clipboard()->text(QClipboard::Clipboard).trimmed().split(QLatin1Char('\n'), Qt::KeepEmptyParts);
    std::vector<QStringList> clipboardRows;
    clipboardRows.reserve(lines.size());
    for (const QString& line : lines) {
        clipboardRows.push_back(cellsOf(line));
    }
    const int d = int(clipboardRows.size());
    const int n = clipboardRows.front().size();
    // Everything is checked before anything is written.
    for (const QStringList& cells : clipboardRows) {
        if (cells.size() != n) {
            warn(QString::fromUtf8(kRowLengthText));
            return;
        }
        for (const QString& cell : cells) {
            bool isNumber = false;
            cell.toDouble(&isNumber);
            if (!isNumber) {
                warn(QString::fromUtf8(kNumericalText));
                return;
            }
        }
    }

    QAbstractItemModel* target = model();
    int rows = 0;
    int columns = 0;
    if (selectedRows % d == 0 && selectedColumns % n == 0) {
        rows = selectedRows;
        columns = selectedColumns;
    } else {
        rows = std::min(d, target->rowCount() - summary.top);
        columns = std::min(n, target->columnCount() - summary.left);
    }

    // All rows but the last are written silently; the last one, written with the signals as
    // they were, tells the attached views and listeners, so they redraw once and not per cell.
    auto* pasteAware = dynamic_cast<PasteAware*>(target);
    const bool wasBlocked = target->blockSignals(true);
    if (pasteAware) {
        pasteAware->beginPaste();
    }
    for (int j = 0; j < rows - 1; ++j) {
        writeRow(summary.top, summary.left, j, columns, clipboardRows, n);
    }
    if (pasteAware) {
        pasteAware->endPaste();
    }
    target->blockSignals(wasBlocked);
    writeRow(summary.top, summary.left, rows - 1, columns, clipboardRows, n);

    const QItemSelection written(target->index(summary.top, summary.left),
                                 target->index(summary.top + rows - 1, summary.left + columns - 1));
    selectionModel()->select(written, QItemSelectionModel::ClearAndSelect);
    viewport()->update();
}

void NumericalTableView::writeRow(int top, int left, int row, int columns,
                                  const std::vector<QStringList>& clipboardRows, int clipboardColumns) {
    const QStringList& cells = clipboardRows[row % clipboardRows.size()];
    QAbstractItemModel* target = model();
    for (int k = 0; k < columns; ++k) {
        const QModelIndex index = target->index(top + row, left + k);
        if (index.isValid()) {
            target->setData(index, cells[k % clipboardColumns], Qt::EditRole);
        }
    }
}

void NumericalTableView::swapRows() {
    const SelectionSummary summary = summarizeSelection();
    if (!summary.isFullRows || summary.rowCount != 2) {
        warn(developerMode() ? QString::fromUtf8(kDeveloperText) : QString::fromUtf8(kSwapText));
        return;
    }
    QAbstractItemModel* target = model();
    for (int column = summary.left; column <= summary.right; ++column) {
        const QModelIndex upper = target->index(summary.top, column);
        const QModelIndex lower = target->index(summary.bottom, column);
        const QVariant upperValue = target->data(upper, Qt::EditRole);
        const QVariant lowerValue = target->data(lower, Qt::EditRole);
        target->setData(upper, lowerValue, Qt::EditRole);
        target->setData(lower, upperValue, Qt::EditRole);
    }
    viewport()->update();
}

void NumericalTableView::keyPressEvent(QKeyEvent* event) {
    if (!model()) {
        event->ignore();
        return;
    }
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut)) {
        copy();
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else {
        QTableView::keyPressEvent(event);
    }
}

void NumericalTableView::resizeEvent(QResizeEvent* event) {
    if (model() && event->size().width() != event->oldSize().width()) {
        resizeColumns(event->size().width());
    }
    QTableView::resizeEvent(event);
}

void NumericalTableView::selectionChanged() {
    const SelectionSummary summary = summarizeSelection();
    const bool copyable = summary.isRectangular;
    const bool pasteable = summary.isRectangular;
    const bool swappable = summary.isFullRows && summary.rowCount == 2;
    const bool copyableChangedNow = copyable != m_copyable;
    const bool pasteableChangedNow = pasteable != m_pasteable;
    const bool swappableChangedNow = swappable != m_swappable;
    m_copyable = copyable;
    m_pasteable = pasteable;
    m_swappable = swappable;
    if (copyableChangedNow) {
        Q_EMIT copyableChanged(copyable);
    }
    if (pasteableChangedNow) {
        Q_EMIT pasteableChanged(pasteable);
    }
    if (swappableChangedNow) {
        Q_EMIT swappableChanged(swappable);
    }
}

void NumericalTableView::warn(const QString& text) const {
    showWarningMessage(QApplication::activeWindow(), QCoreApplication::applicationName(), text, QMessageBox::Close,
                       QMessageBox::NoButton);
}
