// SPDX-License-Identifier: MIT
// The "Edit" dialog, created once at start-up and reused: a report as plain text, for scratching
// horses. OK confirms the edit; closing it any other way discards it.
#pragma once

#include <string>
#include <vector>

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace morvanta {

class TEditForm : public QDialog {
    Q_OBJECT

public:
    explicit TEditForm(QWidget* parent = nullptr);

    /// Puts the code page 437 lines of a report into EditMemo, each line followed by a line end.
    void LoadLines(const std::vector<std::string>& lines);
    /// The lines confirmed by the last OK, in code page 437.
    const std::vector<std::string>& EditedLines() const { return edited_; }

    /// The editor's text as code page 437 lines: a final line end closes the last line rather
    /// than starting an empty one. False, with the index of the first character a report cannot
    /// hold in `badIndex`, when some character has no byte or is the end-of-text byte.
    static bool TextToLines(const QString& text, std::vector<std::string>& lines, qsizetype* badIndex);

    // ---- controls, by their role names ---------------------------------------------------------
    QPlainTextEdit* EditMemo = nullptr;
    QPushButton* EditOK = nullptr;

public slots:
    /// Confirms the edit; a character a report cannot hold is refused with a message naming it,
    /// and the editor stays open with that character selected.
    void EditOKClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<std::string> edited_;
};

}  // namespace morvanta
