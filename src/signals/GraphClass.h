#pragma once
// One recorded signal of a signal window: an operand of one connection with its data type,
// display and conversion settings, statistics, layout rectangles and three sample buffers
// (display 30000, write 5000, a queue of 499 used while the window restructures). It keeps its
// settings in the description file <base name>.INI and its samples in the value file
// <base name>.GRA of the window folder, and holds no file open between calls.
//
// Painting lives elsewhere: it reads the buffers and settings through the accessors below, with
// the window's lock held while a recording runs (see FensterDaten.h).
//
// Which operations take the window's lock themselves (never call them with it held):
// WertHinzufuegen, WerteHinzufuegen, PausenHinzufuegen, WertInWarteschlange,
// WarteschlangeAbarbeiten, PufferSchreiben, MarkeSetzen, MinMaxSpeichern, BereichZuZeit. Which
// open an Umbau of their own (likewise): IniLaden, Zuruecksetzen, MinMaxBerechnen, BereichLaden,
// BereichNeuLaden, BereicheErmitteln. Everything else expects the caller to hold the lock or an
// Umbau while samples may arrive; settings are changed the same way.
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "FensterDaten.h"
#include "GehalteneDatei.h"
#include "Messpunkt.h"
#include "Oberflaeche.h"
#include "Profil.h"
#include "Umrechnung.h"

namespace signale {

struct GraKopf;
class GraScanner;
class WertSchreiber;

// Where GraphClass::WertWeitergeben hands a value: the trigger soft controller's operand write
// (code, width in bits, byte, bit, value). Process-wide; none by default.
using OperandSchreibenZiel = void (*)(std::uint16_t kennung, std::uint16_t breite, std::uint16_t byte,
                                      std::uint16_t bit, std::uint32_t wert);
void WertWeitergebenZielSetzen(OperandSchreibenZiel ziel);

// Range loads decode eight records at once with the processor's vector instructions (AVX2) where
// it has them; false makes them take every record on its own. Both ways give the same display
// buffer; the switch is there to compare them.
void VektorDekodierenErlauben(bool ja);
// Where the processor has AVX-512 (with byte permutes), range loads take four records with one
// permute; false makes them use AVX2 instead. Likewise there to compare both ways.
void Avx512DekodierenErlauben(bool ja);

// Bit width of an operand code: 1, 8, 16, 32, or 0 for codes without a width.
std::uint16_t KennungBitBreite(std::uint16_t kennung);

inline constexpr std::size_t kOperandLaenge = 19;    // characters of an operand text
inline constexpr std::size_t kTextFeldLaenge = 254;  // characters of unit, symbol, description

// The first `n` characters of a UTF-8 text.
std::string Utf8Kuerzen(const std::string& s, std::size_t n);

class GraphClass {
 public:
  // `laden`: an existing description file is being opened (no search for a free name).
  // `fenster`: the owning window's data (may be null for a signal on its own, such as one of the
  // print preview's); `mitZeichenflaeche`: false for a signal without a drawing surface.
  GraphClass(bool laden, FensterDaten* fenster, bool klein, bool druck, bool mitZeichenflaeche,
             bool hintergrund, int y, const std::string& name, std::uint16_t dbNr, std::uint32_t typ,
             std::uint32_t farbe, std::uint32_t connectionId, const core::Rechteck* druckRechteck = nullptr);
  ~GraphClass();
  GraphClass(const GraphClass&) = delete;
  GraphClass& operator=(const GraphClass&) = delete;

  // ---- Settings (persisted in the description file unless noted)
  std::string Operand;       // as the user wrote it, at most 19 characters
  std::uint32_t D = 0;       // data type 1..7
  bool Hintergrund = false;  // background (comparison) signal; not persisted
  std::int32_t HintergrundVersatzY = 0;
  bool Small = false;
  bool MP = true;  // measured-point dots
  bool Visible = true;
  std::uint32_t ID = 0;
  std::string Unity;
  std::string Symbol;
  bool YAuto = true;
  double YMin = 0.0;
  double YMax = 0.0;
  std::string Description;
  std::uint32_t SatzGroesse = kSatzGroesse;
  bool Hex = false;
  double UGR = 0.0;
  double OGR = 0.0;
  bool Bipolar = false;
  std::uint32_t Color = 0;
  std::uint32_t LD = 2;
  std::uint32_t LA = 1;
  std::uint32_t ConnectionID = 0;
  std::uint32_t BitsIgnore = 0;
  double AddToSignal = 0.0;
  std::int32_t BitsShift = 0;
  std::uint32_t KopieNummer = 1;

