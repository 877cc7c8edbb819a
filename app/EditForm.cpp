// SPDX-License-Identifier: MIT
// The scratch editor: report lines shown in the fixed-pitch font with the box drawing of code
// page 437, a form feed as a page-break mark, and converted back byte for byte when the user
// confirms.
#include "app/EditForm.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextObjectInterface>
#include <QVBoxLayout>

#include "app/Cp437Text.h"
#include "app/ErrorBox.h"
#include "app/FixedFont.h"
#include "platform/Cp437.h"
#include "platform/TextLines.h"

namespace morvanta {
namespace {

constexpr char kEndOfText = 0x1A;
// The character code page 437 gives the form feed byte ("\u2640"), which reads as text; in the
// editor a form feed is an object of the text instead, drawn as a page-break mark.
constexpr char16_t kFormFeedCharacter = 0x2640;
constexpr int kPageBreakObject = QTextFormat::UserObject + 1;

/// The memo's text with every line end as LF and every page-break mark as the form feed's
/// character. The raw text keeps characters that the plain-text view would change (a no-break
/// space, which is a byte of the report, would become a blank).
QString MemoText(const QPlainTextEdit* memo) {
    QString text = memo->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    // A mark copied and pasted comes back as the bare object character: still a form feed.
    text.replace(QChar::ObjectReplacementCharacter, QChar(kFormFeedCharacter));
    return text;
}

QString CharacterAt(const QString& text, qsizetype index) {
    if (index + 1 < text.size() && text[index].isHighSurrogate() && text[index + 1].isLowSurrogate())
        return text.mid(index, 2);
    return text.mid(index, 1);
}

}  // namespace

// The page-break mark: one character cell wide, so the columns stay the file's; a dashed corner
// at its top left, where the printer starts a page, as a mark and not a letter.
class TPageBreakMark : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument* document, int, const QTextFormat&) override {
        const QFontMetricsF metrics(document->defaultFont());
        return {metrics.horizontalAdvance(QLatin1Char('M')), metrics.height()};
    }
    void drawObject(QPainter* painter, const QRectF& cell, QTextDocument*, int, const QTextFormat&) override {
        painter->save();
        painter->setPen(QPen(QPalette().color(QPalette::Dark), 1, Qt::DashLine));
        const QRectF corner = cell.adjusted(1.5, 1.5, -0.5, -1.5);
        painter->drawLine(corner.topLeft(), corner.topRight());
        painter->drawLine(corner.topLeft(), corner.bottomLeft());
        painter->drawLine(corner.topLeft(), corner.center());
        painter->restore();
    }
};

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
    EditMemo->document()->documentLayout()->registerHandler(kPageBreakObject, new TPageBreakMark(this));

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
    QString text = FromCp437(bytes);
    text.replace(QChar(kFormFeedCharacter), QChar::ObjectReplacementCharacter);
    QTextDocument* document = EditMemo->document();
    EditMemo->setPlainText(text);
    // The marks are made as the text is loaded: no undo step takes them back to characters.
    document->setUndoRedoEnabled(false);
    QTextCharFormat mark;
    mark.setObjectType(kPageBreakObject);
    QTextCursor cursor(document);
    for (qsizetype at = text.indexOf(QChar::ObjectReplacementCharacter); at >= 0;
         at = text.indexOf(QChar::ObjectReplacementCharacter, at + 1)) {
        cursor.setPosition(static_cast<int>(at));
        cursor.setPosition(static_cast<int>(at + 1), QTextCursor::KeepAnchor);
        cursor.setCharFormat(mark);
    }
    document->setUndoRedoEnabled(true);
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

#include "EditForm.moc"
