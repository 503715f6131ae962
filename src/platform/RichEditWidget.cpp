#include "platform/RichEditWidget.h"

#include <QTextDocument>

#include "platform/CRichEditCtrl.h"
#include "platform/Utf8Escape.h"

RichEditWidget::RichEditWidget(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int removed, int added) {
                OnContentsChange(position, removed, added);
            });
}

CString RichEditWidget::Text() const {
    QString text = toPlainText();
    text.replace(QChar('\n'), QStringLiteral("\r\n"));
    return Utf8Escape::Encode(text);
}

void RichEditWidget::SetText(const CString& text) {
    QString plain = Utf8Escape::Decode(text);
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setPlainText(plain);
}

void RichEditWidget::OnContentsChange(int, int charsRemoved, int charsAdded) {
    if ((charsRemoved != 0 || charsAdded != 0) && (m_eventMask & ENM_CHANGE) != 0 &&
        m_changeListener) {
        m_changeListener();
    }
}
