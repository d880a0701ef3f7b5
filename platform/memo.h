#pragma once
// A multi-line text box whose text uses a single carriage return between
// lines, shown one line per CR. The user can select and copy the lines.

#include <QPlainTextEdit>

namespace platform {

class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr);

    // Lines each ended by CR (CR LF and LF read as line ends too).
    void SetText(const QString& text);
    // The content with each line end as CR.
    QString Text() const;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
};

} // namespace platform
