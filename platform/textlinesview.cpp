/*
 * Keeps the text as one string with a table of line start offsets, and fetches single lines from
 * it on demand. The vertical scroll bar counts lines and the horizontal one pixels; their values
 * are the only record of the scroll position, and painting, hit testing and accessibility all turn
 * them into coordinates through LineOrigin. The scroll ranges depend on viewport size, font and
 * widest line, so updateRanges runs again after a resize, a font change, or a paint that meets a
 * wider line.
 */
#include "platform/textlinesview.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <array>
#include <memory>

namespace platform {
namespace {

constexpr int kMargin = 4; // as a text box keeps round its text

// What an assistive tool reads of the box: the whole text, read-only. The
// text is there already; nothing is laid out for it.
class TextLinesAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TextLinesAccessible(TextLinesView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}
    // Both bases have a text(): the widget's by role, the text interface's by offsets.
    using QAccessibleWidget::text;

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The text interface is the second base, so its address differs from that of the object;
        // the cast adjusts the pointer before it becomes a void*.
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    // The whole text or nothing is selected, and there is no cursor to move.
    void selection(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = view()->AllSelected() ? characterCount() : 0;
    }
    int selectionCount() const override { return view()->AllSelected() ? 1 : 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    // With no cursor to place, the request becomes a scroll that brings the position into view.
    void setCursorPosition(int position) override { scrollToSubstring(position, position); }

    QString text(int startOffset, int endOffset) const override
    {
        const QString& all = view()->Text();
        const qsizetype from = std::clamp<qsizetype>(startOffset, 0, all.size());
        // A negative end means the end of the text. An end before the start is raised to it,
        // giving an empty string: start 5, end 3 becomes 5 to 5.
        const qsizetype to = endOffset < 0 ? all.size() : std::clamp<qsizetype>(endOffset, from, all.size());
        return all.mid(from, to - from);
    }
    int characterCount() const override { return static_cast<int>(view()->Text().size()); }

    QRect characterRect(int offset) const override
    {
        const TextLinesView* v = view();
        if (offset < 0 || offset >= characterCount()) return {};
        const int row = v->RowOf(offset);
        const QString line = v->Line(row);
        const auto column = static_cast<int>(offset - v->StartOf(row));
        const QFontMetrics fm = v->fontMetrics();
        const QPoint origin = v->LineOrigin(row) + QPoint(fm.horizontalAdvance(line.left(column)), 0);
        // The line feed that ends a line belongs to that line but is absent from Line(), so its
        // column equals the line's size; it gets a rectangle one pixel wide.
        const int width = column < line.size() ? fm.horizontalAdvance(line.at(column)) : 1;
        return {v->viewport()->mapToGlobal(origin), QSize(width, fm.height())};
    }

    int offsetAtPoint(const QPoint& point) const override
    {
        const TextLinesView* v = view();
        const QPoint at = v->viewport()->mapFromGlobal(point);
        const int height = v->fontMetrics().lineSpacing();
        const int row = std::clamp(v->TopLine() + (at.y() - v->LineOrigin(v->TopLine()).y()) / height, 0,
                                   v->LineCount() - 1);
        const QString line = v->Line(row);
        const int x = at.x() - v->LineOrigin(row).x();
        // Counts the characters whose right edge is at or before x. A point beyond the end of the
        // line stops at its size, which is the offset of its line feed.
        int column = 0;
        while (column < line.size() && v->fontMetrics().horizontalAdvance(line.left(column + 1)) <= x) ++column;
        return static_cast<int>(v->StartOf(row) + column);
    }

    void scrollToSubstring(int startIndex, int) override
    {
        // RowOf gives -1 for a negative offset, hence the floor at 0; an index past the end finds
        // the last line.
        view()->ScrollToLine(view()->RowOf(std::max(0, startIndex)));
    }

    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = std::max(offset, characterCount());
        return {};
    }

private:
    // The downcast holds because the constructor accepts only a TextLinesView.
    TextLinesView* view() const { return static_cast<TextLinesView*>(widget()); }
};

QAccessibleInterface* AccessibleFor(const QString&, QObject* object)
{
    // Null for other objects lets Qt go on to its other factories.
    if (auto* view = qobject_cast<TextLinesView*>(object)) return new TextLinesAccessible(view);
    return nullptr;
}

} // namespace

TextLinesView::TextLinesView(const QString& text, QWidget* parent) : QAbstractScrollArea(parent), text_(text)
{
    // A static local, so the factory is installed once per process, by the first view constructed.
    static const bool installed = [] {
        QAccessible::installFactory(AccessibleFor);
        return true;
    }();
    (void)installed;

    // Offset 0 is entered unconditionally, so even an empty text has one line and LineCount() is
    // at least 1. A final line feed adds an empty last line: "a\n" gives starts 0 and 2.
    starts_.push_back(0);
    for (qsizetype i = text_.indexOf(QLatin1Char('\n')); i >= 0; i = text_.indexOf(QLatin1Char('\n'), i + 1))
        starts_.push_back(i + 1);

    // Each character measured once: far cheaper than laying out every line.
    const QFontMetrics fm = fontMetrics();
    // One slot for each UTF-16 unit, on the heap because 65536 ints are a lot for a stack. -1
    // marks a unit not yet measured, since 0 is a valid advance.
    auto advances = std::make_unique<std::array<int, 0x10000>>();
    advances->fill(-1);
    for (int row = 0; row < LineCount(); ++row) {
        const QChar* c = text_.constData() + StartOf(row);
        // Stops before the line feed, or at the end of the text for the last line.
        const QChar* end = text_.constData() + (row + 1 < LineCount() ? StartOf(row + 1) - 1 : text_.size());
        int width = 0;
        for (; c != end; ++c) {
            int& a = (*advances)[c->unicode()];
            if (a < 0) a = fm.horizontalAdvance(*c);
            width += a;
        }
        widest_ = std::max(widest_, width);
    }

    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    updateRanges();
}

