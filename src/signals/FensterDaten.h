#pragma once
// The data of one signal window that its signals share: the signal lists, the range table, the
// recording flags, the view state that the storing path reads, and the one lock that keeps the
// storing thread and the GUI apart.
//
// Threads. Samples are stored by the communication thread (GraphClass::WertHinzufuegen), which
// does all its work with the lock held. The GUI thread
//  - takes the lock (Sperren) for every read of buffers, counts, statistics or the range table
//    while a recording runs (painting, value texts, the range bar);
//  - restructures (loads a range, changes the time scale, rebuilds the ranges) inside an Umbau:
//    while one is open, the storing thread only puts its samples into each signal's queue (at
//    most 499) and touches nothing else, so the restructuring code may work without the lock;
//    the first sample after the Umbau ends drains the queue.
// The storing thread does not wait for the GUI: while a recording runs it hands its read cycle
// over when another thread holds the lock (see Uebergabe), the lock is held for short stretches
// only, and the retries of a failing flush sleep without it.
// What the storing path reads of a signal's settings (conversion, Y limits, operand) and of the
// window (range table, restructuring) changes under the lock, and counts from the next sample; a
// change made without the lock is seen at the latest by the sample that starts the next second.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Bereiche.h"
#include "VorzugsMutex.h"

namespace signale {

class GraphClass;
class WertSchreiber;

// A hold of a window's data lock. The storing thread takes it without an atomic operation; the
// lock lends its holder the priority of the storing thread while that one waits for it (see
// VorzugsMutex.h).
using SperrGriff = std::unique_lock<platform::VorzugsMutex>;

// What a window's data needs from the window that shows it. The storing thread calls these with
// the lock held: an implementation must neither take the lock nor wait for the GUI thread; it
// posts what it has to show.
class FensterRueckmeldung {
 public:
  virtual ~FensterRueckmeldung() = default;
  // A row for the window's system message list (priority 0: no colour mark). The text is a copy.
  virtual void SystemMeldung(int prioritaet, const std::string& text);
  // The default message beep.
  virtual void Signalton();
  // A range was added: the time-axis panel is to be repainted.
  virtual void ZeitachseNeuZeichnen();
  // Seconds since the recording's first sample (read by the continuous recording's roll-over).
  virtual void AufzeichnungsSekunden(std::uint32_t sekunden);
  // The process-wide FULLDEBUG flag (core::FullDebugAktiv unless a test says otherwise).
  virtual bool FullDebug() const;
};

class FensterDaten {
 public:
  // `ordner`: the window folder (a trailing '/' is added when missing). `rueckmeldung` may be
  // null (then the defaults of FensterRueckmeldung apply); it must outlive this object.
  explicit FensterDaten(std::string ordner, FensterRueckmeldung* rueckmeldung = nullptr);
  ~FensterDaten();
  FensterDaten(const FensterDaten&) = delete;
  FensterDaten& operator=(const FensterDaten&) = delete;

  // ---- The lock. Every hold outside the storing path counts: what a signal found true of its
  // window and itself when it stored a sample the long way stays true as long as the count stands.
  // A hold first stores the read cycles that the storing thread handed over (see Uebergabe) and
  // those it put aside (see Aufschub).
  SperrGriff Sperren() const {
    SperrGriff l(mutex_);
    if (UebergabeWartet()) UebergabeEinarbeiten();
    if (aufschub_.anzahl != 0) AufschubEinarbeiten();
    ++stand_;
    return l;
  }
  // The storing path's hold; it changes only what the signal that stores checks for itself.
  // The thread that stores is the lock's favoured one. Cycles it handed over are stored first.
  SperrGriff SperrenZumSpeichern() const {
    mutex_.lockBevorzugt();
    SperrGriff l(mutex_, std::adopt_lock);
    if (UebergabeWartet()) UebergabeEinarbeiten();
    return l;
  }

  // Whether the storing thread may hand a read cycle over instead of waiting while another thread
  // holds the lock (see Uebergabe). HintergrundSchreibenStarten switches it on, the end of the
  // writer off: storing a handed-over cycle on the thread that holds the lock then never writes a
  // file there.
  void UebergabeErlauben(bool an);
  // Read cycles handed over and not yet stored (any thread, without the lock).
  std::uint32_t UebergebeneZyklen() const {
    return uebergabe_.ende.load(std::memory_order_acquire) - uebergabe_.anfang.load(std::memory_order_acquire);
  }

  // An open restructuring (see the comment at the top). Nests; the first one waits until the
  // storing thread has finished the sample it is on.
  class Umbau {
   public:
    explicit Umbau(FensterDaten* f) : f_(f) {
      if (f_) f_->UmbauBeginnen();
    }
    ~Umbau() {
      if (f_) f_->UmbauBeenden();
    }
    Umbau(const Umbau&) = delete;
    Umbau& operator=(const Umbau&) = delete;

