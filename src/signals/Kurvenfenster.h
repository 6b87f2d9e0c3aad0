#pragma once
// The signal window without its widgets: the window settings file Kurvenfenster.crv, the signals
// of the window (opening, creating, deleting, moving, laying out, selecting, re-addressing), the
// range navigation, the time scale, scrolling and paging, the two cursors, observe mode, going to
// a time, jumping between marks of Flags.bin, and the snapshot markers' times.
//
// The window (KurvenfensterForm) owns one KurvenfensterLogik and mirrors its view state into the
// drawing surface; the logic asks the window for repaints and beeps through KurvenfensterAnzeige.
// Everything here runs on the GUI thread; samples reach the signals through FensterDaten.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BeschreibungsSchreiber.h"
#include "FensterDaten.h"
#include "GraphClass.h"
#include "GraphMalen.h"
#include "SignalDialogLogik.h"

namespace signale {

inline constexpr std::uint32_t kMaxKurven = 99;
inline constexpr std::uint32_t kMaxHinweise = 199;
inline constexpr int kDatenLinks = 25;     // left edge of the signals' data areas
inline constexpr int kErsteBandOben = 15;  // top of the first band
inline constexpr int kBandAbstand = 10;    // gap between two bands
inline constexpr int kSeitenRand = 35;     // a page is the client width less this
inline constexpr int kMaxScrollBereich = 2000000000;  // pixels; a wider time axis is cut here
inline constexpr const char* kHintergrundOrdner = "_background_";

// ---- The settings of Kurvenfenster.crv, section [INIT] ----------------------------------------
struct KurvenfensterEinstellungen {
  std::string SnapShotBereicheFileMitPfad;
  double Scaling = 30.0;
  std::uint32_t Interval = 50;
  bool ActivateSnapShot = false;
  std::uint32_t LastRecordingType = 0;
  std::uint32_t RingSpeicherSize = 1000;
  std::uint32_t iSizeRingSpeicherDBMode2 = 1000;
  std::uint32_t iSizeRingSpeicherOffline = 1000;
  bool LifeByteAktiv = false;
  std::int32_t LifeByte = -1;  // -1: none
  std::uint32_t iFCSuchStart = 1;
  std::uint32_t iDBSuchStart = 1;
  std::uint32_t iSollRestSpeicher = 100;
  std::uint32_t iAnzahlRingSpeicher = 3;
  std::uint32_t Overflow = 0;
  std::int32_t VerschiebungHSignalMS = 0;
  bool NeueMeldungenZeigen = true;
  bool bKomprimierenDurchfuehren = true;
  std::uint32_t iProtokollDB = 0;
  std::vector<std::uint32_t> RingSpeicherDB{0};  // offline ring DBs, at least one
  bool RasterHorz = true;
  bool RasterVert = true;
};

// What the view writes with the settings (pixels).
struct KurvenfensterAnsichtsWerte {
  int CursorPos = 5;
  int HorzScrollbarPos = 0;
  int VertScrollbarPos = 0;
};

// The process-wide continuous-recording flag and roll-over time that [INIT] carries.
struct DauerAufzeichnung {
  bool an = false;
  int stunde = 0;
  int minute = 0;
};
DauerAufzeichnung& ProzessDauerAufzeichnung();

// "MB<n>" with n 0..63000 gives n; anything else -1.
std::int32_t LifeByteAusText(const std::string& text);

// Reads [INIT] over `e`: a missing or empty key keeps what `e` holds.
void EinstellungenLesen(const std::string& crvPfad, KurvenfensterEinstellungen& e);
// Writes the [INIT] keys in their fixed order (creating the folder first when missing), all in one
// replacement of the file. False (errno telling why) leaves the file as it was.
bool EinstellungenSchreiben(const std::string& crvPfad, const KurvenfensterEinstellungen& e,
                            const KurvenfensterAnsichtsWerte& a);
// The same keys collected into a save of the settings file that the caller makes.
void EinstellungenSammeln(platform::ProfilStapel& stapel, const KurvenfensterEinstellungen& e,
                          const KurvenfensterAnsichtsWerte& a);
// Deletes [ORDER] and writes one key per base name; writes CreateTicks once. One replacement of
// the file: false (errno telling why) leaves the old order.
bool ReihenfolgeSchreiben(const std::string& crvPfad, const std::vector<std::string>& basisNamen);
void ReihenfolgeSammeln(platform::ProfilStapel& stapel, const std::vector<std::string>& basisNamen);

// ---- Comment labels in [HINTS] -------------------------------------------------------------------
struct HinweisEintrag {
  std::uint32_t zeitMs = 0;  // anchor time, relative to the first signal's first sample
  std::int32_t top = 0;      // surface position plus the vertical scroll position
  std::uint32_t schriftFarbe = 0;
  std::uint32_t farbe = 0;
  std::string text;
};
// "Hint0", "Hint1", ... up to the first empty or malformed entry, at most 199; each anchor time
// less [INIT] BeschriftungsOffsetMS.
std::vector<HinweisEintrag> HinweiseLesen(const std::string& crvPfad);
// Deletes the section and writes every entry, in one replacement of the file: false (errno telling
// why) leaves the old entries.
bool HinweiseSchreiben(const std::string& crvPfad, const std::vector<HinweisEintrag>& hinweise);
void HinweiseSammeln(platform::ProfilStapel& stapel, const std::vector<HinweisEintrag>& hinweise);
// [INIT] BeschriftungsOffsetMS as an integer (0 when empty).
std::int32_t BeschriftungsOffset(const std::string& crvPfad);

// ---- Description-file peeks (first 101 lines of at most 100 characters) --------------------------
int KurvenIniDatentypLesen(const std::string& basisPfad);
int KurvenIniDBNrLesen(const std::string& basisPfad);
int KurvenIniKleinLesen(const std::string& basisPfad);

// True when `name` names a file directly inside a folder: not empty, no '/' or '\', not "." or
// "..". Names read from the settings file are used as file names only then.
bool NameImOrdner(const std::string& name);
// True when `pfad` lies directly inside `ordner` (which ends in '/'), compared without case.
bool PfadImOrdner(const std::string& ordner, const std::string& pfad);

// The file base name of a signal: operand, "DB%d_%s" for an operand beginning with D, "(n)"
// appended for the n-th copy (n > 1).
std::string KurvenBasisName(const GraphClass& k);

// ---- Time arithmetic -------------------------------------------------------------------------------
// Relative ms at the time cursor: x = left + width / 2 - 1 + scroll; t = (x < 25 ? 0 : x - 25) x
// scale + R.
std::uint32_t ZeitAmZeitCursorRechnen(int links, int breite, int scroll, double skala, std::uint32_t r);
// Relative ms at the difference cursor: x = left + width / 2 - 1; t = ((x < 25 ? 0 : x - 25) +
// scroll) x scale + R.
std::uint32_t ZeitAmDifferenzCursorRechnen(int links, int breite, int scroll, double skala, std::uint32_t r);
// The scale rule for fast samples: with more than 50 loaded samples and a scale below 10, the
// mean interval m of the first 50 samples (pause markers and the steps across them are not
// counted) must not span more than 30 pixels: scale := m / 30 then. 0 becomes 0.1.
double SkalierungKorrigieren(double skala, const Messpunkt* puffer, std::uint32_t anzahl);
// Range bar of the lower axis: L = left of the data area on the axis, w = client width - (L - 30).
struct BereichsBalken {
  int aussenLinks = 0, aussenRechts = 0, oben = 0, unten = 0;
  int blockLinks = 0, blockBreite = 0;
};
BereichsBalken BereichsBalkenRechnen(int l, int clientBreite, int hoehe, std::uint32_t anzahl,
                                     std::uint32_t angezeigt);
// The range a press at (x, y) on the lower axis selects; -1 when it misses the bar.
int BereichsBalkenTreffer(int x, int y, int l, int clientBreite, int hoehe, std::uint32_t anzahl);
// One tick of the time axes: x from the data-area left x0 every 10 pixels; long ticks every 5th
// with the time t = R + (10 i + scroll) x scale; their texts alternate in height.
struct ZeitachsenTick {
  int x = 0;
  bool lang = false;
  std::uint32_t zeitMs = 0;
  bool mitDatum = false;  // every fourth long tick shows the date on the upper axis
  int textZeile = 0;      // 0: first height (12), 1: second (22)
};
std::vector<ZeitachsenTick> ZeitachsenTicks(int x0, int clientBreite, int scroll, double skala,
                                            std::uint32_t r);
// Whether a tick's text from `links` to `rechts` may be drawn on its row: not when it would reach
// into the text drawn before it on that row (long relative times, past a day, are wider than the
// distance of two texts on a row). `belegtBis`: the row's first free x, moved on when it fits.
bool AchsenTextFrei(int links, int rechts, int& belegtBis);
// The texts of an axis's long ticks as they are written: each centred on its tick at its row's
// height (`zeile0`, `zeile1`), left out where it would reach into the text before it on its row.
// On the upper axis (`uhrzeit` given: the time of day a tick's text shows) a text is also left out
// when it would show the same time of day as the text written before it (below a second per long
// tick several ticks fall into one second), or when it would reach past its row's right end
// (`ende`, per row: the axis's end, or the left edge of a control that covers the row there).
// `text` gives a tick's text, `textBreite` its width in pixels.
struct AchsenText {
  int x = 0;  // left
  int y = 0;  // top
  std::string text;
};
std::vector<AchsenText> AchsenTexte(const std::vector<ZeitachsenTick>& ticks, const std::array<int, 2>& ende,
                                    int zeile0, int zeile1,
                                    const std::function<std::string(const ZeitachsenTick&)>& text,
                                    const std::function<std::string(const ZeitachsenTick&)>& uhrzeit,
                                    const std::function<int(const std::string&)>& textBreite);
// A snapshot file name "Y-M-D_h-m-s-n..." to a relative time: (stamp - start seconds) x 1000 +
// n x 10 - start ms. False when the name has no '_'.
bool SnapShotZeitRechnen(const std::string& name, std::uint32_t startSekunden, std::uint32_t startMs,
                         std::uint32_t& relMs);

// Comment labels of a signal that changed its size keep their place on it: the factor is 0.5
// (0.36 for BOOL) when it became small and 2.0 (25/9 for BOOL) when it became big; a label with
// offset `abstand` from the band top and height `hoehe` gets the top
// bandOben + trunc((abstand + hoehe) x factor) - hoehe.
double HinweisSkalierFaktor(bool istBool, bool jetztKlein);
int HinweisTopSkaliert(int bandOben, int abstand, int hoehe, double faktor);

// ---- What the logic asks of the window ----------------------------------------------------------
class KurvenfensterAnzeige {
 public:
  virtual ~KurvenfensterAnzeige() = default;
  virtual void FlaechenNeuZeichnen() {}  // surface and label strip
  virtual void ZeitachsenNeuZeichnen() {}
  virtual void Signalton() {}
  // Labels and markers are to be placed again (after a range load, scale change, scroll).
  virtual void HinweisePositionieren() {}
  // The labels are to be written to the settings file (before a range load or scale change).
  // False when the file could not be written (errno telling why).
  virtual bool HinweiseSpeichern() { return true; }
  // The labels as HinweiseSpeichern would write them, for a save of the whole settings file that
  // takes them along; nothing when the display saves them itself (HinweiseSpeichern) or there is
  // nothing to save now.
  virtual std::optional<std::vector<HinweisEintrag>> Hinweise() { return std::nullopt; }
  // The project tree lost or gained a signal.
  virtual void KurvenGeaendert() {}
  // All comment labels and snapshot markers are dropped.
  virtual void AlleHinweiseLoeschen() {}
};

// The index of the last record of a value file that is not a pause marker, when its time (ms
// since the file's first record) lies before `relMs`; nothing otherwise or when unreadable.
std::optional<std::uint32_t> LetzterEchterSatzVor(const std::string& graPfad, std::uint32_t relMs);

// ---- The window's logic ------------------------------------------------------------------------
class KurvenfensterLogik {
 public:
  // `crvPfad`: the window's settings file. `rueck` and `anzeige` may be null.
  KurvenfensterLogik(const std::string& crvPfad, FensterRueckmeldung* rueck, KurvenfensterAnzeige* anzeige);
  ~KurvenfensterLogik();

