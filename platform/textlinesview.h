#pragma once
// A read-only text of many lines, painted a screenful at a time. A text
// widget lays out every line before it shows one; at a million lines that
// takes seconds. Lines are not wrapped: a line wider than the box scrolls
// sideways. Select All (Ctrl+A) selects the whole text, which Copy (Ctrl+C)
// then copies; a click lets go of it. To assistive tools the box reads as a
// read-only text, whole.

#include <QAbstractScrollArea>
#include <QString>

#include <vector>

namespace platform {

class TextLinesView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Lines end at LF.
    explicit TextLinesView(const QString& text, QWidget* parent = nullptr);

    const QString& Text() const { return text_; }
    int LineCount() const { return static_cast<int>(starts_.size()); }
    QString Line(int row) const;
    // The widest line, as near as its characters' advances give it.
    int WidestLine() const { return widest_; }
    // The first line in view.
    int TopLine() const;
    // The row of the line that holds the character at offset.
    int RowOf(qsizetype offset) const;
    qsizetype StartOf(int row) const { return starts_[static_cast<std::size_t>(row)]; }
    void ScrollToLine(int row);
    bool AllSelected() const { return allSelected_; }
    // Where the line's text starts in the viewport (it may be out of view).
    QPoint LineOrigin(int row) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int lineHeight() const;
    int visibleLines() const;
    void updateRanges();
    int advanceOf(const QString& line) const;

    QString text_;
    std::vector<qsizetype> starts_;
    int widest_ = 0;
    bool allSelected_ = false;
};

} // namespace platform
