// SPDX-License-Identifier: MIT
// The report list model and its list control.
#include "app/ReportListModel.h"

#include <QItemSelectionModel>

#include "app/Cp437Text.h"

namespace morvanta {

// Answers a view's questions about the report list straight from the window's own list, keeping
// just a row count here. reload() takes up that count inside a model reset; between reloads the
// list may be longer or shorter than the views believe, so rows are checked against its present
// size before an entry is read. Marks are written into the list itself, singly or for all rows,
// and dataChanged then tells the views to draw them again. The list control adds calls by row
// number and passes on changes of the current row.
TReportListModel::TReportListModel(ReportListModel& list, const ReportNameList& reports, QObject* parent)
    : QAbstractListModel(parent), list_(list), reports_(reports) {}

// A valid parent means a row, and rows of a flat list have no children.
int TReportListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

QVariant TReportListModel::data(const QModelIndex& index, int role) const {
    // The list may have changed since the views last heard of it; what is no longer there is
    // shown as nothing until reload().
    const int row = index.row();
    if (!index.isValid() || row < 0 || row >= static_cast<int>(list_.entries.size())) return {};
    const ListEntry& entry = list_.entries[static_cast<std::size_t>(row)];
    switch (role) {
    case Qt::DisplayRole: {
        return FromCp437(ListText(reports_, entry));
    }
    case Qt::AccessibleTextRole:
        // A screen reader says what a blank row is rather than nothing; a report's row reads as shown.
        if (entry.blank()) return QStringLiteral("blank");
        return {};
    case Qt::CheckStateRole:
        // A blank row keeps the columns aligned and stands for no report: it draws no check box.
        if (entry.blank()) return {};
        return entry.checked ? Qt::Checked : Qt::Unchecked;
    default: return {};
    }
}

bool TReportListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid()) return false;
    // Only Qt::Checked (2) sets the mark. A bool true converts to 1, which is
    // Qt::PartiallyChecked, and so clears it.
    return setChecked(index.row(), value.toInt() == Qt::Checked);
}

Qt::ItemFlags TReportListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    const int row = index.row();
    const bool blank =
        row < static_cast<int>(list_.entries.size()) && list_.entries[static_cast<std::size_t>(row)].blank();
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren |
           (blank ? Qt::NoItemFlags : Qt::ItemIsUserCheckable);
}

void TReportListModel::reload() {
    // The count changes between the two reset calls, so the views drop the indexes they hold
    // before they ask for rows again.
    beginResetModel();
    rows_ = static_cast<int>(list_.entries.size());
    endResetModel();
}

bool TReportListModel::isChecked(int row) const {
    return row >= 0 && row < static_cast<int>(list_.entries.size()) &&
           list_.entries[static_cast<std::size_t>(row)].checked;
}

bool TReportListModel::setChecked(int row, bool checked) {
    // Both bounds matter: a row past rows_ is unknown to the views, and one past the list has no
    // entry to write. With rows_ still 10 and the list cut to 4, row 5 is refused.
    if (row < 0 || row >= rows_ || row >= static_cast<int>(list_.entries.size())) return false;
    ListEntry& entry = list_.entries[static_cast<std::size_t>(row)];
    if (entry.blank() && checked) return false;  // a blank row takes no mark
    if (entry.checked != checked) {
        entry.checked = checked;
        const QModelIndex changed = index(row);
        emit dataChanged(changed, changed, {Qt::CheckStateRole});
    }
    return true;
}

void TReportListModel::checkAll() {
    for (ListEntry& entry : list_.entries) entry.checked = !entry.blank();
    marksChanged();
}

void TReportListModel::clearAll() {
    for (ListEntry& entry : list_.entries) entry.checked = false;
    marksChanged();
}

void TReportListModel::marksChanged() {
    // The span is what the views know of, not the list's size. Without rows, index(-1) would be
    // invalid.
    if (rows_ > 0) emit dataChanged(index(0), index(rows_ - 1), {Qt::CheckStateRole});
}

int TReportListBox::count() const { return model() ? model()->rowCount(rootIndex()) : 0; }

int TReportListBox::currentRow() const { return currentIndex().row(); }

QModelIndex TReportListBox::indexOfRow(int row) const {
    return model() ? model()->index(row, 0, rootIndex()) : QModelIndex();
}

void TReportListBox::setCurrentRow(int row) {
    if (!selectionModel()) return;
    // A row out of range gives an invalid index, which clears both the selection and the current
    // row.
    selectionModel()->setCurrentIndex(indexOfRow(row), QItemSelectionModel::ClearAndSelect);
}

void TReportListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    emit currentRowChanged(current.row());
}

}  // namespace morvanta