  FensterDaten& Daten() { return *daten_; }
  const FensterDaten& Daten() const { return *daten_; }
  void AnzeigeSetzen(KurvenfensterAnzeige* a) { anzeige_ = a ? a : &standardAnzeige_; }

  // ---- Paths
  const std::string& CrvPfad() const { return crvPfad_; }
  const std::string& Ordner() const { return daten_->Ordner(); }
  std::string Name() const;
  std::string HintergrundPfad() const { return Ordner() + kHintergrundOrdner + "/"; }
  std::string SnapShotPfad() const { return Ordner() + "SNAPSHOTS/"; }
  std::string FlagsPfad() const { return daten_->FlagsPfad(); }

  // ---- Settings file
  KurvenfensterEinstellungen& Einstellungen() { return einst_; }
  const KurvenfensterEinstellungen& Einstellungen() const { return einst_; }
  bool KurvenfensterIniLaden();
  // Writes [INIT] (unless `nurKurven`), [ORDER], CreateTicks once and [HINTS] (the display's
  // labels) in one replacement of the settings file, with the writes `vorweg` collected for it
  // first (another section the caller changes at the same moment), then every description file. Every file is tried; false when
  // one of them could not be written, with errno and `fehlerDatei` (when given) telling the first.
  // The description files are written by the window's writer thread, after what it was handed
  // before (see MinMaxSichern), and waited for: with `nebenGui` through core::ImHintergrund, so
  // that the GUI thread serves its events meanwhile (a recording's stop), otherwise in place.
  // `vorweg`: writes of the settings file's other sections that go into the same replacement.
  // `mitMinMax` (the stop of a recording): each description file takes the signal's minimum and
  // maximum in the same write, so they are on disk when the save returns, whether or not the
  // window's timer comes again.
  bool KurvenfensterIniSpeichern(bool nurKurven, std::string* fehlerDatei = nullptr, bool nebenGui = false,
                                 std::optional<platform::ProfilStapel> vorweg = std::nullopt,
                                 bool mitMinMax = false);
  // The labels saved on the way (before a range load or a scale change; HinweiseSpeichern of the
  // display): when the settings file is not written, box 9165 tells it once, and again only after
  // a save of the labels (this one or KurvenfensterIniSpeichern) succeeded in between.
  bool HinweiseSichern();
  // Hands the minimum and maximum of `kurven` (signals of this window) to the window's writer
  // thread, as the window's timer does while they change, and returns at once: a slow disk never
  // holds the timer. The results are told by MinMaxErgebnisseMelden.
  void MinMaxSichern(const std::vector<GraphClass*>& kurven);
  // Takes the results of the minimum and maximum written since the last call (the window's timer
  // calls it at every step). A failure is told once (box 9165 with the first file that failed),
  // and again only once every signal of the window that failed has been saved since: not once a
  // second while the disk stays full.
  void MinMaxErgebnisseMelden();
  // Waits in place until the writer thread has written what it was handed, before files of the
  // window's signals are deleted or renamed, and for tests.
  void BeschreibungenAbwarten() { schreiber_->Abwarten(); }
  // Writes one value of the window's settings file; false (errno set) when it was not written.
  bool IniWertSchreiben(const std::string& schluessel, const std::string& wert);
  std::string IniWertLesen(const std::string& schluessel) const;

