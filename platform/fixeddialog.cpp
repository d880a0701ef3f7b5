#include "platform/fixeddialog.h"

#include <QDialog>
#include <QEvent>
#include <QLayout>

namespace platform {
namespace {

// Before each showing: the size it has is the size it keeps, so the window
// manager is told it cannot be resized or maximised.
class OnlyClose : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* dialog = static_cast<QDialog*>(watched);
            if (dialog->layout()) dialog->layout()->setSizeConstraint(QLayout::SetFixedSize);
            else dialog->setFixedSize(dialog->size());
        }
        return false;
    }
};

} // namespace

// The window flags are the standard hints (Motif functions and decorations,
// the dialog window type): every window manager reads the same request.
void OfferOnlyClose(QDialog* dialog)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowCloseButtonHint);
    dialog->installEventFilter(new OnlyClose(dialog));
}

} // namespace platform