  // ---- Operand decoded (not persisted)
  std::uint8_t BitAdresse = 0;
  std::uint16_t ByteAdresse = 0;
  std::uint16_t DBNr = 0;
  std::uint16_t Breite = 0;
  std::uint16_t Kennung = 0;

  // ---- Statistics of the loaded and stored values (by type: the signed pair for BOOL, BYTE,
  // WORD, INT and DINT, the unsigned pair for DWORD, the floating pair for FLOAT and scaled INT).
  // They share one cache line with the drawing requests, which the storing path looks at with
  // them for every sample.
  alignas(64) std::int32_t MinWert = 0;
  std::int32_t MaxWert = 0;
  std::uint32_t MinWertU = 0, MaxWertU = 0;
  double MinWertF = 0.0, MaxWertF = 0.0;
  // Drawing requests set by the storing thread and cleared by the window's timer.
  std::atomic<bool> NeueDaten{false};
  std::atomic<bool> KomplettNeuZeichnen{false};
  double YSkalierung = 0.0;          // pixels per value unit
  bool SkalierungGeaendert = false;  // cleared by the next curve drawing

  // ---- Layout
  core::Rechteck KurvenRechteck, KurvenInnenRechteck, TitelRechteck, TitelInnenRechteck;
  core::Rechteck DruckRechteck;
  std::uint32_t HoeheBit = 50, HoeheWert = 120;
  bool OhneZeichenflaeche = false;
  bool Druckmodus = false;
  std::uint32_t ErsterGezeichneterIndex = 0;  // where the next incremental drawing starts

  // ---- Description file and names
  bool IniLaden(const std::string& pfad);
  // Writes every key of [INIT] in one replacement of the description file; false (errno telling
  // why) leaves the old file.
  bool IniSpeichern();
  // That write, made ready but not made (the signal gets its file names here when it has none).
  platform::ProfilStapel IniAuftrag();
  // The same, telling the user (box 9165, see core::SpeichernOderMelden) when the file was not written.
  bool IniSpeichernOderMelden();
  void EindeutigerName(std::string& name);
  void DateinamenSetzen(const std::string& basisName);
  void OperandZerlegen(const std::string& operand);
  void SetKlein(bool klein);
  bool IstKlein() const { return HoeheBit == 18; }
  void SetMesspunkte(bool an);
  void SetPositionY(int y);
  void Zuruecksetzen();
  void EinstellungenKopieren(const GraphClass& quelle);
  // Writes Min and Max of [INIT] in one replacement of the description file (nothing for an unknown
  // type); false (errno telling why) leaves the old file.
  bool MinMaxSpeichern();
  // That write, made ready but not made; nothing for an unknown type. MinMaxGespeichert tells the
  // signal how it went once it has been made.
  std::optional<platform::ProfilStapel> MinMaxAuftrag();
  // Adds Min and Max to a write of the description file (IniAuftrag); false, nothing added, for
  // an unknown type.
  bool MinMaxDazu(platform::ProfilStapel& stapel);
  void MinMaxGespeichert(bool ok) { minMaxNichtGespeichert_ = !ok; }
  // Whether the last write of this signal's minimum and maximum failed.
  bool MinMaxNichtGespeichert() const { return minMaxNichtGespeichert_; }
  bool MinMaxLesen();
  const std::string& IniPfad() const { return iniPfad_; }
  const std::string& GraPfad() const { return graPfad_; }

  // ---- Conversion and statistics
  Umrechnung UmrechnungsDaten() const {
    return Umrechnung{D, BitsIgnore, BitsShift, AddToSignal, UGR, OGR, Bipolar};
  }
  void WertUmrechnen(std::uint32_t* wert) const { *wert = UmrechnungsDaten().Umrechnen(*wert); }
  void Normieren(std::uint32_t* wert) const { *wert = UmrechnungsDaten().Normieren(*wert); }
  bool IstNormiert() const { return UmrechnungsDaten().IstNormiert(); }
  std::uint32_t AnzeigeTyp() const { return UmrechnungsDaten().AnzeigeTyp(); }
  // Text of display sample `index` ("*" at or beyond the display count).
  std::string WertText(std::uint32_t index) const;
  // Label texts of minimum and maximum; unchanged for a hidden or background signal, while the
  // window loads its signals, and for an unknown type.
  void MinMaxTexte(std::string& min, std::string& max) const;
  void SkalierungBerechnen();
  bool MinMaxBerechnen();

