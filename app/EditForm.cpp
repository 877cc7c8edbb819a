// SPDX-License-Identifier: MIT
// The scratch editor: report lines shown in the fixed-pitch font with the box drawing of code
// page 437, and converted back byte for byte when the user confirms.
#include "app/EditForm.h"

#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include "app/Cp437Text.h"
#include "app/ErrorBox.h"
#include "app/FixedFont.h"
#include "platform/Cp437.h"
#include "platform/TextLines.h"

namespace morvanta {
namespace {

constexpr char kEndOfText = 0x1A;

/// The memo's text with every line end as LF. The raw text keeps characters that the plain-text
/// view would change (a no-break space, which is a byte of the report, would become a blank).
QString MemoText(const QPlainTextEdit* memo) {
    QString text = memo->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

QString CharacterAt(const QString& text, qsizetype index) {
    if (index + 1 < text.size() && text[index].isHighSurrogate() && text[index + 1].isLowSurrogate())
        return text.mid(index, 2);
    return text.mid(index, 1);
}

}  // namespace

TEditForm::TEditForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Edit"));
    setWindowTitle(QStringLiteral("Edit"));
    resize(820, 640);

    EditMemo = new QPlainTextEdit(this);
    EditMemo->setObjectName(QStringLiteral("EditMemo"));
    EditMemo->setAccessibleName(QStringLiteral("Report text"));
    EditMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    EditMemo->setTabChangesFocus(true);  // Tab goes on to OK, as in the other dialogs
    EditMemo->setFont(FixedFont(10));

    EditOK = new QPushButton(QStringLiteral("OK"), this);
    EditOK->setObjectName(QStringLiteral("EditOK"));
    EditOK->setAutoDefault(true);  // Return presses OK when it has the focus
    connect(EditOK, &QPushButton::clicked, this, &TEditForm::EditOKClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(EditOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(EditMemo, 1);
    layout->addLayout(buttons);
}

void TEditForm::LoadLines(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line;
        bytes += '\n';
    }
    EditMemo->setPlainText(FromCp437(bytes));
    EditMemo->moveCursor(QTextCursor::Start);
    edited_.clear();
}

bool TEditForm::TextToLines(const QString& text, std::vector<std::string>& lines, qsizetype* badIndex) {
    lines.clear();
    std::string bytes;
    std::size_t bad = 0;
    if (!utf16ToCp437(text.toStdU16String(), bytes, &bad)) {
        if (badIndex) *badIndex = static_cast<qsizetype>(bad);
        return false;
    }
    // The reader stops at the end-of-text byte, so a typed one would cut the report off there.
    if (const auto end = bytes.find(kEndOfText); end != std::string::npos) {
        if (badIndex) *badIndex = static_cast<qsizetype>(end);
        return false;
    }
    lines = splitTextLines(bytes);
    return true;
}

void TEditForm::EditOKClick() {
    const QString text = MemoText(EditMemo);
    std::vector<std::string> lines;
    qsizetype bad = 0;
    if (!TextToLines(text, lines, &bad)) {
        const QString character = CharacterAt(text, bad);
        const char32_t code = character.toUcs4().value(0);
        QTextCursor cursor(EditMemo->document());
        cursor.setPosition(static_cast<int>(bad));
        cursor.setPosition(static_cast<int>(bad + character.size()), QTextCursor::KeepAnchor);
        EditMemo->setTextCursor(cursor);
        EditMemo->setFocus();
        const QString hex = QString::number(static_cast<uint>(code), 16).toUpper().rightJustified(4, QLatin1Char('0'));
        ShowErrorBox(this, QStringLiteral("The character \"%1\" (U+%2) cannot be kept in a report. "
                                          "Replace or remove it, then press OK again.")
                               .arg(character, hex));
        return;
    }
    edited_ = std::move(lines);
    accept();
}

void TEditForm::keyPressEvent(QKeyEvent* event) {
    // There is no cancel button: a stray Escape must not throw the edit away. The close box does.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace morvanta
