#include "platform/RichEditLayout.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

RichEditLayout::RichEditLayout(QTextDocument* document)
    : QPlainTextDocumentLayout(document), m_blockCount(document->blockCount()) {}

QRectF RichEditLayout::blockBoundingRect(const QTextBlock& block) const {
    if (block.isValid() && IsLong(block)) {
        // Qt's own figure would lay the line out.
        auto* self = const_cast<RichEditLayout*>(this);
        if (self->LayOut(block)) {
            self->ScheduleSizeChange();
        }
        if (!block.isVisible()) {
            return {};
        }
        const qreal margin = document()->documentMargin();
        const qreal bottomMargin = block.next().isValid() ? 0 : margin;
        return {0, 0, 2 * margin + (block.length() - 1) * CellWidth(),
                LongLineHeight() + bottomMargin};
    }
    if (block.isValid() && block.layout()->lineCount() == 0) {
        auto* self = const_cast<RichEditLayout*>(this);
        if (self->LayOut(block)) {
            self->ScheduleSizeChange();
        }
    }
    return QPlainTextDocumentLayout::blockBoundingRect(block);
}

QSizeF RichEditLayout::documentSize() const {
    // Qt's own figure is the width the view last gave the layout, as Qt's layout never measures a
    // line here.
    QSizeF size = QPlainTextDocumentLayout::documentSize();
    return {std::max(m_viewWidth.value_or(size.width()), m_widest), size.height()};
}

void RichEditLayout::SetCellFont(const QFont& font) {
    m_wantedCellFont = font;
}

void RichEditLayout::MeasureCells() const {
    const QFont font = m_wantedCellFont.value_or(document()->defaultFont());
    if (m_cellWidth > 0 && font == m_cellFont) {
        return;
    }
    // Measured as Qt lays out a short line of the font, so that a long line stands as tall as
    // the others and its characters where a short line would have them.
    constexpr int kCells = 64;
    QTextLayout sample(QString(kCells, u'0'), font);
    sample.setTextOption(document()->defaultTextOption());
    sample.beginLayout();
    QTextLine line = sample.createLine();
    line.setLeadingIncluded(true);
    line.setLineWidth(qreal(INT_MAX));
    sample.endLayout();
    m_cellFont = font;
    m_cellWidth = line.naturalTextWidth() / kCells;
    m_longLineHeight = line.height() + (line.leading() < 0 ? std::ceil(line.leading()) : 0);
}

qreal RichEditLayout::CellWidth() const {
    MeasureCells();
    return m_cellWidth;
}

qreal RichEditLayout::LongLineHeight() const {
    MeasureCells();
    return m_longLineHeight;
}

bool RichEditLayout::LayOut(const QTextBlock& block) {
    QTextDocument* doc = document();
    if (m_formatSource && !m_givingFormats) {
        m_givingFormats = true;
        if (m_formatSource(block)) {
            // Qt notes new formats as a change of the line, to be reported with the next edit:
            // it is reported now (and so forgotten), the line being laid out here anyway.
            doc->markContentsDirty(block.position(), block.length());
        }
        m_givingFormats = false;
    }
    const qreal margin = doc->documentMargin();
    QTextLayout* layout = block.layout();
    if (IsLong(block)) {
        // No lines: the view paints the part in view from a layout of its own.
        if (layout->lineCount() > 0) {
            layout->clearLayout();
        }
        int lineCount = doc->lineCount();
        QTextBlock(block).setLineCount(block.isVisible() ? 1 : 0);
        bool changed = doc->lineCount() != lineCount;
        const qreal width = 2 * margin + (block.length() - 1) * CellWidth();
        if (width > m_widest) {
            m_widest = width;
            changed = true;
        }
        return changed;
    }
    layout->setTextOption(doc->defaultTextOption());
    // The view paints a line right after laying it out and places the caret in it: the shaped
    // glyphs are kept for that rather than shaped again. (A painted line keeps them anyway.)
    layout->setCacheEnabled(true);
    qreal viewWidth = m_viewWidth.value_or(QPlainTextDocumentLayout::documentSize().width());
    qreal available = (viewWidth > 0 ? viewWidth : qreal(INT_MAX)) - 2 * margin;
    qreal height = 0;
    qreal widest = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(available);
        line.setPosition(QPointF(margin, height));
        height += line.height();
        if (line.leading() < 0) {
            height += std::ceil(line.leading());
        }
        widest = std::max(widest, line.naturalTextWidth() + 2 * margin);
    }
    layout->endLayout();

    int lineCount = doc->lineCount();
    QTextBlock(block).setLineCount(block.isVisible() ? layout->lineCount() : 0);
    bool changed = doc->lineCount() != lineCount;
    if (widest > m_widest) {
        m_widest = widest;
        changed = true;
    }
    return changed;
}