  // ---- Storing (any thread; takes the window's lock)
  void WertHinzufuegen(std::uint32_t wert, std::uint32_t sekunden, std::uint16_t millisekunden);
  // One read cycle at once: the samples of several signals of window `fenster`, in the order
  // given, under one hold of its lock. Each is stored exactly as WertHinzufuegen stores it; what
  // a failed flush leaves over (further attempts, the box) follows once the lock is released.
  // While another thread holds the lock, the cycle may be handed over to be stored by the next
  // hold (see FensterDaten::Uebergabe).
  struct KurvenWert {
    GraphClass* kurve = nullptr;
    std::uint32_t wert = 0;
  };
  static void WerteHinzufuegen(FensterDaten& fenster, std::span<const KurvenWert> werte,
                               std::uint32_t sekunden, std::uint16_t millisekunden);
  // The same for the window's signals in their order: werte[i] to signal i, as far as both go.
  static void WerteHinzufuegen(FensterDaten& fenster, std::span<const std::uint32_t> werte,
                               std::uint32_t sekunden, std::uint16_t millisekunden);
  // A pause marker for every signal of the window, under one hold of its lock.
  static void PausenHinzufuegen(FensterDaten& fenster);
  bool WertInWarteschlange(std::uint32_t wert, std::uint32_t sekunden, std::uint16_t millisekunden);
  void WarteschlangeAbarbeiten();
  bool PufferSchreiben();
  bool NeuerBereichNoetig() const;
  void WertWeitergeben(std::uint32_t wert) const;
  // Puts a mark (event, RUN, STOP, overflow) on the newest sample in both buffers; when that
  // sample is already on disk, on its entry in Flags.bin.
  void MarkeSetzen(std::uint16_t marke);

  // ---- Reading the value file back
  bool GraDateiZeitspanne(const std::string& pfad, std::uint32_t& spanneSekunden,
                          GraSatz* letzterSatz = nullptr);
  bool BereichLaden(const std::string& pfad, std::uint32_t erster, std::uint32_t anzahl, bool minMaxNeu);
  bool BereichNeuLaden(std::uint32_t bereich, bool minMaxNeu);
  bool BereicheErmitteln(const std::string& pfad, std::uint32_t maxSaetze, std::uint32_t maxMs,
                         double& minimum, double& maximum);
  bool ZeitZuIndex(const std::string& pfad, std::uint32_t relMs, std::uint32_t& index) const;
  bool IndexZuZeitSuchen(std::uint32_t& index, std::uint32_t relMs) const;
  bool BereichZuZeit(std::uint32_t relMs, std::uint32_t& bereich) const;
  double ZeitachsenBreite(double msProPixel, bool ausPuffer) const;

