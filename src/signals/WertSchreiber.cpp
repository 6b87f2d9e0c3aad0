#include "WertSchreiber.h"

#include <algorithm>

#include "GraDatei.h"

namespace signale {

WertSchreiber::WertSchreiber(Meldung meldung, std::function<std::chrono::milliseconds()> pause, std::size_t vorrat,
                             std::size_t groesse)
    : meldung_(std::move(meldung)), pause_(std::move(pause)), vorrat_(vorrat), vorratGroesse_(groesse) {
  thread_ = std::thread([this] { Laufen(); });
}

WertSchreiber::~WertSchreiber() { Beenden(); }

bool WertSchreiber::Platz(const void* kennung, std::uint32_t saetze, std::uint32_t grenze) const {
  return Offen(kennung) + saetze <= grenze;
}

std::uint64_t WertSchreiber::Offen(const void* kennung) const {
  std::lock_guard<platform::VorrangMutex> l(m_);
  std::uint64_t n = 0;
  for (const Eintrag& e : eintraege_) {
    if (e.auftrag.kennung == kennung && !e.markeAllein) n += e.auftrag.anzahl - e.erledigt;
  }
  return n;
}

void WertSchreiber::Abgeben(Auftrag&& a, std::vector<std::uint8_t>& ersatz) {
  const std::size_t groesse = a.saetze.size();
  bool wecken = false;
  {
    std::lock_guard<platform::VorrangMutex> l(m_);
    // The writer waits for work only when nothing is queued; while it writes it finds the job
    // itself. (A window hands over all its signals' buffers at once: one wake-up, not one each.)
    wecken = eintraege_.empty();
    Eintrag e;
    e.auftrag = std::move(a);
    eintraege_.push_back(std::move(e));
    if (!frei_.empty()) {
      ersatz = std::move(frei_.back());
      frei_.pop_back();
    }
  }
  if (wecken) cv_.notify_all();
  // A buffer of its own for the storing thread (allocated only until written jobs give theirs back).
  if (ersatz.size() != groesse) ersatz.assign(groesse, 0);
}

void WertSchreiber::MarkeSetzen(const std::string& flagsPfad, std::uint64_t index, std::uint16_t marke) {
  {
    std::lock_guard<platform::VorrangMutex> l(m_);
    // In a job that waits and holds the record: there (the front job only while it is not being
    // written).
    for (std::size_t i = eintraege_.size(); i-- > 0;) {
      Eintrag& e = eintraege_[i];
      if (e.markeAllein || e.auftrag.flagsPfad != flagsPfad) continue;
      const std::uint64_t von = e.auftrag.ersterSatz;
      if (index < von || index >= von + e.auftrag.anzahl) continue;
      if (i == 0 && vornLaeuft_) break;
      if (index - von < e.erledigt) break;  // already written
      e.auftrag.marken[index - von] = marke;
      return;
    }
    Eintrag e;
    e.auftrag.flagsPfad = flagsPfad;
    e.markeAllein = true;
    e.markeIndex = index;
    e.marke = marke;
    eintraege_.push_back(std::move(e));
  }
  cv_.notify_all();
}

bool WertSchreiber::Wartet(const void* kennung) const {
  if (kennung == nullptr) return !eintraege_.empty();
  for (const Eintrag& e : eintraege_) {
    if (e.auftrag.kennung == kennung) return true;
  }
  return false;
}

bool WertSchreiber::Abwarten(const void* kennung) {
  std::unique_lock<platform::VorrangMutex> l(m_);
  const std::uint64_t start = versuchsZaehler_;
  // A spell of failures counts from its first attempt, not from the call: once the disk has
  // refused that often in a row, the next caller does not wait for it again (a stop flushes one
  // signal after the other, and each would otherwise wait out the same full disk anew).
  cv_.wait(l, [&] {
    return !Wartet(kennung) || beendet_ || fehlschlaege_ >= kVersuche - 1 ||
           versuchsZaehler_ - start >= static_cast<std::uint64_t>(kVersuche - 1);
  });
  return !Wartet(kennung);
}

std::uint64_t WertSchreiber::Verworfen() const {
  std::lock_guard<platform::VorrangMutex> l(m_);
  return verworfen_;
}

std::uint32_t WertSchreiber::Versuchen(const Eintrag& e, Art& fehler) {
  const Auftrag& a = e.auftrag;
  if (e.markeAllein) {
    // A record whose write failed for good has no entry to mark; that is no reason to retry.
    FlagSetzen(a.flagsPfad, e.markeIndex, e.marke);
    return 0;
  }
  const std::uint32_t rest = a.anzahl - e.erledigt;
  const AnhaengeErgebnis r = GraSaetzeAnhaengen(a.graPfad, a.saetze.data() + std::size_t{e.erledigt} * kSatzGroesse, rest);
  if (r.ergebnis == SchreibErgebnis::NichtGeoeffnet) {
    fehler = Art::NichtGeoeffnet;
    return 0;
  }
  const auto geschrieben = static_cast<std::uint32_t>(std::min<std::uint64_t>(r.geschrieben, rest));
  bool kurz = r.ergebnis == SchreibErgebnis::Kurz;
  if (!a.flagsPfad.empty() &&
      FlagsAnhaengen(a.flagsPfad, r.saetzeVorher, a.marken.data() + e.erledigt, geschrieben) != SchreibErgebnis::Ok) {
    kurz = true;
  }
  if (kurz) fehler = Art::Kurz;
  return geschrieben;
}

void WertSchreiber::Laufen() {
  for (std::size_t i = 0; i < vorrat_; ++i) {
    std::vector<std::uint8_t> puffer(vorratGroesse_);
    std::lock_guard<platform::VorrangMutex> l(m_);
    if (!eintraege_.empty() || ende_) break;  // work came first
    frei_.push_back(std::move(puffer));
  }
  std::unique_lock<platform::VorrangMutex> l(m_);
  for (;;) {
    cv_.wait(l, [this] { return ende_ || !eintraege_.empty(); });
    if (eintraege_.empty()) break;  // ende_ and nothing left
    Eintrag& e = eintraege_.front();  // a deque keeps it in place while others are added
    vornLaeuft_ = true;
    l.unlock();
    Art fehler = Art::WiederGut;
    const std::uint32_t geschrieben = Versuchen(e, fehler);
    l.lock();
    vornLaeuft_ = false;
    e.erledigt += geschrieben;
    const bool fertig = e.markeAllein || (fehler != Art::NichtGeoeffnet && e.erledigt == e.auftrag.anzahl);
    const void* kennung = e.auftrag.kennung;
    if (fertig) {
      // Every written buffer is kept for the next hand-off: they are never more than the buffers
      // handed over at once (two per signal), and a hand-off of a large window then allocates
      // nothing (allocating and clearing megabytes of fresh pages there made the sampling late).
      if (e.auftrag.saetze.capacity() > 0) frei_.push_back(std::move(e.auftrag.saetze));
      eintraege_.pop_front();
      const bool warGestoert = fehlschlaege_ > 0 || fehler != Art::WiederGut;
      fehlschlaege_ = 0;
      const bool leer = eintraege_.empty();
      cv_.notify_all();
      if (fehler != Art::WiederGut || (warGestoert && leer)) {
        l.unlock();
        if (fehler != Art::WiederGut) meldung_(kennung, fehler, 1);
        if (leer) meldung_(nullptr, Art::WiederGut, 0);
        l.lock();
      }
      continue;
    }
    const int versuche = ++fehlschlaege_;
    ++versuchsZaehler_;
    cv_.notify_all();
    if (ende_ && versuche >= kVersuche) {
      // Ending and the disk still takes nothing: what is left is given up.
      for (const Eintrag& x : eintraege_) {
        if (!x.markeAllein) verworfen_ += x.auftrag.anzahl - x.erledigt;
      }
      eintraege_.clear();
      cv_.notify_all();
      break;
    }
    l.unlock();
    meldung_(kennung, fehler, versuche);
    l.lock();
    cv_.wait_for(l, pause_(), [] { return false; });
  }
}

void WertSchreiber::Beenden() {
  {
    std::lock_guard<platform::VorrangMutex> l(m_);
    ende_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard<platform::VorrangMutex> l(m_);
    beendet_ = true;
  }
  cv_.notify_all();
}

}  // namespace signale
