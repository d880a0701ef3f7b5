#include "platform/wholeinput.h"

#include "platform/onelinebox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragMoveEvent>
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
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonRelease:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::InputMethod:
            break;
        default:
            return false; // nor is the box asked anything: it may be part way through its destruction
        }
        // Nor is a box read as a line edit once it is one no more.
        if (qobject_cast<QLineEdit*>(watched) != box_ || resending_ || box_->isReadOnly()) return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            return keyPaste(*static_cast<QKeyEvent*>(event));
        case QEvent::MouseButtonRelease:
            return middleClick(*static_cast<QMouseEvent*>(event));
        case QEvent::ContextMenu:
            return contextMenu(*static_cast<QContextMenuEvent*>(event));
        case QEvent::DragEnter:
        case QEvent::DragMove:
            return dragMove(*static_cast<QDragMoveEvent*>(event));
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
        if (offer.refused) {
            QApplication::beep();
            return true;
        }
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

    // A drop goes in where it lands and replaces nothing.
    TOffer dropOffer(const QDropEvent& event, const QString& text) const
    {
        TOffer offer = JudgeOffer(*box_, text, box_->cursorPositionAt(event.position().toPoint()), 0, true);
        // Taken other than as dragged, it can only be a copy: a move would
        // delete from the source what the box does not hold.
        if (offer.text != text && !(event.possibleActions() & Qt::CopyAction)) offer.refused = true;
        return offer;
    }

    // Over the box, a drag learns whether a drop there would be taken, and how.
    bool dragMove(QDragMoveEvent& event)
    {
        const QString text = event.mimeData() ? event.mimeData()->text() : QString();
        if (text.isNull()) return false;
        const TOffer offer = dropOffer(event, text);
        if (offer.refused) {
            event.setDropAction(Qt::IgnoreAction);
            event.ignore();
            return true;
        }
        if (offer.text == text) return false;
        resend(event);
        if (event.isAccepted()) event.setDropAction(Qt::CopyAction);
        return true;
    }

    bool drop(QDropEvent& event)
    {
        const QString text = event.mimeData() ? event.mimeData()->text() : QString();
        if (text.isNull()) return false;
        const TOffer offer = dropOffer(event, text);
        if (offer.refused) {
            // Ignored, so that the drag's source keeps what it offered.
            QApplication::beep();
            event.setDropAction(Qt::IgnoreAction);
            event.ignore();
            return true;
        }
        if (offer.text == text) return false;
        if (offer.cut) QApplication::beep();
        QMimeData judged;
        judged.setText(offer.text);
        QDropEvent copy(event.position(), event.possibleActions(), &judged, event.buttons(), event.modifiers());
        copy.setDropAction(Qt::CopyAction);
        resend(copy);
        event.setDropAction(Qt::CopyAction);
        event.setAccepted(copy.isAccepted());
        return true;
    }

    bool commit(QInputMethodEvent& event)
    {
        if (event.commitString().isEmpty() || event.replacementStart() != 0 || event.replacementLength() != 0)
            return false;
        const TOffer offer
            = JudgeOffer(*box_, event.commitString(), SelectionOrCursor(*box_), box_->selectionLength(), false);
        if (offer.text == event.commitString() && !offer.refused) return false;
        if (offer.cut || offer.refused) QApplication::beep();
        QInputMethodEvent copy(event.preeditString(), event.attributes());
        if (!offer.refused) copy.setCommitString(offer.text);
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
    const TOffer refused{offered, false, true};
    const bool limited = rule->MaxChars() != OneLineValidator::kNoLimit;
    const bool refusesBeyond = limited && rule->BeyondLimit() == OneLineValidator::Beyond::Refuse;
    const qsizetype kept = box.text().size() - replaced;
    // By its length alone first (a final break is at most two units), before
    // the text is looked at.
    if (refusesBeyond && kept + offered.size() - 2 > rule->MaxChars()) return refused;
    TOffer offer{pasted ? WithoutFinalBreak(offered) : offered};
    if (refusesBeyond && kept + offer.text.size() > rule->MaxChars()) return refused;
    QString whole = box.text();
    whole.replace(start, replaced, offer.text);
    int pos = start + static_cast<int>(offer.text.size());
    if (rule->Judge(whole, pos) == QValidator::Invalid) return refused;
    if (limited) {
        const qsizetype room = rule->MaxChars() - kept;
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