  // ---- Signals
  // Opens the window's signals from their description files (names outside the window folder
  // are skipped), then the background signals of the same names. `fortschritt(i)` after each.
  bool Laden(const std::vector<std::string>& iniPfade, const std::function<void(int)>& fortschritt = {});
  bool KurveLaden(const std::string& iniPfad);
  GraphClass* KurveAnlegen(const std::string& name, std::uint16_t dbNr, bool laden, bool klein, int datenTyp,
                           bool hintergrund);
  // Deletes signal `index` with its files. Refused while the window records.
  bool KurveLoeschen(std::uint32_t index);
  // aOperandEntfernen: asks, then deletes the selected signal.
  bool OperandEntfernen();
  // aKurvenKomplettLoeschen without the question: every signal and its files, labels, markers.
  void KurvenKomplettLoeschen();
  void AlleKurvenEntfernen(bool dateienLoeschen);
  void HintergrundSignaleLoeschen();
  bool KurveVerschieben(std::uint32_t ziel, std::uint32_t quelle);
  int KurvenAnordnen();
  int PlattformHoehe() const;
  void KurveSelektieren(int index, bool rueckwaertsZuerst);
  GraphClass* Selektiert() const { return selektiert_; }
  int SelektiertIndex() const;
  // Runs work that may take long (copying a signal's files): `arbeit(prozent)` reports its
  // progress 0..100 through `prozent` and returns its result. The window hands it to a worker
  // with a progress window; without one it runs through core::ImHintergrund.
  using LangeArbeit = std::function<bool(const std::function<bool(std::atomic<int>& prozent)>& arbeit)>;
  // The signal of a value file joins the window: its description file (the same name with
  // ".INI") is loaded as a foreground signal, the bands are laid out again and [ORDER] names it.
  // A signal from another folder is copied into the window folder first (description and value
  // file, through `ausfuehren`), so that it comes back when the window opens again; when the
  // window folder has a signal of that name, question 9004 asks before it is overwritten (a
  // signal of that name in the window is then replaced in its place). Nothing while the window
  // records or when the window has that very file already; error 9002 without a description
  // file, 1063 at 99 signals, 9005 when the copy fails.
  bool WerteDateiLaden(const std::string& graPfad, const LangeArbeit& ausfuehren = {});
  // The signal whose description file is `iniPfad` (case ignored); null when none.
  GraphClass* KurveNachPfad(const std::string& iniPfad) const;
  void SelektiertSetzen(GraphClass* k) { selektiert_ = k; }
  // The vertical scroll position that brings the selected signal into view (`clientHoehe` of the
  // surface); the current one when it is in view.
  int SelektierteKurveSichtbarPosition(int vertScroll, int clientHoehe) const;
  // Asks for a new address and renames the files. Refused while the window records.
  bool AdresseAendern(GraphClass* kurve);
  bool KurveAnPosition(int y, int& index, std::string& operand) const;

