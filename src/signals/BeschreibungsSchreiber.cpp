#include "BeschreibungsSchreiber.h"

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

void BeschreibungsSchreiber::Einreihen(platform::ProfilStapel stapel, Art art) {
  {
    std::lock_guard<std::mutex> l(sperre_);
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
  fertig_.wait(l, [this] { return warteschlange_.empty() && !schreibt_; });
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
    arbeit_.wait(l, [this] { return ende_ || !warteschlange_.empty(); });
    if (warteschlange_.empty()) return;  // the end, with everything written
    Auftrag a = std::move(warteschlange_.front());
    warteschlange_.pop_front();
    schreibt_ = true;
    l.unlock();
    Ergebnis e;
    e.pfad = a.stapel.Datei();
    errno = 0;
    e.ok = a.stapel.Ausfuehren();
    if (!e.ok) e.fehler = errno != 0 ? errno : EIO;
    l.lock();
    schreibt_ = false;
    (a.art == Art::MinMax ? minMax_ : ganz_).push_back(std::move(e));
    fertig_.notify_all();
  }
}

}  // namespace signale
