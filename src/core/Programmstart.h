#pragma once
// Start-up and the main window's state without widgets: the language choice, the single-instance
// lock, the window placement, the status-bar layout and texts, the worker threads and the
// pending status text.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace core {

// ---- Program folder --------------------------------------------------------------------------

// A first start in a program folder without a system folder (ZANTRO_HOME names a new or empty
// folder): the system folder shipped beside the program file is copied into it, so that the
// languages, help pages and block templates are there; the program then starts as a new
// installation (no settings file, its own connections: the connection files of the folder copied
// from are not taken). The copy is made under a hidden name and renamed into place once complete,
// so that a start broken off, or two starts at once, never leave half a system folder. Nothing
// happens when the program folder has a system folder or is the program file's own folder. True
// when the program folder has a system folder afterwards; otherwise `fehler` (when given) tells
// which folder could not be set up and why.
// Every start first removes the hidden copies that starts no longer running left behind (a start
// killed during its copy); the copy of a start still running is left to it.
struct EinrichtFehler {
  std::string ordner;  // the folder that could not be made or filled
  int fehlerNr = 0;    // why (errno)
};
bool SystemOrdnerEinrichten(EinrichtFehler* fehler = nullptr);
// What a start whose program folder could not be set up shows in its box and on standard error:
// language text 9210 with the folder and the reason. The program folder has no language file then,
// so the texts of language `sprachId` (0: English) are read from the system folder shipped beside
// the program file; when none can be read the text is given in English.
std::string EinrichtFehlerText(const EinrichtFehler& fehler, int sprachId);
// The language a start is to take, before any language file is read: the registry's one-shot
// choice (left as it is), else the settings file's (INIT Sprache), else 0.
int SprachWunsch();

// ---- Language --------------------------------------------------------------------------------

// The registry's one-shot language value: "Deutsch" 1, "Italiano" 3, "Français" 4, "Español" 5,
// "U.S. English" 2 (case ignored); 0 for a text of 3 characters or fewer or any other text.
int SprachIdAusRegistryWert(const std::string& wert);
// True when the value is one the start reads and then blanks (more than 3 characters).
bool RegistrySpracheGilt(const std::string& wert);
// The language file's name of an id ("English" for 2).
std::string SprachDateiName(int id);

// ---- OP protocol ---------------------------------------------------------------------------

// The process-wide flag of the sampling protocol through the OP channel; false at start. The main
// window sets it at creation from the last setting "AbtastprotokollOP" (a value beginning with
// '1'); the connection subsystem reads it.
bool OpProtokollAktiv();
void OpProtokollAktivSetzen(bool aktiv);
// Reads "AbtastprotokollOP" of the last settings and sets the flag when it begins with '1'.
void OpProtokollAusEinstellungLesen();

// ---- Single instance -------------------------------------------------------------------------

// A lock file in the program folder, held with flock for the life of the process; the system
// releases it when the process ends, however it ends.
class EinzelInstanz {
 public:
  explicit EinzelInstanz(std::string pfad);
  ~EinzelInstanz();
  EinzelInstanz(const EinzelInstanz&) = delete;
  EinzelInstanz& operator=(const EinzelInstanz&) = delete;
  // True when this process holds the lock now (also when it held it already).
  bool Erwerben();
  bool Gehalten() const { return fd_ >= 0; }
  void Freigeben();

 private:
  std::string pfad_;
  int fd_ = -1;
};
// "<program folder>Zantro-Analyzer.lock"
std::string EinzelInstanzPfad();

// ---- Window placement ------------------------------------------------------------------------

struct FensterPlatz {
  enum class Art { Zentriert, Maximiert, Gesetzt } art = Art::Zentriert;
  // Only the values that could be read are set (Gesetzt).
  std::optional<int> links, oben, breite, hoehe;
};
// AppMaximized missing or empty: centred; non-zero: maximized; 0: AppLeft/AppTop/AppWidth/AppHeight.
FensterPlatz FensterPlatzLesen();
void FensterPlatzSchreiben(bool maximiert, int links, int oben, int breite, int hoehe);

// A window's rectangle, or a screen's free area, in pixels.
struct Flaeche {
  int links = 0, oben = 0, breite = 0, hoehe = 0;
  bool operator==(const Flaeche&) const = default;
};
// The smallest window a stored placement may give.
inline constexpr int kFensterMinBreite = 320;
inline constexpr int kFensterMinHoehe = 200;
// A stored placement brought onto the screens (their free areas, the primary screen first): the
// width and height are kept within kFensterMin* and the largest screen's; a window whose top edge
// does not lie on a screen, over at least 100 pixels of its width (all of a narrower one), is moved
// onto the primary screen, as far as it fits there. With no screen the placement stays as it is.
// A placement written on a larger screen, a screen since removed, or a hand-edited file could
// otherwise leave the window out of reach or ask for a backing store of gigabytes.
Flaeche FensterAufBildschirme(Flaeche fenster, const std::vector<Flaeche>& bildschirme);

// ---- Status bar ------------------------------------------------------------------------------

struct StatusFeld {
  int left = 0, top = 0, right = 0, bottom = 0;
  std::uint32_t farbe = 0;
  bool flag = false;
  std::string text;
  int breite = 0;  // requested width
};
inline constexpr int kMaxStatusFelder = 20;
// Places the fields from the right edge leftwards, 5 pixels apart; the last field takes the rest.
void StatusFeldLayout(std::vector<StatusFeld>& felder, int left, int breite, int hoehe);
// The sampling interval field: "%d ms"; "%d Sec" above 1000 ms in whole seconds; "%d Min" above
// 60000 ms in whole minutes.
std::string IntervallText(std::uint32_t ms);

// ---- Pending status text ---------------------------------------------------------------------

// A text that any thread leaves for the message field; the 200 ms timer takes it once.
class AusstehenderStatusText {
 public:
  void Setzen(const std::string& text);
  // The pending text, or nothing; a taken text is not given again.
  std::optional<std::string> Abholen();

 private:
  std::mutex textSperre_;  // guards text_
  std::string text_;
};

// ---- Worker threads --------------------------------------------------------------------------

// A worker thread that runs until it is asked to stop. Until a real worker is installed it only
// sleeps on its stop flag. Beenden() asks it to stop and joins it; the destructor does the same.
class ArbeitsThread {
 public:
  // `schritt` runs again and again while the thread is active (see Aktiv); may be empty.
  explicit ArbeitsThread(std::string name, std::function<void()> schritt = {});
  virtual ~ArbeitsThread();
  ArbeitsThread(const ArbeitsThread&) = delete;
  ArbeitsThread& operator=(const ArbeitsThread&) = delete;

  const std::string& Name() const { return name_; }
  void AktivSetzen(bool aktiv);
  bool Aktiv() const { return aktiv_.load(); }
  bool Laeuft() const { return thread_.joinable(); }
  void Beenden();

 private:
  void Schleife();
  std::string name_;
  std::function<void()> schritt_;
  std::atomic<bool> aktiv_{false};
  std::mutex zustandSperre_;  // guards stopp_ together with the wake-up
  std::condition_variable wecker_;
  bool stopp_ = false;
  std::thread thread_;
};

}  // namespace core
