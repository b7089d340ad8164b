#pragma once
// Every paste into a line edit through one function of its owner. Ctrl+V
// and Shift+Insert reach the owner's key filter as keys; the 粘贴 of the
// edit's popup menu and a middle click (the desktop's selection) come
// here, from an event filter of the edit.

#include <QClipboard>
#include <functional>

class QEvent;
class QLineEdit;

namespace ui {

struct PasteRoute {
    // Pastes from the clipboard or the selection (`mode`) into the edit;
    // false: the edit pastes as it would.
    std::function<bool(QLineEdit *edit, QClipboard::Mode mode)> paste;
    // Whether the menu's 粘贴 is enabled (none: it is).
    std::function<bool()> allowed;
    // While it says true (a box about a refused text waits), a paste does
    // nothing.
    std::function<bool()> held;
};

// The edit's own popup menu, its 粘贴 going through `route` and its other
// items staying the edit's, and a middle click on the edit, which pastes
// the selection where it is released, through `route`: true when `event`
// was one of them, taken here.
bool mousePaste(QLineEdit *edit, QEvent *event, const PasteRoute &route);

} // namespace ui