QString TextLinesView::Line(int row) const
{
    const qsizetype from = StartOf(row);
    const qsizetype to = row + 1 < LineCount() ? StartOf(row + 1) - 1 : text_.size();
    return text_.mid(from, to - from);
}

int TextLinesView::RowOf(qsizetype offset) const
{
    // Finds the last start not beyond offset. For "ab\ncd" the starts are 0 and 3: offset 2, the
    // line feed, gives row 0, and offset 3 gives row 1.
    return static_cast<int>(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin()) - 1;
}

int TextLinesView::TopLine() const { return verticalScrollBar()->value(); }

void TextLinesView::ScrollToLine(int row)
{
    if (row < TopLine())
        verticalScrollBar()->setValue(row);
    else if (row >= TopLine() + visibleLines())
        verticalScrollBar()->setValue(row - visibleLines() + 1);
}

QPoint TextLinesView::LineOrigin(int row) const
{
    return {kMargin - horizontalScrollBar()->value(), kMargin + (row - TopLine()) * lineHeight()};
}

int TextLinesView::lineHeight() const { return fontMetrics().lineSpacing(); }

int TextLinesView::visibleLines() const
{
    // At least 1, even in a viewport smaller than its margins, so that the page step and the
    // ranges stay usable.
    return std::max(1, (viewport()->height() - 2 * kMargin) / lineHeight());
}

QSize TextLinesView::sizeHint() const
{
    const int frame = 2 * frameWidth();
    // Asks for at most 25 lines of height; longer texts scroll.
    const int lines = std::min(LineCount(), 25);
    return {widest_ + 2 * kMargin + frame + verticalScrollBar()->sizeHint().width(),
            lines * lineHeight() + 2 * kMargin + frame};
}

// Whole lines per page; the last page ends with the last line.
void TextLinesView::updateRanges()
{
    const int page = visibleLines();
    verticalScrollBar()->setRange(0, std::max(0, LineCount() - page));
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setSingleStep(1);
    const int room = viewport()->width() - 2 * kMargin;
    horizontalScrollBar()->setRange(0, std::max(0, widest_ - room));
    horizontalScrollBar()->setPageStep(std::max(1, room));
    horizontalScrollBar()->setSingleStep(fontMetrics().averageCharWidth());
}

void TextLinesView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateRanges();
}

void TextLinesView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // A new font changes the line height, and with it the number of lines in a page.
    if (event->type() == QEvent::FontChange) updateRanges();
}

void TextLinesView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::SelectAll)) {
        allSelected_ = true;
        viewport()->update();
    } else if (event->matches(QKeySequence::Copy)) {
        // Without a selection the clipboard is left as it was.
        if (allSelected_) QGuiApplication::clipboard()->setText(text_);
    } else if (event->matches(QKeySequence::MoveToStartOfDocument) || event->key() == Qt::Key_Home) {
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    } else if (event->matches(QKeySequence::MoveToEndOfDocument) || event->key() == Qt::Key_End) {
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    } else {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void TextLinesView::mousePressEvent(QMouseEvent* event)
{
    if (allSelected_) {
        allSelected_ = false;
        viewport()->update();
    }
    QAbstractScrollArea::mousePressEvent(event);
}

// Only the lines in view are read; one wider than its estimate widens the
// sideways range, so that its end can be reached.
void TextLinesView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    if (allSelected_) {
        // Down to the last line's bottom, as a text box highlights a selection.
        const int bottom = LineOrigin(LineCount() - 1).y() + lineHeight();
        painter.fillRect(QRect(0, 0, viewport()->width(), bottom), palette().color(QPalette::Highlight));
    }
    painter.setPen(palette().color(allSelected_ ? QPalette::HighlightedText : QPalette::Text));
    const QFontMetrics fm = fontMetrics();
    // The extra line covers one cut off by the bottom edge. At height 108 and line height 20, 108
    // / 20 + 1 is 6 lines, the sixth starting at y 104.
    const int last = std::min(LineCount(), TopLine() + viewport()->height() / lineHeight() + 1);
    int widest = widest_;
    for (int row = TopLine(); row < last; ++row) {
        const QString line = Line(row);
        const QPoint origin = LineOrigin(row);
        // The box starts left of the viewport by the scrolled distance, so that distance is added
        // to its width.
        const QRect box(origin, QSize(std::max(viewport()->width(), widest_) + horizontalScrollBar()->value(),
                                      lineHeight()));
        QRect drawn;
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextExpandTabs | Qt::TextDontClip,
                         line,
                         &drawn);
        // The drawn width can exceed the summed advances, for instance where tabs are expanded.
        widest = std::max(widest, drawn.width());
    }
    // widest_ only grows here, so repainting the same lines does not set the ranges again.
    if (widest > widest_) {
        widest_ = widest;
        updateRanges();
    }
}

} // namespace platform
