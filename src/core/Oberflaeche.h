#pragma once
// Common user-interface helpers: message boxes, questions, hourglass, Esc key, input dialog and
// help pages. Every box and dialog goes through one seam (OberflaechenSeam): the widget library
// installs the real one, tests install a scripted one that answers and records the texts.
#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "Sprachen.h"

namespace core {

inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;
inline constexpr int kIdCancel = 2;

enum class MeldungsArt { Fehler, Info, JaNein, JaNeinAbbrechen };

struct Meldung {
  MeldungsArt art;
  std::string text;
  int textNummer = -1;  // the language text the message was built from, -1 for a free text
};

class OberflaechenSeam {
 public:
  virtual ~OberflaechenSeam() = default;
  // Shows a message box or question; returns kIdYes, kIdNo or kIdCancel for questions.
  virtual int MeldungZeigen(const Meldung& m) = 0;
  // The input dialog; nullopt when it was cancelled.
  virtual std::optional<std::string> Eingabe(const std::string& titel, const std::string& frage,
                                             const std::string& vorgabe) = 0;
  // The folder-browse dialog; nullopt when nothing was chosen.
  virtual std::optional<std::string> VerzeichnisWaehlen(const std::string& start) = 0;
  // Hourglass on or off for the whole program.
  virtual void Sanduhr(bool an) = 0;
  // Shows a help page (full path) in the help viewer.
  virtual void HilfeSeiteZeigen(const std::string& pfad) = 0;
};

// The seam in force; without one, boxes are written to stderr and questions answer No/Cancel.
OberflaechenSeam& Seam();
void SeamSetzen(OberflaechenSeam* seam);

// Shows `m` through the seam, or keeps an error or information box for the open
// MeldungenNachreichen of this thread (see there). Every box of the helpers below goes through it.
int MeldungAusgeben(const Meldung& m);

// No box opens while a timer's slot runs: Qt fires no timer again while its slot runs, so a box
// there would hold the signal window's drawing, its stop requests and its free-space check until
// somebody clicks. While one of these is open on this thread, error and information boxes are
// kept instead of shown; when the outermost one ends, each is shown after the slot has returned
// (a call posted to the event loop), or in quiet mode (`ruhig`, an unattended recording) written
// to the error protocol only, with `ort` as its context. A box whose text equals one already
// waiting or open is left out, so a failure that comes back at every tick gives one box, not one
// a tick. Questions are asked as ever.
class MeldungenNachreichen {
 public:
  MeldungenNachreichen(bool ruhig, std::string ort);
  ~MeldungenNachreichen();
  MeldungenNachreichen(const MeldungenNachreichen&) = delete;
  MeldungenNachreichen& operator=(const MeldungenNachreichen&) = delete;

 private:
  bool ruhig_;
  std::string ort_;
};

const char* ProgrammTitel();  // "Zantro-Analyzer"

void FehlerMeldung(const std::string& text);
void InfoMeldung(const std::string& text);
int JaNeinFrage(const std::string& text);             // kIdYes or kIdNo
int JaNeinAbbrechenFrage(const std::string& text);    // kIdYes, kIdNo or kIdCancel

// The same with a language text by number, formatted with the arguments.
template <class... A>
void FehlerMeldungNr(int nr, const A&... args) {
  MeldungAusgeben({MeldungsArt::Fehler, SprachTextF(nr, args...), nr});
}
template <class... A>
void InfoMeldungNr(int nr, const A&... args) {
  MeldungAusgeben({MeldungsArt::Info, SprachTextF(nr, args...), nr});
}
template <class... A>
int JaNeinFrageNr(int nr, const A&... args) {
  return MeldungAusgeben({MeldungsArt::JaNein, SprachTextF(nr, args...), nr});
}
template <class... A>
int JaNeinAbbrechenFrageNr(int nr, const A&... args) {
  return MeldungAusgeben({MeldungsArt::JaNeinAbbrechen, SprachTextF(nr, args...), nr});
}

// Runs `speichern` (a save that returns whether the file was written, with the system's reason in
// errno when not) and, when it fails, tells the user that `pfad` was not saved and why (9165).
// Returns what `speichern` returned. `pfad` is read after `speichern` returns, so a save of several
// files may set it to the one that failed.
bool SpeichernOderMelden(const std::string& pfad, const std::function<bool()>& speichern);
// Tells the user that `pfad` was not saved and why (`fehler`, an errno value; 0 counts as an I/O
// error): box 9165, or kept for the open SpeicherFehlerSammeln.
void SpeicherFehlerMelden(const std::string& pfad, int fehler);

// The saves of one command (a dialog's OK, a menu command) that may write many files: while one is
// open on this thread, SpeichernOderMelden and SpeicherFehlerMelden show no box but keep the first
// failure, and the outermost one shows box 9165 for it when it ends. A command that fails to save
// every signal of a full window so tells the user once, and a command that runs another (a new
// signal's properties dialog) does not tell twice.
class SpeicherFehlerSammeln {
 public:
  SpeicherFehlerSammeln();
  ~SpeicherFehlerSammeln();
  SpeicherFehlerSammeln(const SpeicherFehlerSammeln&) = delete;
  SpeicherFehlerSammeln& operator=(const SpeicherFehlerSammeln&) = delete;
};

// Nested hourglass: the cursor stays busy until the outermost SanduhrAus.
void SanduhrAn();
void SanduhrAus();
unsigned SanduhrZaehler();

// The program has been asked to end (SIGTERM, logout): from then on no box waits for an answer;
// messages go to the error protocol, questions answer No (Cancel where offered), and waits for
// the user or a controller give up. The program sets it once and never clears it; tests clear it
// again with ProgrammEndeZuruecksetzen.
void ProgrammEndeAnfordern();
bool ProgrammEndeAngefordert();
void ProgrammEndeZuruecksetzen();

// True while the Esc key is held down; any thread may ask. The widget library keeps it current.
bool EscGedrueckt();
void EscZustandSetzen(bool gedrueckt);

// The input dialog with the caption (the program title when empty), prompt and default text.
// True when closed with OK; `ergebnis` then holds the text entered.
bool EingabeDialog(const std::string& titel, const std::string& frage, const std::string& vorgabe,
                   std::string& ergebnis);

// "<system folder>HELP/<DE|EN|IT|FR|ES>/<page>" for the current language.
std::string HilfeSeitenPfad(const std::string& seite);
void HilfeAnzeigen(const std::string& seite);

std::string ZahlZuText(int n);

struct Rechteck {
  int left = 0, top = 0, right = 0, bottom = 0;
};
void RectKopieren(Rechteck& ziel, const Rechteck& quelle);
void RectVergroessern(Rechteck& r, int n);

}  // namespace core