  // ---- Buffers and counters (read with the window's lock held while samples arrive)
  FensterDaten* Fenster() const { return fenster_; }
  bool IstErsteKurve() const { return fenster_ && fenster_->ErsteKurve() == this; }
  const Messpunkt* Anzeigepuffer() const { return anzeige_.data(); }
  std::uint32_t AnzeigeAnzahl() const { return anzeigeAnzahl_; }
  // Entry i of the write buffer (kept as the value file's records and their marks).
  Messpunkt SchreibEintrag(std::uint32_t i) const;
  std::uint32_t SchreibAnzahl() const { return schreibAnzahl_; }
  std::uint32_t WarteschlangenAnzahl() const { return warteAnzahl_; }
  std::uint32_t DauerSekunden() const { return dauerSekunden_; }
  // The duration as text (formatted when asked for, from DauerSekunden).
  const std::string& DauerText() const;
  std::uint32_t StartSekunden() const { return startSekunden_; }
  std::uint32_t StartMs() const { return startMs_; }
  std::uint32_t LetzteRelZeit() const { return letzteRelZeit_; }
  std::uint32_t DateiSatzAnzahl() const { return dateiSatzAnzahl_; }
  std::uint32_t ErsterGeladenerSatz() const { return ersterGeladenerSatz_; }
  std::uint32_t EndeGeladenerSatz() const { return endeGeladenerSatz_; }
  std::uint32_t LetzterRohwert() const { return letzterRohwert_; }
  bool PauseGespeichert() const { return pauseGespeichert_; }
  const std::string& MeldungsText() const { return meldungsText_; }
  // Samples dropped because the queue was full or the write buffer could not be emptied.
  std::uint64_t VerworfeneWerte() const { return verworfen_; }
  // Cuts the value file back to its first `saetze` whole records (Flags.bin too for the first
  // signal) and forgets the samples still waiting to be written; the lock is taken by the caller.
  // False when the file could not be cut.
  bool SaetzeBehalten(std::uint32_t saetze);
  // What the window's value-file writer reports (see WertSchreiber::Meldung), on its thread:
  // `kennung` is the signal (looked for among the window's signals).
  static void SchreiberMeldung(FensterDaten& f, const void* kennung, int art, int versuche);

 private:
  friend class FensterDaten;  // stores the read cycles put aside when it is locked
  struct WarteEintrag {
    std::uint32_t wert = 0;
    std::uint32_t sekunden = 0;
    std::uint16_t millisekunden = 0;
    std::uint16_t marke = 0;
  };
  // Wartet: the writer holds as many of this signal's records as it may; the buffer stays.
  enum class Flush { Ok, NichtGeoeffnet, Kurz, Wartet };

