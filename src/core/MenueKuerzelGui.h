#pragma once
// Gives the entries of menus their access keys (KuerzelVergeben), where the menus are built and
// again whenever their captions change (a language change, a list of windows, a caption that
// names a signal).
#include <vector>

class QMenu;
class QString;

namespace core {

// The entries of `menue` and, one level down at a time, of its submenus.
void MenueKuerzelSetzen(QMenu* menue);
// The menus of one menu bar: their titles among themselves, then each menu's entries.
void MenueLeisteKuerzelSetzen(const std::vector<QMenu*>& menues);
// A free text (a name) as a caption: its '&' shows as itself.
QString AlsBeschriftung(const QString& text);

}  // namespace core
