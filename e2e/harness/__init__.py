"""The real-window harness, by job: the X session (session), waiting
(waiting), the accessibility tree (tree), X input (inputs), the window
manager's view (wm), screenshots (ppm), the suite's number format (numbers),
and one running program with its dialogs (app)."""
