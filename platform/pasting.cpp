/*
 * Routes the paste of a line edit's popup menu and of a middle click through the owner's
 * PasteRoute; the edit's event filter calls mousePaste, and true means the event was consumed
 * here.
 */
#include "platform/pasting.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

namespace ui {

bool mousePaste(QLineEdit *edit, QEvent *event, const PasteRoute &route)
{
    const auto held = [&route] { return route.held && route.held(); };
    if (event->type() == QEvent::ContextMenu) {
        QMenu *menu = edit->createStandardContextMenu();
        if (!menu)
            return true;
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const QString paste = QCoreApplication::translate("QLineEdit", "&Paste");
        for (QAction *a : menu->actions()) {
            // The paste item is matched by the edit's translated text before the tab that holds
            // its shortcut.
            if (a->text().section(QLatin1Char('\t'), 0, 0) != paste)
                continue;
            // Cutting its link to the edit keeps the edit's own paste from also running.
            a->disconnect(edit);
            if (route.allowed && !route.allowed())
                a->setEnabled(false);
            QPointer<QLineEdit> target(edit);
            QObject::connect(a, &QAction::triggered, edit, [target, route] {
                // The menu outlives this call, so held is asked again when the item fires; if the
                // route declines, the edit pastes.
                if (target && !(route.held && route.held()) && !route.paste(target, QClipboard::Clipboard))
                    target->paste();
            });
        }
        menu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    // A middle click pastes the desktop's selection where it is released,
    // as the edit does it.
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto *click = static_cast<QMouseEvent *>(event);
    if (click->button() != Qt::MiddleButton || !QGuiApplication::clipboard()->supportsSelection() || edit->isReadOnly()
        || !edit->rect().contains(click->position().toPoint()))
        return false;
    if (held())
        return true;
    edit->deselect();
    return route.paste(edit, QClipboard::Selection);
}

} // namespace ui
