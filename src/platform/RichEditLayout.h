#pragma once

#include <QPlainTextDocumentLayout>

// The layout of the editor's lines: what Qt's plain text layout does, but the width of the widest
// line, which the horizontal scroll bar spans, only grows until the text is replaced or emptied.
// Qt's layout looks through every line of the text whenever its widest line gets narrower (a line
// break or a deletion in that line), a tenth of a second per keystroke in a text of 400,000 lines.
//
// Lines are laid out when first shown (or measured) and again after a change, as Qt's layout does;
// a change reaches, as Qt reckons it, over its removed and added characters together.
class RichEditLayout : public QPlainTextDocumentLayout {
  public:
    explicit RichEditLayout(QTextDocument* document);

    QRectF blockBoundingRect(const QTextBlock& block) const override;
    QSizeF documentSize() const override;

  protected:
    void documentChanged(int from, int removed, int added) override;

  private:
    // Lays the block out; answers whether the document's size changed with it.
    bool LayOut(const QTextBlock& block);
    // The size changed while Qt was measuring lines, perhaps for the scroll bars themselves: they
    // hear of it from the event loop.
    void ScheduleSizeChange();

    int m_blockCount;
    qreal m_widest = 0;
    bool m_sizeChangeScheduled = false;
};
