// SPDX-License-Identifier: MIT
// The report list on screen: a model that reads each row's text and mark from the window's
// report list when the view asks, and the list control that shows it in columns.
#pragma once

#include <QAbstractListModel>
#include <QListView>

#include "catalogue/ReportList.h"
#include "intake/ReportFiles.h"

namespace morvanta {

/// Rows of `list`, named by the reports of `reports`; both stay the window's, and every mark set
/// through the model is set in `list`. Nothing is kept per row: a large day has thousands.
class TReportListModel : public QAbstractListModel {
    Q_OBJECT

public:
    /// Shows no rows until reload(), so it may be made while the start-up still builds the list.
    TReportListModel(ReportListModel& list, const ReportNameList& reports, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    /// Takes up the list anew after it was rebuilt or replaced: rows, texts and marks.
    void reload();
    bool isChecked(int row) const;
    /// Sets the mark of one entry (blank ones too, as a click can); false for no such row.
    bool setChecked(int row, bool checked);
    /// Check ALL: every report entry checked, blank entries unchecked.
    void checkAll();
    /// Clear ALL.
    void clearAll();

private:
    void marksChanged();

    ReportListModel& list_;
    const ReportNameList& reports_;
    int rows_ = 0;  ///< the rows the views know of, until the next reload()
};

/// The report list control: the list view with the row-wise calls the window's handlers use.
class TReportListBox : public QListView {
    Q_OBJECT

public:
    using QListView::QListView;

    /// Rows of the model, 0 without one.
    int count() const;
    /// The current row, -1 when there is none.
    int currentRow() const;
    /// Makes `row` current and the one selected entry (none for a row out of range).
    void setCurrentRow(int row);
    /// The model index of `row` (invalid out of range).
    QModelIndex indexOfRow(int row) const;

signals:
    /// The current row changed (-1: none).
    void currentRowChanged(int row);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
};

}  // namespace morvanta