   private:
    FensterDaten* f_;
  };
  void UmbauBeginnen();
  void UmbauBeenden();
  bool WirdUmgebaut() const;

  // ---- Folder and files
  const std::string& Ordner() const { return ordner_; }
  std::string FlagsPfad() const;
  std::string BereichePfad() const;

  // ---- Signals. Changes take the lock; index 0 is the first signal, whose time base, value file
  // and marks the window's ranges follow.
  GraphClass* KurveHinzufuegen(std::unique_ptr<GraphClass> kurve);  // by its Hintergrund flag
  std::unique_ptr<GraphClass> KurveEntnehmen(std::uint32_t index);
  std::unique_ptr<GraphClass> HintergrundEntnehmen(std::uint32_t index);
  void KurveVerschieben(std::uint32_t ziel, std::uint32_t quelle);
  void AlleKurvenEntfernen();
  void AlleHintergrundEntfernen();
  std::uint32_t KurvenAnzahl() const { return static_cast<std::uint32_t>(kurven_.size()); }
  GraphClass* Kurve(std::uint32_t i) const { return i < kurven_.size() ? kurven_[i].get() : nullptr; }
  GraphClass* ErsteKurve() const { return Kurve(0); }
  std::uint32_t HintergrundAnzahl() const { return static_cast<std::uint32_t>(hintergrund_.size()); }
  GraphClass* Hintergrundkurve(std::uint32_t i) const {
    return i < hintergrund_.size() ? hintergrund_[i].get() : nullptr;
  }
  // For the first signal with this operand text (case-sensitive) and copy number: the bottom of
  // its inner curve rectangle - `unten` + 1; 0 when there is none.
  int HintergrundVersatzErmitteln(const std::string& operand, std::uint32_t kopieNummer, int unten) const;

  // ---- Recording state (set by the GUI, read by the storing thread)
  void WerteAnnehmen(bool an) { annahme_ = an; }
  bool NimmtWerteAn() const { return annahme_; }
  void AufzeichnungSetzen(bool an) { aufzeichnung_ = an; }
  bool Aufzeichnung() const { return aufzeichnung_; }
  void BeobachtenSetzen(bool an) { beobachten_ = an; }
  bool Beobachten() const { return beobachten_; }
  void AufzeichnungsModusSetzen(std::uint32_t modus) { modus_ = modus; }
  std::uint32_t AufzeichnungsModus() const { return modus_; }
  void LadenSetzen(bool an) { ladend_ = an; }
  bool Ladend() const { return ladend_; }

  // Samples per signal kept before the value file is written: the global setting
  // iAufzeichnungsBuffer (10..5000) unless a value was set here.
  std::uint32_t AufzeichnungsBuffer() const {
    std::int64_t n = bufferVorgabe_.load(std::memory_order_relaxed);
    if (n == 0) n = globalerBuffer_->load(std::memory_order_relaxed);
    return n < 10 ? 10u : (n > 5000 ? 5000u : static_cast<std::uint32_t>(n));
  }
  void AufzeichnungsBufferSetzen(std::uint32_t n) { bufferVorgabe_ = n; }
  // Pause between two attempts to open a value file (200 ms; tests shorten it).
  void SchreibWiederholPauseSetzen(std::chrono::milliseconds p) { wiederholPause_ = p.count(); }
  std::chrono::milliseconds SchreibWiederholPause() const {
    return std::chrono::milliseconds(wiederholPause_.load());
  }

  // ---- Writing the value files on a thread of their own (see WertSchreiber.h) while a
  // recording runs: the storing thread then hands full write buffers over instead of writing them.
  // Start before samples arrive; the end writes everything handed over (every job tried again up to
  // WertSchreiber::kVersuche times when the disk fails) and joins the thread. Without it, the
  // storing thread writes the value files itself.
  void HintergrundSchreibenStarten();
  void HintergrundSchreibenBeenden();
  bool SchreibtImHintergrund() const;

  // ---- The range table. Read it with the lock held (or inside an Umbau) while samples arrive.
  const BereichsTabelle& Bereiche() const { return bereiche_; }
  BereichsTabelle& Bereiche() { return bereiche_; }
  // The same, each taking the lock for itself.
  std::uint32_t BereichAnzahl() const;
  std::uint32_t AngezeigterBereich() const;
  Bereich BereichKopie(std::uint32_t index) const;

