#include "dialogs.h"

#include "form.h"

#include <QApplication>
#include <QCoreApplication>

namespace platform {
namespace {

// The button texts are set here, so that no desktop theme relabels them.
const QString kOk = QStringLiteral("OK");
const QString kCancel = QStringLiteral("Cancel");

// The program's window that the dialog belongs to: the active one, or while
// activation is still on its way back from an earlier dialog, the main window.
QWidget* OwnerWindow()
{
    QWidget* active = QApplication::activeWindow();
    if (active && !qobject_cast<MessageDialog*>(active)) return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<TForm*>(w)) return w;
    return active;
}

TModalResult Run(const QString& title, const QString& text, DialogIcon icon,
                 TMsgDlgButtons buttons)
{
    QList<MessageDialog::Button> list;
    if (buttons & mbOK) list.append({kOk, mrOk});
    if (buttons & mbCancel) list.append({kCancel, mrCancel});
    if (list.isEmpty()) list.append({kOk, mrOk});
    const TModalResult escape = (buttons & mbCancel) ? mrCancel : mrOk;
    MessageDialog dialog(title, text, icon, list, escape, OwnerWindow());
    return dialog.run();
}

} // namespace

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

void ShowErrorBox(const QString& text)
{
    QString shown = text;
    if (!shown.endsWith(QLatin1Char('.'))) shown += QLatin1Char('.');
    Run(ApplicationTitle(), shown, DialogIcon::Error, mbOK);
}

} // namespace platform
