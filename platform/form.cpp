#include "platform/form.h"

#include "platform/onelinebox.h"
#include "platform/virtualkeys.h"

#include <QApplication>
#include <QFont>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace platform {

TForm::TForm(QWidget* parent) : QWidget(parent)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    setAutoFillBackground(true);
    qApp->installEventFilter(this);
}

TForm::~TForm()
{
    if (qApp) qApp->removeEventFilter(this);
}

void TForm::SetBounds(int left, int top, int width, int height)
{
    outerSize_ = QSize(width, height);
    frameFitted_ = false;
    // Never smaller than designed, so that no control is ever cut off.
    setMinimumSize(width, height);
    resize(width, height);
    move(left, top);
    fitFrame();
}

void TForm::fitFrame()
{
    if (frameFitted_ || !outerSize_.isValid() || !isVisible()) return;
    const QSize frame = frameGeometry().size();
    const QSize client = geometry().size();
    const int dw = frame.width() - client.width();
    const int dh = frame.height() - client.height();
    if (dw <= 0 && dh <= 0) return; // no frame reported (yet)
    frameFitted_ = true;
    const QSize designed(outerSize_.width() - dw, outerSize_.height() - dh);
    setMinimumSize(designed);
    resize(designed);
}

void TForm::FormKeyDown(std::uint16_t, Qt::KeyboardModifiers) {}

void TForm::FormActivate() {}

QLabel* TForm::PlaceLabel(const QString& objectName, const QString& caption, int left, int top)
{
    auto* label = new QLabel(caption, this);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->move(left, top);
    label->adjustSize();
    return label;
}

bool TForm::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
        fitFrame();
        break;
    case QEvent::WindowActivate:
        fitFrame();
        if (!activated_) {
            activated_ = true;
            Guarded([this] { FormActivate(); });
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool TForm::moveFocusAmongButtons(int qtKey)
{
    auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    if (!focused || focused->window() != this) return false;
    const bool forward = qtKey == Qt::Key_Right || qtKey == Qt::Key_Down;
    QWidget* w = focused;
    // Walk the tab chain to the next button of this window.
    do {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
    } while (w != focused && !(qobject_cast<QAbstractButton*>(w) && w->window() == this
                               && w->isEnabled() && w->isVisible()
                               && (w->focusPolicy() & Qt::TabFocus)));
    if (w != focused) w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool TForm::pressFocusedButton(const QKeyEvent& key)
{
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter) return false;
    if (key.modifiers() & ~Qt::KeypadModifier) return false;
    auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
    if (!button || button->window() != this || !button->isEnabled()) return false;
    button->click();
    return true;
}

// Every way text gets into a box (keys, paste, middle click, drop, input
// method) passes its validator; a box is seen here before it is first shown
// and before each input it takes, so a validator set later is wrapped too.
void TForm::keepBoxesOneLine(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::FocusIn:
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::Drop:
        break;
    default:
        return;
    }
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && box->window() == this) KeepOneLine(box);
}

bool TForm::eventFilter(QObject* watched, QEvent* event)
{
    keepBoxesOneLine(watched, event);
    if (event->type() != QEvent::KeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only the first delivery, to the focused control: Qt hands a key that
    // a control ignores on to its parents, which must not see it again.
    if (!widget || widget->window() != this || widget != QApplication::focusWidget()) return false;
    auto* key = static_cast<QKeyEvent*>(event);

    // The arrows move the focus between buttons before anything sees them;
    // Tab moves it along the tab order.
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            && moveFocusAmongButtons(key->key()))
            return true;
        return false;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false; // focus navigation, not a key for the window
    default:
        break;
    }

    if (keyPreview_) {
        const std::uint16_t code = VirtualKeyOf(*key);
        const Qt::KeyboardModifiers shift = key->modifiers();
        Guarded([this, code, shift] { FormKeyDown(code, shift); });
    }
    if (pressFocusedButton(*key)) return true;
    return false; // the focused control still receives the key
}

} // namespace platform