  // Appends the range {ersterSatz, 0, startMs} (takes the lock). False when 100000 are reached.
  bool BereichHinzufuegen(std::uint32_t startMs, std::uint32_t ersterSatz);
  // Loads range `index` into every signal (while recording, each signal writes its pending
  // samples first) and, when all succeeded, into the background signals; then it is the shown
  // range. False (shown range unchanged) when a signal fails.
  bool BereichLaden(std::uint32_t index, bool minMaxNeu);
  // bereiche.dat: write; read (a missing file gives true and an empty table, an unsound one, see
  // BereicheDateiLesen, false and one empty range); present; version word (0 when missing).
  bool BereicheSpeichern() const;
  bool BereicheLaden();
  bool BereicheDateiVorhanden() const;
  std::uint32_t BereicheDateiVersion() const;
  // What opening a signal does with the ranges: when the value file exists, rebuild them from it
  // (29999 records, 86,400,000 ms per range) and write bereiche.dat when that file is missing, of
  // another version, unsound (see BereicheDateiLesen), or `neuAufbauen` is set; else load it.
  // `kurve` is the signal being opened and `graPfad` its value file; once the first signal's
  // value file is known, that one counts instead. A rebuilt table that cannot be written is told
  // (box 9165) and still serves the window.
  bool BereicheVorbereiten(GraphClass& kurve, const std::string& graPfad, bool neuAufbauen);
  // The end of a recording: ends the writer (see HintergrundSchreibenStarten), then cuts every
  // value file of the window back to the number of whole records all of them hold (records the
  // disk did not take in one of them are dropped in all), with Flags.bin and the ranges to match.
  // Takes the lock.
  void WertDateienAngleichen();
  // The number of whole records the window's value files hold (the smallest of them; 0 without
  // a value file).
  std::uint32_t WertDateiSaetze() const;
  // Cuts every value file of the window back to its first `saetze` records, with Flags.bin and
  // the ranges to match (samples still waiting to be written are dropped). Takes the lock.
  void WertDateienKuerzen(std::uint32_t saetze);
  // Deleting the recorded values: removes the given value files and Flags.bin, resets every
  // signal and leaves one empty range, shown. bereiche.dat stays as it is.
  void WerteLoeschen(const std::vector<std::string>& graPfade);

  // ---- View state: the window writes its time scale, horizontal scroll position and the
  // drawing surface's client width here whenever they change, and takes the horizontal scroll
  // range from here (the storing path raises it while the newest range grows; a new range sets
  // it to 1000). Any thread may read it.
  struct Ansicht {
    std::atomic<double> msProPixel{30.0};
    std::atomic<int> horzScrollPos{0};
    std::atomic<int> clientBreite{0};
    std::atomic<int> horzScrollBereich{0};
    // The window's background shift (ms): the background signals are drawn that much later, so a
    // positive one lengthens the time axis by as much.
    std::atomic<std::int32_t> hintergrundVerschiebungMs{0};
  } ansicht;
  // Requests that the window's timer takes up.
  struct Anfragen {
    std::atomic<bool> neuZeichnen{false};         // complete redraw
    std::atomic<bool> horzScrollBereich{false};   // recompute the horizontal scroll range
    std::atomic<std::int64_t> wertTextIndex{-1};  // value text at this sample of the first signal
    std::atomic<std::uint32_t> umbauStempel{0};   // tick of the last restructuring
  } anfragen;
  // Whether relative time `relMs` lies in the visible part: with R the start of the shown range,
  // px = (relMs - R) / ms per pixel; scroll <= px < scroll + client width - 50. Call it with the
  // lock held (or inside an Umbau).
  bool ZeitpunktSichtbar(std::uint32_t relMs) const;

  FensterRueckmeldung& Rueckmeldung() const { return *rueckmeldung_; }

 private:
  friend class GraphClass;

  // Cuts the value files and the ranges back to `saetze` records, with the lock held.
  void SaetzeBehaltenGesperrt(std::uint32_t saetze);
  // Range adding with the lock held.
  bool BereichHinzufuegenGesperrt(std::uint32_t startMs, std::uint32_t ersterSatz);
  // The work left over after a sample was stored, done once the lock is released: further
  // attempts to write value files that could not be opened, and the box for a short write.
  void NachzuholendesVormerken(GraphClass* kurve) {
    if (std::find(nachholen_.begin(), nachholen_.end(), kurve) == nachholen_.end()) {
      nachholen_.push_back(kurve);
    }
    nachzuholen_ = true;
  }
  void KurzesSchreibenVormerken() {
    kurzGeschrieben_ = true;
    nachzuholen_ = true;
  }

