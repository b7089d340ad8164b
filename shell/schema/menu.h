#pragma once
// The main menu: one table that the main window builds its menu from and
// that the set-up tool writes to SMenu. Codes (MNum) are the two-digit index
// of the top menu followed by the two-digit index of the item, separators
// counted.

#include <QString>
#include <span>

namespace menu {

enum class Kind {
    Separator,
    Dialog,  // modal dialog
    Window,  // maximized MDI child that frees itself
    Exit,    // closes the main window
};

struct Item {
    const char *mnum;     // "0200"
    const char *caption;  // "材料采购单", "-" for a separator
    const char *name;     // "N19"
    const char *form;     // "TfrmCG_In"
    Kind kind;
    bool gated;           // the handler does nothing while the item is hidden
};

struct TopMenu {
    int index;            // 0..12
    const char *caption;  // "文件【&F】"
    const char *name;     // "F1"
    bool rightsApply;     // menus 00..11; help carries no codes
    std::span<const Item> items;
};

std::span<const TopMenu> topMenus();
// The items that carry rights, in MNum order (the SMenu rows).
int rightsItemCount();
const Item *findItem(const QString &mnum);
const Item *findByForm(const QString &form);
// Where the menu item opening `form` is, as the menu bar shows it (its
// mnemonic marks left out): "基础【B】 → 材料分类设置"; "" for none.
QString pathTo(const QString &form);

inline QString qs(const char *s) { return s ? QString::fromUtf8(s) : QString(); }

} // namespace menu
