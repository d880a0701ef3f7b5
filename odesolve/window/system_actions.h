#pragma once
// The Equations tab's "Copy system", "Paste system" and "Examples": the
// window's whole setup to and from the clipboard as text, or a classic
// system put into every box. A paste the text refuses changes nothing.

#include "odesolve/run/system_text.h"

#include <QObject>

class QMenu;

namespace odesolve {

class TForm1;

class SystemActions : public QObject {
    Q_OBJECT
public:
    // Wires the form's buttons; a child of the form.
    explicit SystemActions(TForm1& form);

    // What the boxes and the plot's axis hold now.
    SystemSetup Setup() const;
    // Every box, the parameters and the axis as the setup has them.
    void Fill(const SystemSetup& setup);

    QMenu* ExamplesMenu; // one entry an example, in the examples' order

private:
    void copySystem();
    void pasteSystem();
    void fillWhenIdle(const SystemSetup& setup);

    TForm1& form_;
};

} // namespace odesolve