  // The new-signal command once its dialog has answered: one signal per operand below the last
  // one (error 1063 and stop when the window is full), with the answer's connection, data
  // block, size and hexadecimal display and the preferred colour, line width and dots. The
  // first new signal is handed to `eigenschaften` (the properties command) at once; the others
  // then take its settings. Every new signal gets its file names and description file. Refused
  // while the window records. Returns the number of signals created.
  int NeueKurvenAnlegen(const NeueKurveErgebnis& e, const std::function<void(GraphClass&)>& eigenschaften);
  // What the properties command compares before and after its dialog.
  struct EigenschaftenStand {
    bool yAuto = true;
    double yMin = 0.0;
    double yMax = 0.0;
    bool klein = false;
    std::uint32_t typ = 0;
  };
  static EigenschaftenStand EigenschaftenMerken(const GraphClass& k);
  // After the properties dialog: saves the description file, gives the background signal of
  // the same band the signal's size, lays the bands out again when the size (or the height by
  // type) changed and loads the shown range again when the y settings changed. True when the
  // size changed (the window then scales the signal's comment labels).
  bool EigenschaftenNachDialog(GraphClass& k, const EigenschaftenStand& vorher);

  // ---- Ranges
  std::uint32_t BereichStart() const;  // R: start of the shown range
  bool BereichLaden(std::uint32_t index, bool minMaxNeu = false);
  void BereichAnzeigen(std::uint32_t index, bool minMaxNeu = false);
  void NextBereich();
  void PriorBereich();
  void LastBereich();
  void FirstBereich();
  // A press on the lower axis (range bar).
  bool BereichsBalkenKlick(int x, int y, int l, int clientBreite, int hoehe);
  // aKurveninhaltLoeschen (with `fragen`) and the recording start.
  bool KurveninhaltLoeschen(bool fragen);