  // Read cycles put aside by the storing thread (guarded by mutex_). Once every signal of the
  // window stored a cycle the short way (in any order), the next cycles that the short way would
  // take for every signal alike (checked once per cycle against what all signals found then) are
  // put aside: their records go straight behind those each signal's write buffer holds, and each
  // signal then takes them over in one go: at the first cycle that may not be put aside, at any
  // other hold of the lock (see Sperren), and after kAufschubZyklen cycles. Taken over one signal
  // after the other, they leave each signal, its buffers and the window as storing them cycle by
  // cycle would.
  struct Aufschub {
    bool bereit = false;  // cycles may be put aside while stand_ equals `stand`
    std::uint64_t stand = 0;
    std::uint32_t rest = 0;      // how many: the fewest samples a signal may still take the short way
    std::uint32_t basis = 0;     // every signal's time base plus its duration in ms (the same for all)
    std::uint32_t vorigeMs = 0;  // SatzZeitMs of the newest cycle stored or put aside
    std::uint32_t anzahl = 0;    // cycles put aside
    // Per place of a cycle, where its signal's write buffer takes the record of the first cycle
    // put aside; the records count once the signal takes them over.
    std::vector<std::uint8_t*> ziele;
    // Place i of a cycle holds the signal kurven_[spalten[i]]; empty while nothing may wait.
    std::vector<std::uint32_t> spalten;
    std::vector<std::uint8_t> gesehen;
    bool fensterReihenfolge = false;  // spalten[i] == i
  };
  static constexpr std::uint32_t kAufschubZyklen = 128;
  void AufschubEinarbeiten() const;

  // Read cycles that the storing thread handed over while another thread held the lock, so that
  // it need not wait for that one (the host may take the GUI thread's processor away while it
  // holds the lock for microseconds of work, and the next sample would be late). One thread at a
  // time stores read cycles into a window: it fills the place at `ende` and then advances `ende`
  // without the lock; whoever holds the lock next stores the cycles in order, before anything
  // else, and advances `anfang`. Stored there, they leave the window as storing each on arrival
  // would. A full ring, a cycle wider than the places, one with signals of another window, or a
  // window that does not allow it (see UebergabeErlauben) waits for the lock instead.
  struct Uebergabe {
    struct Zyklus {
      std::uint32_t sekunden;
      std::uint16_t millisekunden;
      bool mitKurven;  // the signals are in `kurven`; else the cycle holds the window's in order
      std::uint32_t anzahl;
    };
    static constexpr std::uint32_t kPlaetze = 128;
    std::atomic<bool> erlaubt{false};  // changed under mutex_
    // Values per place, and the places: changed by the storing thread with the lock held and the
    // ring empty; read by the holder that stores the cycles.
    std::uint32_t breite = 0;
    std::vector<Zyklus> zyklen;
    std::vector<std::uint32_t> werte;
    std::vector<GraphClass*> kurven;
    alignas(64) std::atomic<std::uint32_t> ende{0};    // written by the storing thread
    alignas(64) std::atomic<std::uint32_t> anfang{0};  // written under mutex_
  };
  bool UebergabeWartet() const {
    return uebergabe_.ende.load(std::memory_order_acquire) != uebergabe_.anfang.load(std::memory_order_relaxed);
  }
  void UebergabeEinarbeiten() const;

  std::string ordner_;
  FensterRueckmeldung standard_;
  FensterRueckmeldung* rueckmeldung_;
  // The lock and what the storing path looks at once per sample or read cycle, in one cache line.
  alignas(64) mutable platform::VorzugsMutex mutex_;
  mutable std::uint64_t stand_ = 0;  // guarded by mutex_: holds outside the storing path, see Sperren
  std::uint32_t umbauTiefe_ = 0;     // guarded by mutex_
  bool schreibVoll_ = false;         // guarded by mutex_: a write buffer stayed full
  bool schreibStau_ = false;         // guarded by mutex_: this cycle's samples are dropped
  bool nachzuholen_ = false;         // guarded by mutex_: nachholen_ or kurzGeschrieben_ is set
  bool kurzGeschrieben_ = false;     // guarded by mutex_
  bool kurzGemeldet_ = false;        // guarded by mutex_: the box of this spell is out
  std::atomic<bool> annahme_{false};
  std::atomic<bool> beobachten_{false};
  mutable Aufschub aufschub_;  // guarded by mutex_
  mutable Uebergabe uebergabe_;
  std::vector<std::unique_ptr<GraphClass>> kurven_;
  std::vector<std::unique_ptr<GraphClass>> hintergrund_;
  BereichsTabelle bereiche_;
  std::vector<GraphClass*> nachholen_;      // guarded by mutex_
  std::shared_ptr<WertSchreiber> schreiber_;  // guarded by mutex_
  bool schreiberEndet_ = false;               // guarded by mutex_: the writer writes what it still holds
  std::uint64_t schreiberVerworfen_ = 0;      // guarded by mutex_: records an ended writer gave up
  const std::atomic<int>* globalerBuffer_;  // the global setting iAufzeichnungsBuffer

  std::atomic<bool> aufzeichnung_{false};
  std::atomic<bool> ladend_{false};
  std::atomic<std::uint32_t> modus_{0};
  std::atomic<std::uint32_t> bufferVorgabe_{0};
  std::atomic<std::int64_t> wiederholPause_{200};
};

}  // namespace signale
