#include "BeschreibungsSchreiber.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace signale {

BeschreibungsSchreiber::~BeschreibungsSchreiber() {
  {
    std::lock_guard<std::mutex> l(sperre_);
    ende_ = true;
  }
  arbeit_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void BeschreibungsSchreiber::Einreihen(platform::ProfilStapel stapel, Art art, bool mitMinMax) {
  {
    std::lock_guard<std::mutex> l(sperre_);
    if (art == Art::Ganz && mitMinMax) {
      std::erase_if(warteschlange_, [&](const Auftrag& a) {
        return a.art == Art::MinMax && a.stapel.Datei() == stapel.Datei();
      });
    }
    bool ersetzt = false;
    if (art == Art::MinMax) {
      for (Auftrag& a : warteschlange_) {
        if (a.art != Art::MinMax || a.stapel.Datei() != stapel.Datei()) continue;
        a.stapel = std::move(stapel);
        ersetzt = true;
        break;
      }
    }
    if (!ersetzt) warteschlange_.push_back(Auftrag{std::move(stapel), art});
    if (!thread_.joinable()) thread_ = std::thread([this] { Laufen(); });
  }
  arbeit_.notify_one();
}

void BeschreibungsSchreiber::Abwarten() {
  std::unique_lock<std::mutex> l(sperre_);
  ++abwartende_;
  arbeit_.notify_one();  // a held minimum and maximum are written now
  fertig_.wait(l, [this] { return warteschlange_.empty() && !schreibt_; });
  --abwartende_;
}

std::deque<BeschreibungsSchreiber::Auftrag>::iterator BeschreibungsSchreiber::Naechster(Uhr::time_point jetzt,
                                                                                  Uhr::time_point* freigabe) {
  if (freigabe) *freigabe = Uhr::time_point::max();
  // Nothing is held back at the end of the writer or for someone who waits.
  if (ende_ || abwartende_ > 0) return warteschlange_.begin();
  // The program's end holds every minimum and maximum until the stop's save or a wait.
  const bool zurueckhalten = minMaxZurueckhalten_ && minMaxZurueckhalten_();
  // A whole file's write may pass a held minimum and maximum of its file: it writes other keys.
  return std::find_if(warteschlange_.begin(), warteschlange_.end(), [&](const Auftrag& a) {
    if (a.art != Art::MinMax) return true;
    if (zurueckhalten) return false;
    const auto zuletzt = minMaxZuletzt_.find(a.stapel.Datei());
    if (zuletzt == minMaxZuletzt_.end() || jetzt >= zuletzt->second + minMaxAbstand_) return true;
    if (freigabe) *freigabe = std::min(*freigabe, zuletzt->second + minMaxAbstand_);
    return false;
  });
}

std::vector<BeschreibungsSchreiber::Ergebnis> BeschreibungsSchreiber::Abholen(Art art) {
  std::lock_guard<std::mutex> l(sperre_);
  std::vector<Ergebnis> r;
  r.swap(art == Art::MinMax ? minMax_ : ganz_);
  return r;
}

void BeschreibungsSchreiber::Laufen() {
  std::unique_lock<std::mutex> l(sperre_);
  for (;;) {
    auto naechster = warteschlange_.end();
    for (;;) {
      Uhr::time_point freigabe;
      naechster = Naechster(Uhr::now(), &freigabe);
      if (naechster != warteschlange_.end() || ende_) break;
      if (freigabe == Uhr::time_point::max()) {
        arbeit_.wait(l);
      } else {
        arbeit_.wait_until(l, freigabe);
      }
    }
    if (warteschlange_.empty()) return;  // the end, with everything written
    Auftrag a = std::move(*naechster);
    warteschlange_.erase(naechster);
    schreibt_ = true;
    l.unlock();
    Ergebnis e;
    e.pfad = a.stapel.Datei();
    errno = 0;
    e.ok = a.stapel.Ausfuehren();
    if (!e.ok) e.fehler = errno != 0 ? errno : EIO;
    l.lock();
    schreibt_ = false;
    if (a.art == Art::MinMax && minMaxAbstand_.count() > 0) minMaxZuletzt_[e.pfad] = Uhr::now();
    (a.art == Art::MinMax ? minMax_ : ganz_).push_back(std::move(e));
    fertig_.notify_all();
  }
}

}  // namespace signale
