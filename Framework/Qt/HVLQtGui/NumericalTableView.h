#pragma once

#include "Qt/HVLQtGui/Export.h"
#include <QStringList>
#include <QTableView>
#include <vector>

/// Implemented by a table model that wants to hear when a paste into it begins and ends.
class HVLQTGUI_EXPORT PasteAware {
public:
    virtual ~PasteAware();
    virtual void beginPaste() = 0;
    virtual void endPaste() = 0;
};

/// What the current selection of a NumericalTableView covers.
struct SelectionSummary {
    int top = -1;      // smallest selected row, -1 for an empty selection
    int bottom = -1;   // largest selected row
    int left = -1;     // smallest selected column
    int right = -1;    // largest selected column
    int rowCount = 0;  // distinct selected rows
    /// The selection fills top..bottom x left..right, or consists of whole rows.
    bool isRectangular = false;
    /// Every selected row is selected across all editable columns.
    bool isFullRows = false;
};

/// A table view for grids of numbers: copies and pastes rectangular blocks through the
/// clipboard as tab-separated text, swaps two selected rows and keeps its columns even. Its
/// three signals tell the owner whether the selection can be copied, pasted into or swapped.
/// Refusals are warnings with the application name as title. UI thread only.
class HVLQTGUI_EXPORT NumericalTableView : public QTableView {
    Q_OBJECT
public:
    explicit NumericalTableView(QWidget* parent = nullptr);
    ~NumericalTableView() override;

    /// Connects the new selection model's changes to the three flags.
    void setSelectionModel(QItemSelectionModel* selectionModel) override;
    /// The bounds and shape of the current selection.
    SelectionSummary summarizeSelection() const;

    bool isCopyable() const { return m_copyable; }
    bool isPasteable() const { return m_pasteable; }
    bool isSwappable() const { return m_swappable; }

public Q_SLOTS:
    /// Gives every column an even share of `newWidth` (the view's width for 0 or less), at
    /// least the header's minimum section size; the last column takes what is left.
    void resizeColumns(int newWidth = 0);
    /// Puts the selected block on the clipboard, one line per row, a tab after each cell.
    void copy();
    /// Writes the clipboard's block of numbers into the selection, repeated when the
    /// selection is a multiple of it, else once at its top-left cell.
    void paste();
    /// Swaps the values of the two fully selected rows.
    void swapRows();

Q_SIGNALS:
    void copyableChanged(bool copyable);
    void pasteableChanged(bool pasteable);
    void swappableChanged(bool swappable);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private Q_SLOTS:
    void selectionChanged();

private:
    void warn(const QString& text) const;
    void writeRow(int top, int left, int row, int columns, const std::vector<QStringList>& clipboardRows,
                  int clipboardColumns);

    bool m_copyable = false;
    bool m_pasteable = false;
    bool m_swappable = false;
};