  // ---- View state (pixels). Scale, horizontal scroll, its range and the client width live in
  // the window data's view state, which the storing path reads.
  double Skala() const { return daten_->ansicht.msProPixel.load(); }
  int HorzScroll() const { return daten_->ansicht.horzScrollPos.load(); }
  void HorzScrollSetzen(int s);
  int HorzBereich() const { return daten_->ansicht.horzScrollBereich.load(); }
  // The largest scroll position that still shows a full page of the range.
  int HorzScrollMaximum() const;
  void HorzBereichNeu();  // from the first signal's loaded samples at the current scale
  int ClientBreite() const { return daten_->ansicht.clientBreite.load(); }
  void ClientBreiteSetzen(int b) { daten_->ansicht.clientBreite = b; }
  int zeitCursorLinks = 5;
  int zeitCursorBreite = 5;
  int diffCursorLinks = 0;
  int diffCursorBreite = 5;
  int vertScroll = 0;

  // ---- Time axis
  bool vorErstemZeichnen = true;  // cleared by the window's first paint
  bool skalaAenderungLaeuft = false;
  void ZeitachseSkalierungAnwenden(std::uint32_t behaltenMs, double skala);
  void SkalierungSetzen(double skala);
  void SeiteVor();
  void SeiteZurueck();
  // Arrow keys: +/- 10 pixels (50 with Ctrl), not below 0.
  void HorzSchritt(int pixel);
  // The time at the time cursor; after a go-to that placed the cursor, the go-to's target until
  // the cursor or the view moves.
  std::uint32_t ZeitAmZeitCursor() const;
  // The go-to's target while it still stands for the cursor's time.
  std::optional<ZeitCursorZiel> CursorZiel() const;
  // The user moved the time cursor to `links`.
  void ZeitCursorBewegt(int links);
  std::uint32_t ZeitAmDifferenzCursor() const;
  std::string ZeitpunktAlsText(std::uint32_t relMs, bool nurUhrzeit) const;
  bool ZeitpunktSichtbar(std::uint32_t relMs) const;
  bool GeheZuZeitpunkt(bool erzwingen, std::uint32_t relMs, bool cursor, bool meldung);
  bool GeheZuZeitpunktIntern(bool erzwingen, std::uint32_t relMs, bool cursor, bool meldung);
  bool GeheZuMarke(bool vorwaerts);
  // The tick source of the 50 ms guard (tests inject one).
  void TickQuelleSetzen(std::function<std::uint32_t()> q) { tick_ = std::move(q); }

