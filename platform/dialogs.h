#pragma once
// The programs' modal dialogs. Texts keep their carriage returns; the dialog
// shows each as a line break.

#include "platform/messagedialog.h"

#include <QString>

namespace platform {

enum TMsgDlgType { mtWarning, mtError, mtInformation };

enum TMsgDlgBtn { mbOK = 1, mbCancel = 2 };
using TMsgDlgButtons = int; // mbOK, or mbOK | mbCancel

// The application's title: the program file's name unless set otherwise.
QString ApplicationTitle();

// The text and an OK button, no icon, titled with the application's title.
void ShowMessage(const QString& text);

// Icon and title ("Warning", "Error", "Information") from the kind; OK is the
// default button; Escape and the close box answer Cancel where there is one,
// else OK. Returns mrOk or mrCancel.
TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                        int helpContext);

// The program's window that a dialog opened now belongs to.
QWidget* DialogOwnerWindow();

} // namespace platform
