#pragma once
// The copy dialog of a signal window: the new name, with or without recorded data, and, when the
// source window is the active one and shows its difference cursor, only the records between the
// two cursors. The tree's copy command shows it; the daily roll-over and the unattended start
// run it automatically and check its result.
#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "FensterKopieren.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace core {
class THauptForm;
}

namespace signale {

// What the dialog needs from the main window.
struct FensterKopierenPartner {
  std::string projektOrdner;     // with '/'
  std::string selektierterName;  // the selected window node's caption; "" when none
  // The cursor times of the active signal window when it is the window `quellName` and shows its
  // difference cursor; false otherwise (then only whole copies are offered).
  std::function<bool(const std::string& quellName, std::uint32_t& zeitCursor, std::uint32_t& diffCursor)>
      cursorZeiten;
  // The copy is done: the new window goes into the project tree.
  std::function<void(const KopierErgebnis&)> eingetragen;
};

// The partner for the main window: its project folder and tree, and its active signal window.
FensterKopierenPartner PartnerVonHauptForm(core::THauptForm& haupt);

class TDlgFensterKopieren : public QDialog {
  Q_OBJECT
 public:
  // `quellName` empty: the selected tree node. `neuerName` given: it is proposed and the
  // with-contents box takes `mitInhalt`; otherwise "<source> (n)" is proposed and the box is
  // checked. `automatisch`: the copy runs as soon as the dialog is shown, and the dialog closes
  // (Accepted only when a window was created).
  TDlgFensterKopieren(QWidget* owner, FensterKopierenPartner partner, std::optional<std::string> quellName,
                      std::optional<std::string> neuerName, bool mitInhalt, bool automatisch);

  void bOkClick();
  void cbMitInhatKopierenClick();

  const std::string& QuellName() const { return quellName_; }
  bool AuswahlMoeglich() const { return auswahlMoeglich_; }
  // The last copy's result; a failure until a copy succeeded.
  const KopierErgebnis& Ergebnis() const { return ergebnis_; }

  QLineEdit* eNeuerName = nullptr;
  QCheckBox* cbMitInhatKopieren = nullptr;
  QCheckBox* cnNurAuswahlKopieren = nullptr;
  QPushButton* bOk = nullptr;
  QPushButton* bAbbruch = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  FensterKopierenPartner partner_;
  std::string quellName_;
  bool automatisch_ = false;
  bool automatischGelaufen_ = false;
  bool auswahlMoeglich_ = false;
  std::uint32_t zeitCursor_ = 0;
  std::uint32_t diffCursor_ = 0;
  KopierErgebnis ergebnis_;
};

// The tree's copy command.
void FensterKopierenBefehl(core::THauptForm& haupt);

// The automatic copy for the roll-over and the unattended start: copies `quellName` to
// `neuerName` (with or without its data) and enters it in the project tree. A failure has shown
// its box and comes back with its text; the caller must not go on with the window then.
KopierErgebnis FensterAutomatischKopieren(QWidget* owner, FensterKopierenPartner partner,
                                          const std::string& quellName, const std::string& neuerName,
                                          bool mitInhalt);

}  // namespace signale