  void Layout(int y);
  void DateinamenAusOperand();
  void WertHinzufuegenGesperrt(std::uint32_t wert, std::uint32_t sekunden, std::uint16_t millisekunden);
  // What the short way of every signal of a window shares in one read cycle (lock held).
  struct EinfachZyklus;
  // The signals of window `f` from `kurve(i)`, i < n, get werte(i) under the lock held: the short
  // way where it may, the long one else.
  // How ZyklusSpeichern learns whether a cycle may be put aside (see FensterDaten::Aufschub): a
  // whole read cycle of the window may when it holds every signal of the window once. `roh` is
  // NichtAufschiebbar (a single sample), FensterReihenfolge (kurve(i) is the window's i-th
  // signal), or roh(i) gives the signal of place i as the caller gave it.
  struct NichtAufschiebbar {};
  struct FensterReihenfolge {};
  template <typename Kurve, typename Wert, typename Roh>
  static void ZyklusSpeichern(FensterDaten& f, std::size_t n, Kurve kurve, Wert werte, std::uint32_t sekunden,
                              std::uint16_t millisekunden, Roh roh);
  // Puts cycle `z` aside (see FensterDaten::Aufschub) when it may be (lock held); false when it
  // takes the way of ZyklusSpeichern.
  template <typename Wert, typename Roh>
  static bool ZyklusAufschieben(FensterDaten& f, const EinfachZyklus& z, std::size_t n, Wert werte, Roh roh);
  // The same with the lock taken and given back: false, without a change, whenever anything is
  // in its way.
  template <typename Wert, typename Roh>
  static bool ZyklusSchnellAufschieben(FensterDaten& f, std::size_t n, Wert werte, Roh roh, std::uint32_t sekunden,
                                       std::uint16_t millisekunden);
  // After every signal of window `f` stored cycle `z` (its signals kurve(i)) the short way:
  // whether, and how many, of the next cycles may be put aside.
  template <typename Kurve>
  static void AufschubVorbereiten(FensterDaten& f, const EinfachZyklus& z, Kurve kurve);
  // Stores the cycles put aside, signal by signal (lock held).
  static void AufschubSpeichern(FensterDaten& f);
  // The storing thread's hold for a read cycle of `anzahl` values (see FensterDaten::Uebergabe):
  // takes the lock into `griff` and stores the cycles handed over before; or, while another
  // thread holds the lock, hands the cycle over (`fuellen(werte, kurven)` fills its place and may
  // refuse) and returns false without the lock.
  template <typename Fuellen>
  static bool ZyklusSperren(FensterDaten& f, SperrGriff& griff, std::size_t anzahl, bool mitKurven,
                            std::uint32_t sekunden, std::uint16_t millisekunden, Fuellen fuellen);
  // Stores the cycles handed over, in order (lock held).
  static void UebergabeSpeichern(FensterDaten& f);
  // This signal's part of it: takes over the records of the cycles put aside.
  void AufschubUebernehmen(FensterDaten& f);
  // The usual sample appended with the least work; false leaves it to AnhaengenVoll, after which
  // EinfachPruefen decides whether the next sample may try the short way.
  [[gnu::always_inline]] inline bool EinfachAnhaengen(const EinfachZyklus& z, std::uint32_t wert);
  // The first signal's part of it: the range's record count and the scroll range.
  void EinfachErsteKurve(FensterDaten& f, std::uint32_t relZeit);
  void AnhaengenVoll(std::uint32_t wert, std::uint32_t sekunden, std::uint16_t millisekunden);
  void EinfachPruefen();
  [[gnu::noinline]] void AnhaengenVollUndPruefen(std::uint32_t wert, std::uint32_t sekunden,
                                                 std::uint16_t millisekunden);
  bool UmrechnungFrei() const;  // the display value is the raw value
  // Takes the converted value `c` into minimum and maximum; true when one of them moved.
  bool StatistikAufnehmen(std::uint32_t c, std::uint32_t anzeigeTyp, bool erster);
  // The first signal widens the horizontal scroll range to what its display buffer spans.
  void ScrollBereichNachfuehren(FensterDaten& f) const;
  // The same from the width of the time axis in pixels.
  static void ScrollBereichAufBreite(FensterDaten& f, double breite);
  // Its long way (restructuring, queue, full buffer, pause marker, no time, first sample): false
  // when the sample goes no further.
  [[gnu::cold, gnu::noinline]] bool SeltenesVorbereiten(std::uint32_t wert, std::uint32_t& sekunden,
                                                        std::uint16_t& millisekunden, bool& pause);
  // Lock held: takes over the work left for after the lock (see FensterDaten::nachholen_).
  static void NachholenUebernehmen(FensterDaten& f, std::vector<GraphClass*>& kurven, bool& kurz);
  // Lock released: does that work.
  static void Nachholen(const std::vector<GraphClass*>& kurven, bool kurz);
  bool WertInWarteschlangeGesperrt(std::uint32_t wert, std::uint32_t sekunden, std::uint16_t millisekunden);
  void WarteschlangeAbarbeitenGesperrt();
  Flush SchreibVersuch();  // one attempt, lock held
  // The storing path's flush, lock held: hands the write buffer to the window's writer while one
  // runs, else SchreibVersuch.
  Flush Leeren();
  Flush Abgeben(WertSchreiber& w);  // lock held
  // Keeps the last `rest` samples of the write buffer (its first ones from now on), lock held.
  void SchreibAnzahlKuerzen(std::uint32_t rest);
  // Lock held: one more attempt to write every full write buffer of the window; the window's
  // write jam is set while one stays full.
  static void StauPruefen(FensterDaten& f);
  // Further attempts with the beep and the pause before each; lock not held. From the storing
  // path they give up while the window restructures.
  bool PufferSchreibenMitWiederholung(int versuche, bool vomSpeicherpfad);
  void MarkeSetzenGesperrt(std::uint16_t marke);
  void SchreibFehlerMelden();  // lock held
  void LueckenPruefen(std::uint32_t letzte);
  void NeuenBereichOeffnen();
  void DauerSetzen(std::uint32_t sekunden, bool erste);  // storing path
  void DauerAusDateiSetzen(std::uint32_t sekunden);      // range loads
  void KopfUebernehmen(const GraKopf& kopf);             // time base of a value file
  void EndenLesen(GraScanner& scanner);                  // time base and span for a range load
  void MinMaxNachTyp();                                  // the reset values of the statistics
  void YGrenzenAnwenden();
  std::uint32_t LetzteEchteAnzeigeRelZeit() const;
  std::uint32_t ErsteEchteAnzeigeRelZeit() const;

