#pragma once

namespace odesolve {

// When a tab makes its controls: with the tab, or once asked (a hidden tab
// of the program's own window, right after its first frame) or first shown.
enum class TabContents { Now, Later };

} // namespace odesolve
