#include "platform/wholeinput.h"

#include "platform/onelinebox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

namespace platform {

namespace {

const QString kWatcherName = QStringLiteral("platform-whole-input");

// The text less one final CR, LF or CR LF, when that is its only control
// character; otherwise the text as it is.
QString WithoutFinalBreak(const QString& text)
{
    qsizetype n = text.size();
    if (text.endsWith(QStringLiteral("\r\n")))
        n -= 2;
    else if (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        n -= 1;
    else
        return text;
    QString rest = text.left(n);
    return IsOneLine(rest) ? rest : text;
}

// The first `room` UTF-16 units, never half a surrogate pair.
QString Leading(const QString& text, qsizetype room)
{
    if (room <= 0) return {};
    if (room < text.size() && text[room - 1].isHighSurrogate()) --room;
    return text.left(room);
}

int SelectionOrCursor(const QLineEdit& box)
{
    return box.hasSelectedText() ? box.selectionStart() : box.cursorPosition();
}

// Sits on one box and hands it only what its rule has judged whole. What
// needs no change goes on to the box's own handling, where the rule sees the
// whole text, since the box no longer cuts at a maximum length.
class WholeInput : public QObject {
public:
    explicit WholeInput(QLineEdit* box) : QObject(box), box_(box) { setObjectName(kWatcherName); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A box being destroyed (its last events: the focus going) is a
        // line edit no more, and nothing of it may be read as one.
        if (qobject_cast<QLineEdit*>(watched) != box_ || resending_ || box_->isReadOnly()) return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            return keyPaste(*static_cast<QKeyEvent*>(event));
        case QEvent::MouseButtonRelease:
            return middleClick(*static_cast<QMouseEvent*>(event));
        case QEvent::ContextMenu:
            return contextMenu(*static_cast<QContextMenuEvent*>(event));
        case QEvent::Drop:
            return drop(*static_cast<QDropEvent*>(event));
        case QEvent::InputMethod:
            return commit(*static_cast<QInputMethodEvent*>(event));
        default:
            return false;
        }
    }

private:
    // True when the judged text went in here; false leaves it to the box.
    bool paste(QClipboard::Mode mode)
    {
        const QString clip = QGuiApplication::clipboard()->text(mode);
        const TOffer offer = JudgeOffer(*box_, clip, SelectionOrCursor(*box_), box_->selectionLength(), true);
        if (offer.text == clip) return false;
        if (offer.cut) QApplication::beep();
        box_->insert(offer.text);
        return true;
    }

    bool keyPaste(const QKeyEvent& key)
    {
        if (!key.matches(QKeySequence::Paste)) return false;
        // As the box itself reads it: Ctrl+Shift+Insert takes the selection.
        const bool selection = key.key() == Qt::Key_Insert
                               && key.modifiers() == (Qt::ControlModifier | Qt::ShiftModifier)
                               && QGuiApplication::clipboard()->supportsSelection();
        return paste(selection ? QClipboard::Selection : QClipboard::Clipboard);
    }

    bool middleClick(const QMouseEvent& click)
    {
        if (click.button() != Qt::MiddleButton || !QGuiApplication::clipboard()->supportsSelection()
            || !box_->rect().contains(click.position().toPoint()))
            return false;
        box_->deselect(); // the box inserts at the cursor, replacing nothing
        return paste(QClipboard::Selection);
    }

    // The box's own menu, whose Paste is judged as the key's is.
    bool contextMenu(const QContextMenuEvent& event)
    {
        QMenu* menu = box_->createStandardContextMenu();
        if (!menu) return false;
        // Known by the shortcut its text shows, whatever the language.
        const QString pasteKeys = QLatin1Char('\t') + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
        for (QAction* action : menu->actions()) {
            if (!action->text().endsWith(pasteKeys)) continue;
            QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
            QObject::connect(action, &QAction::triggered, box_, [this] {
                if (!paste(QClipboard::Clipboard)) box_->paste();
            });
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event.globalPos());
        return true;
    }

    bool drop(QDropEvent& event)
    {
        const QString text = event.mimeData() ? event.mimeData()->text() : QString();
        if (text.isNull()) return false;
        // A drop goes in where it lands and replaces nothing.
        const int at = box_->cursorPositionAt(event.position().toPoint());
        const TOffer offer = JudgeOffer(*box_, text, at, 0, true);
        if (offer.text == text) return false;
        if (offer.cut) QApplication::beep();
        QMimeData judged;
        judged.setText(offer.text);
        QDropEvent copy(event.position(), event.possibleActions(), &judged, event.buttons(), event.modifiers());
        copy.setDropAction(event.dropAction());
        resend(copy);
        event.setDropAction(copy.dropAction());
        event.setAccepted(copy.isAccepted());
        return true;
    }

    bool commit(QInputMethodEvent& event)
    {
        if (event.commitString().isEmpty() || event.replacementStart() != 0 || event.replacementLength() != 0)
            return false;
        const TOffer offer
            = JudgeOffer(*box_, event.commitString(), SelectionOrCursor(*box_), box_->selectionLength(), false);
        if (offer.text == event.commitString()) return false;
        if (offer.cut) QApplication::beep();
        QInputMethodEvent copy(event.preeditString(), event.attributes());
        copy.setCommitString(offer.text);
        resend(copy);
        event.accept();
        return true;
    }

    void resend(QEvent& event)
    {
        resending_ = true;
        QCoreApplication::sendEvent(box_, &event);
        resending_ = false;
    }

    QLineEdit* box_;
    bool resending_ = false;
};

} // namespace

TOffer JudgeOffer(const QLineEdit& box, const QString& offered, int start, int replaced, bool pasted)
{
    const auto* rule = qobject_cast<const OneLineValidator*>(box.validator());
    if (!rule) return {offered};
    TOffer offer{pasted ? WithoutFinalBreak(offered) : offered};
    QString whole = box.text();
    whole.replace(start, replaced, offer.text);
    int pos = start + static_cast<int>(offer.text.size());
    if (rule->Judge(whole, pos) == QValidator::Invalid) return {offered};
    if (rule->MaxChars() != OneLineValidator::kNoLimit) {
        const qsizetype room = rule->MaxChars() - (box.text().size() - replaced);
        if (offer.text.size() > room) {
            offer.text = Leading(offer.text, room);
            offer.cut = true;
        }
    }
    return offer;
}

void JudgeWholeInput(QLineEdit* box)
{
    if (box->findChild<QObject*>(kWatcherName, Qt::FindDirectChildrenOnly)) return;
    box->installEventFilter(new WholeInput(box));
}

} // namespace platform
