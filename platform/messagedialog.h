#pragma once
// The modal message dialog behind ShowMessage, MessageDlg and the error box:
// an optional icon, the text (its carriage returns shown as line breaks) and
// a row of buttons. Texts too tall for the screen scroll in a read-only area;
// one of more lines than the screen holds is painted a screenful at a time.

#include <QDialog>
#include <QList>
#include <QString>

class QHBoxLayout;
class QPushButton;

namespace platform {

enum class DialogIcon { None, Warning, Error, Information };

// The button that closed a dialog.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

class MessageDialog : public QDialog {
    Q_OBJECT
public:
    struct Button {
        QString text;
        TModalResult result;
    };

    // The first button is the default; Escape and the close box answer
    // escapeResult.
    MessageDialog(const QString& title, const QString& text, DialogIcon icon,
                  const QList<Button>& buttons, TModalResult escapeResult,
                  QWidget* parent = nullptr);

    // The text as given, carriage returns and all.
    const QString& MessageText() const { return text_; }
    DialogIcon icon() const { return icon_; }
    bool scrolls() const { return scrolls_; }
    QList<QPushButton*> Buttons() const { return buttons_; }

    // Shows the dialog modally in the middle of the screen; returns the answer.
    TModalResult Run();

protected:
    void reject() override;

private:
    void addMeasuredText(QHBoxLayout* body, const QString& title, const QString& shown, int maxTextWidth,
                         int maxTextHeight);
    void finishWith(TModalResult result);

    QString text_;
    DialogIcon icon_;
    bool scrolls_ = false;
    QList<QPushButton*> buttons_;
    TModalResult escapeResult_;
    TModalResult result_ = mrNone;
};

} // namespace platform
