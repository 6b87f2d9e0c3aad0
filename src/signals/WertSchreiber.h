#pragma once
// The writer of a recording window's value files: a thread of its own that appends the write
// buffers the storing thread hands over (and, for the first signal, their marks to Flags.bin), so
// that the storing thread never waits for the disk.
//
// Order. The jobs of the window are written one after the other in the order they were handed
// over; a job that the disk does not take in full stays first with what is left of it (later jobs
// wait behind it), so record i of a value file is always the signal's i-th sample. A mark for a
// record that waits in a job goes into that job; one for a record already on its way goes after it.
//
// Failures. A write that fails or falls short is tried again after the window's retry pause for as
// long as the writer runs. The window learns of it through `Meldung` (never called with the
// writer's lock held). `Beenden` writes everything still queued, giving up after kVersuche failed
// attempts in a row; what it gives up is counted in Verworfen().
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "VorrangMutex.h"

namespace signale {

class WertSchreiber {
 public:
  enum class Art { Kurz, NichtGeoeffnet, WiederGut };
  // `meldung(kennung, art, versuche)`: a job of signal `kennung` fell short or its file could not be
  // opened (`versuche` failed attempts in a row so far), or everything is written again after a
  // failure (kennung null).
  using Meldung = std::function<void(const void* kennung, Art art, int versuche)>;
  static constexpr int kVersuche = 5;

  // `vorrat` buffers of `groesse` bytes are made ready on the writer's thread before its first job,
  // so that the first hand-offs of a large window take a buffer instead of allocating one.
  WertSchreiber(Meldung meldung, std::function<std::chrono::milliseconds()> pause, std::size_t vorrat = 0,
                std::size_t groesse = 0);
  ~WertSchreiber();  // Beenden
  WertSchreiber(const WertSchreiber&) = delete;
  WertSchreiber& operator=(const WertSchreiber&) = delete;

  struct Auftrag {
    const void* kennung = nullptr;  // the signal
    std::string graPfad;
    std::string flagsPfad;              // empty: no marks with these records
    std::vector<std::uint8_t> saetze;   // `anzahl` records of the value file
    std::vector<std::uint16_t> marken;  // their marks (with flagsPfad)
    std::uint32_t anzahl = 0;
    std::uint64_t ersterSatz = 0;  // the index the first of them gets in the file
  };

  // Whether signal `kennung` may hand over `saetze` more records: it has fewer than `grenze`
  // records waiting.
  bool Platz(const void* kennung, std::uint32_t saetze, std::uint32_t grenze) const;
  // Queues a job. Its records buffer is replaced by an empty one of the same capacity, taken from
  // the buffers of written jobs where there is one.
  void Abgeben(Auftrag&& a, std::vector<std::uint8_t>& ersatz);
  // Mark `marke` for record `index` of Flags.bin `flagsPfad`.
  void MarkeSetzen(const std::string& flagsPfad, std::uint64_t index, std::uint16_t marke);
  // Records of `kennung` not yet written.
  std::uint64_t Offen(const void* kennung) const;
  // Waits until nothing of `kennung` (null: of anyone) waits any more, or the writer has failed
  // kVersuche - 1 times since the call or in its current spell of failures; true when nothing waits.
  bool Abwarten(const void* kennung);
  // Writes what is queued (see above) and ends the thread. Hand nothing over after it.
  void Beenden();
  std::uint64_t Verworfen() const;

 private:
  struct Eintrag {
    Auftrag auftrag;
    std::uint32_t erledigt = 0;
    bool markeAllein = false;  // a mark for a record already on its way
    std::uint64_t markeIndex = 0;
    std::uint16_t marke = 0;
  };
  void Laufen();
  // One attempt at the front job (lock not held): the records it wrote.
  std::uint32_t Versuchen(const Eintrag& e, Art& fehler);
  bool Wartet(const void* kennung) const;  // lock held

  Meldung meldung_;
  std::function<std::chrono::milliseconds()> pause_;
  // The storing thread takes it to hand jobs over: the writer's holds lend it that thread's priority.
  mutable platform::VorrangMutex m_;
  std::condition_variable_any cv_;
  std::deque<Eintrag> eintraege_;  // guarded by m_
  bool vornLaeuft_ = false;        // guarded by m_: the front entry is being written
  bool ende_ = false;              // guarded by m_
  bool beendet_ = false;           // guarded by m_: the thread has ended
  int fehlschlaege_ = 0;           // guarded by m_: failed attempts in a row
  std::uint64_t versuchsZaehler_ = 0;  // guarded by m_: failed attempts overall
  std::uint64_t verworfen_ = 0;        // guarded by m_
  std::vector<std::vector<std::uint8_t>> frei_;  // guarded by m_: buffers of written jobs
  std::size_t vorrat_ = 0;
  std::size_t vorratGroesse_ = 0;
  std::thread thread_;
};

}  // namespace signale