void RichEditLayout::ScheduleSizeChange() {
    if (m_sizeChangeScheduled) {
        return;
    }
    m_sizeChangeScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_sizeChangeScheduled = false;
            emit documentSizeChanged(documentSize());
        },
        Qt::QueuedConnection);
}

void RichEditLayout::documentChanged(int from, int /*removed*/, int added) {
    if (m_givingFormats) {
        return;
    }
    QTextDocument* doc = document();
    const int blockCount = doc->blockCount();
    QTextBlock first = doc->findBlock(from);
    // The changed text is the added text: the removed characters are gone. (Qt's own layout takes
    // the removed and the added characters together, which reaches into the next line whenever a
    // line is reported changed whole, as an edit and the formats shown with it are, and repaints
    // everything.) When lines come or go, the change reaches to the line holding the first
    // character after it: every line after that one is a line of the old text, moved.
    QTextBlock last =
        doc->findBlock(blockCount == m_blockCount ? from + std::max(added, 1) - 1 : from + added);
    const int changeEnd = std::exchange(m_nextChangeEnd, -1);
    if (blockCount != m_blockCount && changeEnd >= first.blockNumber() &&
        changeEnd < last.blockNumber()) {
        last = doc->findBlockByNumber(changeEnd);
    }
    if (from == 0 && added >= doc->characterCount() - 1) {
        // A new text: the widths measured before went with its lines.
        m_widest = 0;
    }

    bool lineCountChanged = false;
    if (first == last && blockCount == m_blockCount) {
        // One line changed: lay it out now, and repaint it alone while its height stays.
        if (first.isValid() && first.length() > 0) {
            qreal oldHeight = blockBoundingRect(first).height();
            if (LayOut(first)) {
                emit documentSizeChanged(documentSize());
            }
            if (blockBoundingRect(first).height() == oldHeight) {
                emit updateBlock(first);
                return;
            }
        }
    } else {
        for (QTextBlock block = first; block.isValid(); block = block.next()) {
            block.clearLayout();
            if (block.isVisible() ? block.lineCount() == 0 : block.lineCount() > 0) {
                block.setLineCount(block.isVisible() ? 1 : 0);
                lineCountChanged = true;
            }
            if (block == last) {
                break;
            }
        }
    }

    if (blockCount != m_blockCount || lineCountChanged) {
        const int addedBlocks = blockCount - m_blockCount;
        m_blockCount = blockCount;
        if (blockCount == 1) {
            m_widest = 0;
        }
        emit documentSizeChanged(documentSize());
        if (addedBlocks == 1 && last.blockNumber() == blockCount - 1) {
            // A line added at the end moves nothing above it.
            for (QTextBlock block = first; block.isValid(); block = block.next()) {
                emit updateBlock(block);
                if (block == last) {
                    break;
                }
            }
            return;
        }
        if (addedBlocks != 0 && m_movedLinesView && m_movedLinesView(first, last, addedBlocks)) {
            return;
        }
    }
    emit update(QRectF(0., -doc->documentMargin(), 1000000000., 1000000000.));
}