  // What the short way of storing reads and writes for every sample lies in the first two cache
  // lines of this block, so that a sample touches few lines besides its buffers' and the
  // statistics' one.
  alignas(64) FensterDaten* fenster_ = nullptr;
  // The short way (lock held): allowed while the window's lock count equals einfachStand_.
  std::uint64_t einfachStand_ = ~std::uint64_t{0};
  std::vector<Messpunkt> anzeige_;
  std::vector<std::uint8_t> schreibSaetze_;  // the write buffer as .GRA records, 5000 x 10
  // The write buffer's count up to which samples may take the short way: the samples left before
  // the flush, the full display buffer or the full newest range while an older one is shown.
  std::uint32_t einfachSchreibEnde_ = 0;
  // What the long way found when it set einfachStand_:
  std::uint32_t einfachSekundeMs_ = 0;  // dauerSekunden_ x 1000
  std::uint32_t einfachStartMs_ = 0;    // SatzZeitMs of the time base (startSekunden_, startMs_)
  std::uint32_t vorigeZeitMs_ = 0;      // time of the newest stored sample (gap check)
  std::uint32_t schreibAnzahl_ = 0;
  std::uint32_t anzeigeAnzahl_ = 0;
  std::uint32_t letzterRohwert_ = 0;
  std::uint32_t letzteRelZeit_ = 0;
  std::uint32_t letzteEchteRelZeit_ = 0;  // of the newest sample that is not a pause marker
  bool einfachNeuester_ = false;          // the newest range is shown
  bool einfachEinBereich_ = false;        // the table holds one range
  bool einfachErste_ = false;             // this is the window's first signal
  std::uint8_t einfachStatistik_ = 0;     // how a sample counts for minimum and maximum (kStatistik...)
  std::uint8_t einfachSchieben_ = 0;      // 16 for an INT: its value is the low 16 bits with their sign
  // For the first signal while the newest range is shown: the relative time of the first sample
  // in the display buffer that is not a pause marker (kKeineRelZeit: none yet), and what the
  // first background signal's display buffer spans (0: nothing); the time axis's width follows
  // from them.
  std::uint32_t einfachErsteRelZeit_ = kKeineRelZeit;
  double einfachHintergrundSpanne_ = 0.0;
  std::uint32_t dateiSatzAnzahl_ = 0;

  // The write buffer's marks. Every entry from schreibAnzahl_ on is kMarkeKeine, so that a sample
  // stored leaves its mark as it is; schreibMarkenBelegt_: an entry below schreibAnzahl_ may hold
  // another mark (the flush clears what it wrote only then).
  std::vector<std::uint16_t> schreibMarken_;
  bool schreibMarkenBelegt_ = false;
  std::string iniPfad_;
  std::string graPfad_;
  bool minMaxNichtGespeichert_ = false;
  bool vorigePause_ = true;  // the newest stored sample is a pause marker
  std::vector<WarteEintrag> warteschlange_;
  std::uint32_t warteAnzahl_ = 0;
  std::uint32_t dauerSekunden_ = 0;
  mutable std::string dauerText_;  // SekundenZuDauerText of dauerTextSekunden_
  mutable std::uint32_t dauerTextSekunden_ = 0;
  std::uint32_t startSekunden_ = 0;
  std::uint32_t startMs_ = 0;
  // What the last range load found at the ends of its value file (first record, span), and the
  // file as it was then (device, inode, size, change time): a load from the same file, unchanged
  // since, takes them instead of reading them again.
  struct GemerkteEnden {
    bool gueltig = false;
    std::uint64_t geraet = 0, knoten = 0, groesse = 0;
    std::int64_t geaendertNs = 0;
    bool hatErsten = false;
    std::uint32_t sekunden = 0, ms = 0, spanne = 0;
  } gemerkteEnden_;
  // The value file and (for the window's first signal) Flags.bin, kept open from one range load
  // to the next so that the kernel's read-ahead carries on.
  GehalteneDatei graGehalten_;
  GehalteneDatei markenGehalten_;
  std::uint32_t geschriebeneSaetze_ = 0;  // records in the file after this signal's last flush
  std::uint32_t ersterGeladenerSatz_ = 0;
  std::uint32_t endeGeladenerSatz_ = 0;
  bool pauseGespeichert_ = false;
  bool letzterInAnzeige_ = false;  // the newest sample went into the display buffer
  std::string meldungsText_;
  std::uint64_t verworfen_ = 0;
};

}  // namespace signale
