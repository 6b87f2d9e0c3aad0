#pragma once
// The search dialog of a signal window (TDlgGeheZuZeitangabeForm): go to a time (a date and time
// of the program's calendar, or an offset from the start), the value and value-sequence search in
// the selected signal, and the multi-condition search over up to nine signals. One per window,
// modeless, on top; the searches run beside the GUI thread with a progress bar and Esc.
#include <QDialog>
#include <QPointer>
#include <atomic>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;
class QWidget;

namespace signale {
class TMDI_GraphForm;
}

namespace analyse {

class TDlgGeheZuZeitangabeForm : public QDialog {
  Q_OBJECT
 public:
  explicit TDlgGeheZuZeitangabeForm(signale::TMDI_GraphForm* fenster);
  ~TDlgGeheZuZeitangabeForm() override;

  void bOkClick();
  void bAnzahlZaehlenClick();
  // The value and sequence search in the selected signal; `nurZaehlen` counts every hit.
  void WertSuchen(bool nurZaehlen);
  void GeheZuZeit();
  bool MultiBedingungHinzufuegen(const std::string& signalName, int art, const std::string& wert);
  void bMultiBedingungHinzufuegenClick();
  void MultiBedingungEntfernen(int zeile);
  void MultiSuche();
  int MultiZeilen() const { return static_cast<int>(zeilen_.size()); }

  QTabWidget* PageControl = nullptr;
  QWidget* tsGeheZuZeit = nullptr;
  QWidget* tsGeheZuWert = nullptr;
  QWidget* tsErweiterteSuche = nullptr;
  QLabel* LabelKurvendauer = nullptr;
  QLabel* lOperand = nullptr;
  QLineEdit* DateTimePicker = nullptr;  // "dd.mm.yyyy" of the program's calendar
  QLineEdit* eUhrzeit = nullptr;
  QRadioButton* rbGeheZuDatum = nullptr;
  QLineEdit *eTage = nullptr, *eStunden = nullptr, *eMinuten = nullptr, *eSekunden = nullptr, *eMS = nullptr;
  QRadioButton* rbGeheZuZeitangabe = nullptr;
  QRadioButton* rbGeheZuMesswert = nullptr;
  QComboBox* cbSingleVergleich = nullptr;
  QLineEdit* eMesswert = nullptr;
  QRadioButton* rbSucheNachMesswertfolge = nullptr;
  QLineEdit* eMessWertFolge = nullptr;
  QRadioButton* rbSuchenAbBereich = nullptr;
  QRadioButton* rbGesamtsuche = nullptr;
  QCheckBox* cbSucheAbMesspunkt1 = nullptr;
  QPushButton* bMultiBedingungHinzufuegen = nullptr;
  QPushButton* bAnzahlZaehlen = nullptr;
  QPushButton* bOk = nullptr;
  QPushButton* bAbbuch = nullptr;
  QPushButton* bHilfe = nullptr;
  QProgressBar* ProgressBar = nullptr;
  QLabel* lVorgangAbbrechen = nullptr;

  struct Zeile {
    QComboBox* signal = nullptr;
    QComboBox* art = nullptr;
    QLineEdit* wert = nullptr;
    QLabel* und = nullptr;
    QPushButton* loeschen = nullptr;
  };
  const std::vector<Zeile>& Zeilen() const { return zeilen_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void Timer1Timer();
  void PageControlChange();
  void ZeilenPlatzieren();
  void ZeilenSpeichern();
  void SucheBeginnt();
  void SucheEndet();
  std::string Crv() const;

  QPointer<signale::TMDI_GraphForm> fenster_;
  QWidget* zeilenFlaeche_ = nullptr;
  std::vector<Zeile> zeilen_;
  QTimer* timer1_ = nullptr;
  std::atomic<bool> halt_{false};
  bool laeuft_ = false;
  bool gespeichert_ = false;
};

// The window action's dialog: made once per window (its owner) and brought to the front.
void GeheZuZeitangabeZeigen(signale::TMDI_GraphForm& fenster);

}  // namespace analyse
