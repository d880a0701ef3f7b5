#include "platform/dialogs.h"

#include <QApplication>
#include <QCoreApplication>

namespace platform {
namespace {

// The button texts are set here, so that no desktop theme relabels them.
const QString kOk = QStringLiteral("OK");
const QString kCancel = QStringLiteral("Cancel");

TModalResult Run(const QString& title, const QString& text, DialogIcon icon,
                 TMsgDlgButtons buttons)
{
    QList<MessageDialog::Button> list;
    if (buttons & mbOK) list.append({kOk, mrOk});
    if (buttons & mbCancel) list.append({kCancel, mrCancel});
    if (list.isEmpty()) list.append({kOk, mrOk});
    const TModalResult escape = (buttons & mbCancel) ? mrCancel : mrOk;
    MessageDialog dialog(title, text, icon, list, escape, DialogOwnerWindow());
    return dialog.Run();
}

} // namespace

// The active window, or while activation is still on its way back from an
// earlier dialog, the program's main window: a plain visible window, not a
// dialog.
QWidget* DialogOwnerWindow()
{
    QWidget* active = QApplication::activeWindow();
    if (active && !qobject_cast<MessageDialog*>(active)) return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() == Qt::Window && !qobject_cast<QDialog*>(w)) return w;
    return active;
}

QString ApplicationTitle() { return QCoreApplication::applicationName(); }

void ShowMessage(const QString& text) { Run(ApplicationTitle(), text, DialogIcon::None, mbOK); }

TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                        int /*helpContext*/)
{
    switch (type) {
    case mtWarning: return Run(QStringLiteral("Warning"), text, DialogIcon::Warning, buttons);
    case mtError: return Run(QStringLiteral("Error"), text, DialogIcon::Error, buttons);
    case mtInformation:
        break;
    }
    return Run(QStringLiteral("Information"), text, DialogIcon::Information, buttons);
}

} // namespace platform
