#pragma once
// Writes a window's description files on a thread of its own, so that a slow disk never holds the
// GUI thread while minimum and maximum follow a recording or a redraw, or while a stop saves the
// window. The GUI thread builds each write (a platform::ProfilStapel of one file) and hands it in;
// the writes are made one after the other in the order handed in, and their results wait here
// until the GUI thread fetches them.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Profil.h"

namespace signale {

class BeschreibungsSchreiber {
 public:
  enum class Art {
    MinMax,  // the minimum and maximum of one signal
    Ganz,    // every other key of one description file
  };
  struct Ergebnis {
    std::string pfad;
    bool ok = true;
    int fehler = 0;  // errno when not ok (never 0 then)
  };

  // While `minMaxZurueckhalten` says so (the program's end was asked for), a minimum and maximum
  // that wait are not written on their own: the stop's save of the whole file takes them with its
  // other keys, so the end costs one sync per file. They are written when someone waits for the
  // writes (Abwarten) and at the end of the writer, so none is lost.
  // `minMaxAbstand`: a file takes a new minimum and maximum at most once in that time; newer
  // figures wait (replacing each other) until it has passed. During a fast recording every
  // signal's figures move at every drawing step, and one atomic replacement of each file per step
  // kept the kernel busy creating and syncing files beside the read thread's processor.
  explicit BeschreibungsSchreiber(std::function<bool()> minMaxZurueckhalten = {},
                                  std::chrono::milliseconds minMaxAbstand = {})
      : minMaxZurueckhalten_(std::move(minMaxZurueckhalten)), minMaxAbstand_(minMaxAbstand) {}
  // Writes what is still queued, then ends the thread: nothing handed in is lost.
  ~BeschreibungsSchreiber();
  BeschreibungsSchreiber(const BeschreibungsSchreiber&) = delete;
  BeschreibungsSchreiber& operator=(const BeschreibungsSchreiber&) = delete;

  // Queues `stapel`. A minimum and maximum replace those of the same file that wait still unwritten
  // (in their place in the queue): the file ends as the two writes in a row would leave it, and
  // figures that move at every step never pile up behind a slow disk.
  // A whole file's write that carries the minimum and maximum too (`mitMinMax`) drops those of the
  // same file that wait still unwritten: it holds newer figures, and one write and sync stand for
  // both.
  void Einreihen(platform::ProfilStapel stapel, Art art, bool mitMinMax = false);
  // Waits until every write handed in so far has been made.
  void Abwarten();
  // The results of the writes made since the last call of the same kind, in their order.
  std::vector<Ergebnis> Abholen(Art art);

 private:
  struct Auftrag {
    platform::ProfilStapel stapel;
    Art art;
  };
  using Uhr = std::chrono::steady_clock;
  void Laufen();
  // The next write to make at `jetzt`, or end(): in the order handed in, a held minimum and
  // maximum passed by. `freigabe` (when given) gets the earliest time a minimum and maximum held
  // for their file's interval may be written, or Uhr::time_point::max().
  std::deque<Auftrag>::iterator Naechster(Uhr::time_point jetzt, Uhr::time_point* freigabe = nullptr);  // lock held

  std::mutex sperre_;  // guards everything below
  std::condition_variable arbeit_;  // a write was queued or the end was asked for
  std::condition_variable fertig_;  // a write was made
  std::deque<Auftrag> warteschlange_;
  bool schreibt_ = false;  // a write taken from the queue is being made
  bool ende_ = false;
  int abwartende_ = 0;  // callers in Abwarten: nothing is held back for them
  const std::function<bool()> minMaxZurueckhalten_;
  const std::chrono::milliseconds minMaxAbstand_;
  std::map<std::string, Uhr::time_point> minMaxZuletzt_;  // per file: when it last took its figures
  std::vector<Ergebnis> minMax_, ganz_;
  std::thread thread_;  // started with the first write
};

}  // namespace signale
