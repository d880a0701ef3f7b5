#pragma once
// Fixed-size dialogs offer only a close button: no minimise, which under some
// window managers hides the whole program behind a modal dialog, and no
// maximise. Call before the dialog is first shown.

class QDialog;

namespace platform {

void OfferOnlyClose(QDialog* dialog);

} // namespace platform