  // ---- Observe mode
  // aSignalBeobachten: toggles; false (with a message) when it cannot be switched on.
  bool SignalBeobachtenUmschalten();
  bool Beobachten() const { return daten_->Beobachten(); }
  // The 500 ms step while recording: follows the selected signal's newest sample. Returns the
  // range index to show through window command 1 when an older range is shown, else -1.
  int BeobachtenSchritt();

  // ---- Snapshot markers: times of the files in SNAPSHOTS (anchor time less the label offset)
  struct SnapShotDatei {
    std::string name;
    std::uint32_t zeitMs = 0;
  };
  std::vector<SnapShotDatei> SnapShotDateien() const;
  bool SnapShotZeitAusDateiname(const std::string& name, std::uint32_t& relMs) const;
  bool SnapShotsLoeschen();

  bool Aufzeichnend() const { return daten_->Aufzeichnung(); }
  bool bereicheNeuAufbauen = false;  // the loader's rebuild request (an interrupted recording)

 private:
  // Set by Laden once the range table is prepared, so that the other signals it opens leave the
  // table (and bereiche.dat) alone.
  bool bereicheVorbereitet_ = false;
  FensterRueckmeldung* rueck_;
  KurvenfensterAnzeige standardAnzeige_;
  KurvenfensterAnzeige* anzeige_;
  std::string crvPfad_;
  std::unique_ptr<FensterDaten> daten_;
  KurvenfensterEinstellungen einst_;
  GraphClass* selektiert_ = nullptr;
  std::uint32_t markenIndex_ = 0;
  int letzteRichtung_ = -1;
  std::uint32_t letzterSprung_ = 0;
  bool sprungGemacht_ = false;
  std::function<std::uint32_t()> tick_;
  // Where the last go-to placed the time cursor (see CursorZiel).
  std::optional<ZeitCursorZiel> cursorZiel_;
  // A failed save of the labels has been told, and none succeeded since (see HinweiseSichern).
  bool hinweisFehlerGemeldet_ = false;
  // Writes the description files away from the GUI thread. Its jobs hold no pointer into the
  // window; destroyed first, it writes what is queued before the window's data go.
  // Once the end is asked for, the minimum and maximum wait for the stop's save of each file.
  std::unique_ptr<BeschreibungsSchreiber> schreiber_;
};

}  // namespace signale
