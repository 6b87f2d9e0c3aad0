#pragma once
// The pieces every connection dialog of this folder uses: the dialog runner, the four fields of an
// IPv4 address, and (in namespace teile, for the dialogs of this folder only) the builders of
// buttons, lists and fields and the F1 key.
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>

class QComboBox;
class QDialog;
class QHBoxLayout;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class QWidget;

namespace plc {

// Every dialog these forms open modally goes through here, so that tests can answer a dialog
// instead of waiting on it. The default runs exec(). An empty function puts the default back.
using DialogAusfuehrer = std::function<int(QDialog&)>;
void DialogAusfuehrerSetzen(DialogAusfuehrer ausfuehrer);
int DialogModal(QDialog& dialog);

// Four edit fields of an IPv4 address.
struct IpFelder {
  std::array<QLineEdit*, 4> e{};
  std::array<std::string, 4> Texte() const;
  void Setzen(const std::array<std::string, 4>& texte);
  void Leeren();
};

namespace teile {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
QString T(int nr);
inline std::string S(const QString& s) { return s.toStdString(); }

// A button with text `text` that is not the default on Enter.
QPushButton* Knopf(QWidget* eltern, int text, const char* name);
// The default button with text 1213.
QPushButton* OkKnopf(QWidget* eltern, const char* name);
QComboBox* Liste(QWidget* eltern, const char* name);
QLineEdit* Feld(QWidget* eltern, const char* name, const QString& text = {});
// The numbers von..bis as a list.
QComboBox* AdressListe(QWidget* eltern, const char* name, int von, int bis);
QComboBox* WerteListe(QWidget* eltern, const char* name, std::span<const std::uint32_t> werte);
// The buttons at the right of a row; null entries are left out.
QHBoxLayout* KnopfLeiste(std::initializer_list<QPushButton*> knoepfe);
// The row of four address fields named name1..name4; a '.' typed into one moves on to the next.
QWidget* IpZeile(QWidget* eltern, IpFelder& felder, const char* name);
// The address row filled with `adresse` (left empty when it is no valid address).
QWidget* IpZeile(QWidget* eltern, IpFelder& felder, const char* name, const std::string& adresse);
// F1 shows the help page `seite`.
void HilfeTaste(QKeyEvent* ereignis, const char* seite);

}  // namespace teile
}  // namespace plc
