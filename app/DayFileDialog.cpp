// SPDX-License-Identifier: MIT
#include "app/DayFileDialog.h"

#include <algorithm>
#include <system_error>

#include <QByteArray>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStringList>

namespace morvanta {
namespace {

// Qt's own file dialog matches names without regard to case, so "*.dat" finds "MORVANTA.DAT" too.
const QStringList kDayFileFilters = {QStringLiteral("Day files (*.dat)"), QStringLiteral("All files (*)")};
// Wide enough for the names with their size and date columns.
constexpr QSize kDayFileDialogSize(900, 540);

// Tests by a round trip. Bytes that are not valid text decode to a replacement character, which
// encodes to other bytes: a lone 0xE9 becomes U+FFFD, comes back as EF BF BD, and the comparison
// fails.
bool isUtf8(const std::string& name) { return QFile::encodeName(QFile::decodeName(name.c_str())) == name.c_str(); }

}  // namespace

std::vector<std::filesystem::path> FilesNamedInNoUtf8(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // A folder that cannot be opened sets `error` and the loop never starts. increment() sets the
    // code afresh before it is tested again, so an entry whose type cannot be read is skipped
    // without ending the walk.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        if (!isUtf8(entry->path().filename().native()) && entry->is_regular_file(error)) files.push_back(entry->path());
    // A directory is read in no fixed order; sorting keeps the list the same from one visit to the
    // next.
    std::sort(files.begin(), files.end());
    return files;
}

std::optional<std::filesystem::path> ChooseDayFile(QWidget* parent, const QString& folder) {
    QFileDialog dialog(parent, QStringLiteral("Open Day File"), folder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(kDayFileFilters);
    dialog.setViewMode(QFileDialog::Detail);
    // The row added below needs Qt's own dialog: a native one would not show it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.resize(kDayFileDialogSize);

    // A row below the dialog's own, on show only in a folder that holds such files: Qt lists no
    // name it cannot turn into text, and no such name can be typed.
    auto* row = new QWidget(&dialog);
    auto* label = new QLabel(QStringLiteral("Not &listed above (names that are not UTF-8):"), row);
    auto* names = new QComboBox(row);
    names->setObjectName(QStringLiteral("UnlistedDayFiles"));
    label->setBuddy(names);
    auto* take = new QPushButton(QStringLiteral("Open &That File"), row);
    take->setObjectName(QStringLiteral("OpenUnlistedDayFile"));
    // Push buttons in a dialog are auto-default unless told otherwise; this keeps Enter for the
    // dialog's own button.
    take->setAutoDefault(false);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(label);
    rowLayout->addWidget(names, 1);
    rowLayout->addWidget(take);
    // rowCount() is the index one past the last row, so the new row goes under all the others and
    // spans the full width.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(row, grid->rowCount(), 0, 1, grid->columnCount());

    const auto listFolder = [row, names](const QString& shown) {
        names->clear();
        // The entry's text is for the eye alone, since decoding has lost the odd bytes. The full
        // path is kept as raw bytes in the item's data, and that is what gets opened.
        for (const std::filesystem::path& file : FilesNamedInNoUtf8(QFile::encodeName(shown).constData()))
            names->addItem(QFile::decodeName(file.filename().c_str()), QByteArray(file.c_str()));
        row->setVisible(names->count() > 0);
    };
    // The signal tells only of later changes of folder, so the starting folder is listed by the
    // direct call that follows.
    QObject::connect(&dialog, &QFileDialog::directoryEntered, row, listFolder);
    listFolder(dialog.directory().absolutePath());

    // Filled by the button's handler through a reference, so it has to outlive exec(). It stays
    // empty when the file is chosen in the ordinary way.
    std::optional<std::filesystem::path> unlisted;
    QObject::connect(take, &QPushButton::clicked, &dialog, [&dialog, names, &unlisted] {
        if (names->currentIndex() < 0) return;
        unlisted = std::filesystem::path(names->currentData().toByteArray().constData());
        // Ends the dialog directly, as QFileDialog's own accept() would go by the file name field,
        // which cannot hold this name.
        static_cast<QDialog&>(dialog).done(QDialog::Accepted);  // public in QDialog
    });

    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Looked at before selectedFiles(), which knows only the dialog's own list and name field.
    if (unlisted) return unlisted;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
    return std::filesystem::path(QFile::encodeName(chosen.front()).constData());
}

}  // namespace morvanta
