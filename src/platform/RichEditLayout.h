#pragma once

#include <QFont>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <functional>
#include <optional>

// The layout of the editor's lines: what Qt's plain text layout does, but the width of the widest
// line, which the horizontal scroll bar spans, only grows until the text is replaced or emptied.
// Qt's layout looks through every line of the text whenever its widest line gets narrower (a line
// break or a deletion in that line), a tenth of a second per keystroke in a text of 400,000 lines.
//
// Lines are laid out when first shown (or measured) and again after a change, as Qt's layout does.
// Unlike Qt's layout, it repaints only the changed line while the lines stay as many, and lets the
// view move the lines below a change that makes or joins lines rather than repaint them all.
class RichEditLayout : public QPlainTextDocumentLayout {
  public:
    explicit RichEditLayout(QTextDocument* document);

    // Shows a change that added (or, when negative, removed) lines between `first` and `last`,
    // the lines the change left there: the view moves what is below them and repaints them,
    // answering true, or answers false for the whole view to be repainted.
    using MovedLinesView =
        std::function<bool(const QTextBlock& first, const QTextBlock& last, int addedLines)>;
    void SetMovedLinesView(MovedLinesView view) { m_movedLinesView = std::move(view); }

    // Gives a line the formats it is to be shown with, right before it is laid out, when they
    // were kept back until then; answers whether it gave any.
    using FormatSource = std::function<bool(const QTextBlock& block)>;
    void SetFormatSource(FormatSource source) { m_formatSource = std::move(source); }

    // Says, before Qt reports a change that makes or joins lines, the last line the change left
    // changed: the lines after it are lines of the old text, moved. Qt's report reaches further
    // when formats are shown along with the change.
    void LimitNextChange(int lastLine) { m_nextChangeEnd = lastLine; }

    // A line longer than this is never given to Qt to lay out whole: shaping it costs time in
    // proportion to its length at every change. It stands on a grid of character cells of the
    // document font's width, and the view lays out and paints only the part of it in view.
    static constexpr int kLongLine = 4096;
    static bool IsLong(const QTextBlock& block) { return block.length() - 1 > kLongLine; }
    // The font whose cells long lines stand on (by default the document's): the font their
    // characters are shown in.
    void SetCellFont(const QFont& font);
    // The width of a character cell of a long line, and the height of a long line.
    qreal CellWidth() const;
    qreal LongLineHeight() const;

    // The width of the view the lines stand in. Lines never wrap, so a new width changes no line's
    // layout: it is taken without Qt's relayout, which gives every line of the text a layout
    // object of its own and lays it out again.
    void SetViewWidth(qreal width) { m_viewWidth = width; }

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

    // Measures the document font's cells, once for each font.
    void MeasureCells() const;

    MovedLinesView m_movedLinesView;
    FormatSource m_formatSource;
    bool m_givingFormats = false;
    std::optional<QFont> m_wantedCellFont;
    mutable QFont m_cellFont;
    mutable qreal m_cellWidth = 0;
    mutable qreal m_longLineHeight = 0;
    int m_nextChangeEnd = -1;
    int m_blockCount;
    qreal m_widest = 0;
    std::optional<qreal> m_viewWidth;
    bool m_sizeChangeScheduled = false;
};
