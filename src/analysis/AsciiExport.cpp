#include "AsciiExport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "Cp1252.h"
#include "GraScanner.h"
#include "Messpunkt.h"
#include "Sprachen.h"
#include "Zeitstempel.h"

namespace analyse {

namespace {

bool IstDbOperand(const std::string& operand) { return !operand.empty() && operand.front() == 'D'; }

std::string OperandName(const std::string& operand, std::uint16_t dbNr) {
  return IstDbOperand(operand) ? "DB" + std::to_string(dbNr) + "." + operand : operand;
}

// The export file, written with plain write() calls. It counts the line ends (LF) among the
// bytes the system took from each write: a line counts as written once its last byte reached the
// file, however the bytes were cut into pieces. A failed write is kept until the end; nothing is
// written after it.
class AusgabeDatei {
 public:
  AusgabeDatei(const std::string& pfad, ExportSchreibGrenze grenze)
      : fd_(::open(pfad.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)), grenze_(std::move(grenze)) {}
  ~AusgabeDatei() { Schliessen(); }
  AusgabeDatei(const AusgabeDatei&) = delete;
  AusgabeDatei& operator=(const AusgabeDatei&) = delete;
  bool Offen() const { return fd_ >= 0; }

  // Writes n bytes holding `enden` line ends (they need not be counted again when the system
  // takes the whole piece at once); false when the system took fewer (then and after).
  bool Schreiben(const char* p, std::size_t n, std::uint64_t enden) {
    if (fehler_ || fd_ < 0) return false;
    bool ganz = true;  // no byte of the piece written yet
    while (n > 0) {
      std::size_t versuch = n;
      if (grenze_) versuch = std::min(n, grenze_(n));
      const ssize_t w = versuch == 0 ? 0 : ::write(fd_, p, versuch);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        fehler_ = true;
        return false;
      }
      const auto k = static_cast<std::size_t>(w);
      if (ganz && k == n) {
        zeilenEnden_ += enden;
      } else {
        zeilenEnden_ += static_cast<std::uint64_t>(std::count(p, p + k, '\n'));
      }
      ganz = false;
      p += k;
      n -= k;
    }
    return true;
  }
  // Closes the file; false when anything could not be written.
  bool Schliessen() {
    if (fd_ >= 0) {
      if (::close(fd_) != 0) fehler_ = true;
      fd_ = -1;
    }
    return !fehler_;
  }
  // The line ends that reached the file.
  std::uint64_t ZeilenEnden() const { return zeilenEnden_; }

 private:
  int fd_;
  ExportSchreibGrenze grenze_;
  bool fehler_ = false;
  std::uint64_t zeilenEnden_ = 0;
};

void Begrenzt(std::string& aus, const std::string& d, const std::string& text) {
  aus += d;
  aus += text;
  aus += d;
}

// The longest value text: "%f" of the largest float has 47 characters.
constexpr std::size_t kMaxWertText = 64;

template <class Z>
char* ZahlSchreiben(char* p, Z z) {
  return std::to_chars(p, p + 24, z).ptr;
}

// Writes the value text at `p` (room for kMaxWertText) and returns its end.
char* WertSchreiben(char* p, int datenTyp, std::uint32_t roh) {
  switch (datenTyp) {
    case 4:  // DWORD
      return ZahlSchreiben(p, roh);
    case 6:  // INT: the low 16 bits, signed
      return ZahlSchreiben(p, static_cast<std::int16_t>(roh & 0xFFFFu));
    case 5: {  // FLOAT, as "%f" with a decimal comma
      float f;
      std::memcpy(&f, &roh, sizeof f);
      char* ende;
      if (std::isfinite(f)) {
        // Fixed notation with 6 places, correctly rounded: the same digits as "%f" gives.
        ende = std::to_chars(p, p + kMaxWertText, static_cast<double>(f), std::chars_format::fixed, 6).ptr;
      } else {
        const int n = std::snprintf(p, kMaxWertText, "%f", static_cast<double>(f));
        ende = p + (n > 0 ? n : 0);
      }
      for (char* c = p; c < ende; ++c) {
        if (*c == '.') *c = ',';
      }
      return ende;
    }
    default:  // BOOL, BYTE, WORD, DINT: the 32 bits as a signed number
      return ZahlSchreiben(p, static_cast<std::int32_t>(roh));
  }
}

// How every record line is built: the signals' types and the dialog's characters.
struct ZeilenForm {
  std::vector<int> typen;
  std::vector<std::uint8_t> leer;  // per signal: never recorded a sample, an empty column
  int zeit = 0;                    // the records that give date and time; -1: none, empty fields
  bool mitD = false;
  char dz = '\0';  // the delimiter, with mitD
  char s = ';';
  bool deutsch = false;
  char pause[48] = {};  // a pause marker's date and time fields
  std::size_t pauseLaenge = 0;
  char ohneZeit[8] = {};  // the two fields without a time source
  std::size_t ohneZeitLaenge = 0;

  void PauseBilden() {
    pauseLaenge = FelderBilden("Trigger=0", pause);
    ohneZeitLaenge = FelderBilden("", ohneZeit);
  }
  // The date and the time field both holding `text`; their length.
  std::size_t FelderBilden(const char* text, char* ziel) const {
    std::string t;
    for (int feld = 0; feld < 2; ++feld) {
      if (feld > 0) t += s;
      if (mitD) t += dz;
      t += text;
      if (mitD) t += dz;
    }
    std::memcpy(ziel, t.data(), t.size());
    return t.size();
  }
};

// The start of the lines of one second: the date field, the separator and the time field up to
// its milliseconds. Built again only when the seconds change (once a second of records at most),
// the date part only when the day changes.
struct ZeitTexte {
  static constexpr std::size_t kKopie = 32;  // copied at once when the text is no longer
  std::uint32_t sekunden = signale::kPauseSekunden;
  char text[96] = {};
  std::size_t laenge = 0;
  std::uint32_t tagNr = std::numeric_limits<std::uint32_t>::max();
  std::size_t datumLaenge = 0;  // the text up to the time

  void Bilden(const ZeilenForm& f, std::uint32_t sek) {
    sekunden = sek;
    constexpr std::uint32_t kTag = 86400;
    if (sek / kTag != tagNr) {
      tagNr = sek / kTag;
      std::uint16_t tag, monat, jahr, stunde, minute, sekunde;
      core::SekundenZuDatum(sek, tag, monat, jahr, stunde, minute, sekunde);
      char* p = text;
      if (f.mitD) *p++ = f.dz;
      p += f.deutsch ? std::snprintf(p, 32, "%02d.%02d.%04d", tag, monat, jahr)
                     : std::snprintf(p, 32, "%04d-%02d-%02d", jahr, monat, tag);
      if (f.mitD) *p++ = f.dz;
      *p++ = f.s;
      if (f.mitD) *p++ = f.dz;
      datumLaenge = static_cast<std::size_t>(p - text);
    }
    // "hh:mm:ss." of the second of the day: each part has two digits.
    const std::uint32_t r = sek % kTag;
    char* p = text + datumLaenge;
    const std::uint32_t teile[3] = {r / 3600, r % 3600 / 60, r % 60};
    for (std::uint32_t t : teile) {
      p[0] = static_cast<char>('0' + t / 10);
      p[1] = static_cast<char>('0' + t % 10);
      p[2] = ':';
      p += 3;
    }
    p[-1] = '.';
    laenge = static_cast<std::size_t>(p - text);
  }
};

// "000" .. "999", four bytes apart.
constexpr std::array<char, 4000> kMillisekunden = [] {
  std::array<char, 4000> t{};
  for (int ms = 0; ms < 1000; ++ms) {
    t[static_cast<std::size_t>(ms) * 4] = static_cast<char>('0' + ms / 100);
    t[static_cast<std::size_t>(ms) * 4 + 1] = static_cast<char>('0' + ms / 10 % 10);
    t[static_cast<std::size_t>(ms) * 4 + 2] = static_cast<char>('0' + ms % 10);
  }
  return t;
}();

// Writes the lines of records [von, bis) of a block at `p` (room for a longest line each) and
// returns their end. roh[i]: signal i's raw records of the block from its first record on (none
// for an empty column); roh[f.zeit]: those that give date and time.
char* ZeilenSchreiben(const ZeilenForm& f, const std::uint8_t* const* roh, std::size_t von, std::size_t bis,
                      ZeitTexte& zt, char* p) {
  const bool mitD = f.mitD;
  const char dz = f.dz;
  // The separator and the opening delimiter before each value, copied as two bytes at once.
  const char vorWert[2] = {f.s, dz};
  const std::size_t vorWertLaenge = mitD ? 2 : 1;
  const std::size_t signale = f.typen.size();
  for (std::size_t k = von; k < bis; ++k) {
    const std::size_t satzOffset = k * signale::kSatzGroesse;
    if (f.zeit < 0) {
      std::memcpy(p, f.ohneZeit, sizeof f.ohneZeit);
      p += f.ohneZeitLaenge;
    } else if (const signale::GraSatz erster = signale::GraSatzDekodieren(roh[f.zeit] + satzOffset);
               signale::IstPause(erster.sekunden)) {
      std::memcpy(p, f.pause, sizeof f.pause);  // a line has room for far more
      p += f.pauseLaenge;
    } else {
      if (erster.sekunden != zt.sekunden) zt.Bilden(f, erster.sekunden);
      if (zt.laenge <= ZeitTexte::kKopie) {
        std::memcpy(p, zt.text, ZeitTexte::kKopie);
      } else {
        std::memcpy(p, zt.text, zt.laenge);
      }
      p += zt.laenge;
      const unsigned ms = erster.millisekunden;
      if (ms < 1000) {
        std::memcpy(p, &kMillisekunden[ms * 4], 4);
        p += 3;
      } else {
        p = ZahlSchreiben(p, ms);
      }
      if (mitD) *p++ = dz;
    }
    for (std::size_t i = 0; i < signale; ++i) {
      std::memcpy(p, vorWert, 2);
      p += vorWertLaenge;
      if (!f.leer[i]) p = WertSchreiben(p, f.typen[i], signale::U32Lesen(roh[i] + satzOffset + 6));
      if (mitD) *p++ = dz;
    }
    p[0] = '\r';
    p[1] = '\n';
    p += 2;
  }
  return p;
}

// The records at which the progress is reported and Esc asked about: the first, every 1024th and
// each one whose percentage differs from the record before.
class Halte {
 public:
  explicit Halte(std::uint64_t anzahl) : anzahl_(anzahl) {}
  int Prozent(std::uint64_t k) const { return static_cast<int>(k * 100 / anzahl_); }
  bool Ist(std::uint64_t k) const { return k == 0 || (k & 0x3FF) == 0 || Prozent(k) != Prozent(k - 1); }
  // The first one after k: the next multiple of 1024 or the first record of the next percentage.
  std::uint64_t Naechster(std::uint64_t k) const {
    const auto naechstesProzent = static_cast<std::uint64_t>(Prozent(k)) + 1;
    return std::min((k | 0x3FF) + 1, (naechstesProzent * anzahl_ + 99) / 100);
  }
  std::uint64_t AbHier(std::uint64_t k) const { return Ist(k) ? k : Naechster(k); }

 private:
  std::uint64_t anzahl_;
};

// A run of consecutive records formatted by one of the export's threads.
struct ExportBlock {
  std::uint64_t von = 0, bis = 0;  // the records asked for
  std::uint64_t ende = 0;          // formatted up to here: bis, or the first record a value file lacks
  ExportErgebnis fehler = ExportErgebnis::Fertig;  // why ende < bis
  int signal = -1;
  std::unique_ptr<char[]> text;
  std::size_t laenge = 0;
  // Each stop (see Halte) up to ende, with the offset of its line in text.
  std::vector<std::pair<std::uint64_t, std::size_t>> halte;
};

// The threads that format the blocks of an export ahead of the thread that writes them, taken in
// order while the window of blocks ahead has room. A block goes into the slot written last of
// those free, so that the text the writing thread copies comes from as few slots as the blocks
// ahead need, still in the caches: its place j % places tells the writing thread which slot holds
// block j and when it is formatted. The writing thread waits only when a block is not formatted
// yet, and wakes sleeping formatting threads only once a few slots are free again.
//
// Writing a line costs about half as much as formatting it when the export has one signal, so
// two threads keep ahead of the writer; each further one only competes with the writer's copy
// into the page cache for the memory and the shared cache, and the writer copies fastest from
// text formatted moments before. So the export starts with two threads, each with three blocks
// ahead at most, and lets one more join whenever the writer had to wait for one block in four
// (many signals, floating-point values), up to one thread less than the processors.
class ExportFormatierer {
 public:
  ExportFormatierer(const ZeilenForm& form, const std::vector<std::unique_ptr<signale::GraScanner>>& scanner,
                    std::uint64_t satzAnzahl, std::uint32_t blockSaetze, std::size_t maxZeile, unsigned hoechstens)
      : form_(form),
        scanner_(scanner),
        anzahl_(satzAnzahl),
        blockSaetze_(blockSaetze),
        bloecke_((satzAnzahl + blockSaetze - 1) / blockSaetze),
        halte_(satzAnzahl),
        hoechstens_(hoechstens),
        slots_(kVoraus * hoechstens),
        plaetze_(slots_.size()) {
    // The text of a slot takes memory once a block is formatted in it.
    for (ExportBlock& b : slots_) b.text = std::make_unique_for_overwrite<char[]>(std::size_t{blockSaetze} * maxZeile);
    for (std::size_t i = slots_.size(); i-- > 0;) frei_.push_back(static_cast<std::uint32_t>(i));
    // Threads the system refuses leave the export to those it has; without any, the writing
    // thread formats each block itself when it comes to it.
    Dazunehmen();
    if (hoechstens_ > 1) Dazunehmen();
  }
  ~ExportFormatierer() {
    stopp_.store(true);
    freigegeben_.fetch_add(slots_.size());  // wakes every sleeping thread
    freigegeben_.notify_all();
    for (auto& t : threads_) t.join();
  }
  ExportFormatierer(const ExportFormatierer&) = delete;
  ExportFormatierer& operator=(const ExportFormatierer&) = delete;

  // Block j once it is formatted; blocks are asked for in order, each Freigeben'd before the next.
  const ExportBlock& Warten(std::uint64_t j) {
    if (threads_.empty()) {
      ExportBlock& b = slots_.front();
      if (!eigene_.roh) eigene_ = RohPuffer(scanner_.size(), blockSaetze_);
      Formatieren(j, b, eigene_.roh.get(), eigene_.zeiger.data());
      return b;
    }
    Platz& platz = PlatzVon(j);
    std::uint64_t f = platz.fertig.load();
    if (f != j + 1) {
      // The first blocks are awaited by every export; later waits tell of too few threads.
      if (j >= fenster_.load()) ++gewartet_;
      do {
        platz.fertig.wait(f);
        f = platz.fertig.load();
      } while (f != j + 1);
    }
    if (++gefragt_ >= 32) {
      if (gewartet_ * 4 >= gefragt_ && threads_.size() < hoechstens_) Dazunehmen();
      gefragt_ = 0;
      gewartet_ = 0;
    }
    return slots_[platz.slot];
  }
  void Freigeben(std::uint64_t j) {
    if (!threads_.empty()) {
      const std::lock_guard<std::mutex> sperre(freiSperre_);
      frei_.push_back(PlatzVon(j).slot);
    }
    freigegeben_.store(j + 1);
    if (schlaefer_.load() > 0 && FreieSlots() >= Wecken()) freigegeben_.notify_all();
  }

  // The line ends among the first `laenge` bytes of a block's text holding `zeilen` lines: one a
  // line unless the delimiter or the separator is an LF itself.
  std::uint64_t Enden(const char* text, std::size_t laenge, std::uint64_t zeilen) const {
    if ((form_.mitD && form_.dz == '\n') || form_.s == '\n') {
      return static_cast<std::uint64_t>(std::count(text, text + laenge, '\n'));
    }
    return zeilen;
  }
  const Halte& Stops() const { return halte_; }

 private:
  static constexpr unsigned kVoraus = 3;  // blocks each thread may hold formatted ahead

  // One more thread, and room for its blocks ahead; only the writing thread calls this. A thread
  // the system refuses leaves the export to those it has.
  void Dazunehmen() {
    try {
      fenster_.store((threads_.size() + 1) * kVoraus);
      threads_.emplace_back([this] { Arbeiten(); });
    } catch (const std::system_error&) {
      hoechstens_ = static_cast<unsigned>(threads_.size());
      fenster_.store(threads_.size() * kVoraus);
    }
  }
  // Where block j is told: j + 1 in `fertig` once it is formatted, into the slot `slot` (set
  // before). As many places as slots, so no two blocks ahead share one.
  struct Platz {
    std::atomic<std::uint64_t> fertig{0};
    std::uint32_t slot = 0;
  };
  Platz& PlatzVon(std::uint64_t j) { return plaetze_[j % plaetze_.size()]; }

  // Slots a thread may use: the window of blocks ahead, counted from the last block written.
  std::uint64_t Fenster() const { return fenster_.load(); }
  std::uint64_t Wecken() const { return std::max<std::uint64_t>(1, Fenster() / kVoraus); }
  std::uint64_t FreieSlots() const {
    const std::uint64_t belegt = naechster_.load() - freigegeben_.load();
    return belegt >= Fenster() ? 0 : Fenster() - belegt;
  }

  // The raw records of one block of each signal, read for formatting it.
  struct RohPuffer {
    RohPuffer() = default;
    RohPuffer(std::size_t signale, std::uint32_t blockSaetze) : zeiger(signale) {
      const std::size_t blockBytes = std::size_t{blockSaetze} * signale::kSatzGroesse;
      roh = std::make_unique_for_overwrite<std::uint8_t[]>(signale * blockBytes);
      for (std::size_t i = 0; i < signale; ++i) zeiger[i] = roh.get() + i * blockBytes;
    }
    std::unique_ptr<std::uint8_t[]> roh;
    std::vector<const std::uint8_t*> zeiger;
  };

  void Arbeiten() {
    RohPuffer puffer(scanner_.size(), blockSaetze_);
    while (!stopp_.load()) {
      std::uint64_t j = naechster_.load();
      if (j >= bloecke_) return;
      if (j - freigegeben_.load() >= Fenster()) {
        // No slot free: sleep until a few are.
        schlaefer_.fetch_add(1);
        for (;;) {
          const std::uint64_t f = freigegeben_.load();
          if (stopp_.load() || naechster_.load() >= bloecke_ || FreieSlots() >= Wecken()) break;
          freigegeben_.wait(f);
        }
        schlaefer_.fetch_sub(1);
        continue;
      }
      if (!naechster_.compare_exchange_weak(j, j + 1)) continue;
      // Fewer blocks than slots are ahead of the writing thread, so one is free; only the end
      // of the export (which lets every thread past the window) may find none.
      std::uint32_t slot;
      {
        const std::lock_guard<std::mutex> sperre(freiSperre_);
        if (frei_.empty()) return;
        slot = frei_.back();
        frei_.pop_back();
      }
      Platz& platz = PlatzVon(j);
      platz.slot = slot;
      Formatieren(j, slots_[slot], puffer.roh.get(), puffer.zeiger.data());
      platz.fertig.store(j + 1);
      platz.fertig.notify_one();
    }
  }

  void Formatieren(std::uint64_t j, ExportBlock& b, std::uint8_t* roh, const std::uint8_t* const* zeiger) {
    b.von = j * blockSaetze_;
    b.bis = std::min(anzahl_, b.von + blockSaetze_);
    const auto n = static_cast<std::uint32_t>(b.bis - b.von);
    // The first record some value file lacks; of several at the same record the first signal.
    b.ende = b.bis;
    b.fehler = ExportErgebnis::Fertig;
    b.signal = -1;
    const std::size_t blockBytes = std::size_t{blockSaetze_} * signale::kSatzGroesse;
    for (std::size_t i = 0; i < scanner_.size(); ++i) {
      if (i < form_.leer.size() && form_.leer[i]) continue;  // an empty column reads nothing
      const signale::GraScanner& sc = *scanner_[i];
      const std::uint32_t da = sc.Offen() ? sc.LesenNach(b.von, n, roh + i * blockBytes) : 0;
      if (b.von + da < b.ende) {
        b.ende = b.von + da;
        b.fehler = sc.Offen() ? ExportErgebnis::ZuKurz : ExportErgebnis::NichtGeoeffnet;
        b.signal = static_cast<int>(i);
      }
    }
    b.halte.clear();
    ZeitTexte zt;
    char* const anfang = b.text.get();
    char* p = anfang;
    std::uint64_t halt = halte_.AbHier(b.von);
    for (std::uint64_t k = b.von; k < b.ende;) {
      if (k == halt) {
        b.halte.emplace_back(k, static_cast<std::size_t>(p - anfang));
        halt = halte_.Naechster(k);
      }
      const std::uint64_t bis = std::min(halt, b.ende);
      p = ZeilenSchreiben(form_, zeiger, static_cast<std::size_t>(k - b.von), static_cast<std::size_t>(bis - b.von), zt, p);
      k = bis;
    }
    if (b.ende < b.bis && b.ende == halt) b.halte.emplace_back(b.ende, static_cast<std::size_t>(p - anfang));
    b.laenge = static_cast<std::size_t>(p - anfang);
  }

 private:
  const ZeilenForm& form_;
  const std::vector<std::unique_ptr<signale::GraScanner>>& scanner_;
  const std::uint64_t anzahl_;
  const std::uint32_t blockSaetze_;
  const std::uint64_t bloecke_;
  const Halte halte_;
  unsigned hoechstens_;  // threads at most
  std::vector<ExportBlock> slots_;
  std::vector<Platz> plaetze_;
  std::mutex freiSperre_;
  std::vector<std::uint32_t> frei_;  // the free slots; the one freed last at the back
  std::atomic<std::uint64_t> fenster_{0};      // blocks the threads may hold ahead of the writer
  std::uint64_t gefragt_ = 0, gewartet_ = 0;   // the writer's blocks and waits since the last count
  std::atomic<std::uint64_t> naechster_{0};    // the next block to format
  std::atomic<std::uint64_t> freigegeben_{0};  // the blocks written
  std::atomic<int> schlaefer_{0};              // threads sleeping for free slots
  std::atomic<bool> stopp_{false};
  std::vector<std::thread> threads_;
  RohPuffer eigene_;  // the writing thread's, when no thread could be started
};

}  // namespace

std::string ExportSignalName(const std::string& operand, std::uint16_t dbNr, const std::string& symbol) {
  std::string name = OperandName(operand, dbNr);
  if (!symbol.empty()) name += " '" + symbol + "'";
  return name;
}

std::string ExportListenName(const std::string& operand, std::uint16_t dbNr, const std::string& symbol) {
  std::string name = OperandName(operand, dbNr);
  if (!symbol.empty()) name += ", " + symbol;
  return name;
}

void ZeichenErsetzen(std::string& text, char von, char nach) {
  for (char& c : text) {
    if (c == von) c = nach;
  }
}

namespace {

// The first character of a UTF-8 field in Windows-1252 (one byte; '?' where it has no form there).
char ErstesZeichen1252(const std::string& feld) {
  char32_t c = 0;
  const std::size_t n = platform::Utf8Lesen(feld, 0, c);
  const std::string b = platform::Utf8ZuCp1252(std::string_view(feld).substr(0, n == 0 ? 1 : n));
  return b.empty() ? '?' : b.front();
}

}  // namespace

ExportZeichen ExportZeichenAus(const std::string& feldBegrenzung, const std::string& feldTrennung) {
  ExportZeichen z;
  if (!feldBegrenzung.empty() && feldBegrenzung.front() != ' ') z.begrenzung = std::string(1, ErstesZeichen1252(feldBegrenzung));
  if (!feldTrennung.empty()) z.trennung = ErstesZeichen1252(feldTrennung);
  return z;
}

bool ExportZeichenSchreibbar(const std::string& feld) {
  return feld.empty() || feld.front() == '?' || ErstesZeichen1252(feld) != '?';
}

void ExportWertAnhaengen(std::string& aus, int datenTyp, std::uint32_t roh) {
  char puffer[kMaxWertText];
  aus.append(puffer, WertSchreiben(puffer, datenTyp, roh));
}

void ExportSpracheUebernehmen(ExportAuftrag& a) {
  a.deutsch = core::AktuelleSprache() == core::kDeutsch;
  a.kopfDatum = core::SprachText(1655);
  a.kopfZeit = core::SprachText(1249);
}

ExportBericht AsciiExportSchreiben(const ExportAuftrag& a, const std::function<bool(int prozent)>& fortschritt) {
  ExportBericht bericht;
  const std::string& d = a.zeichen.begrenzung;
  const char s = a.zeichen.trennung;

  // Delimiter and separator are Windows-1252 bytes already: only the texts are converted.
  std::string kopfText;
  Begrenzt(kopfText, d, platform::Utf8ZuCp1252(a.kopfDatum));
  kopfText += s;
  Begrenzt(kopfText, d, platform::Utf8ZuCp1252(a.kopfZeit));
  kopfText += s;
  for (std::size_t i = 0; i < a.signale.size(); ++i) {
    if (i > 0) kopfText += s;
    Begrenzt(kopfText, d, platform::Utf8ZuCp1252(a.signale[i].name));
  }
  kopfText += "\r\n";
  const auto kopfEnden = static_cast<std::uint64_t>(std::count(kopfText.begin(), kopfText.end(), '\n'));

  AusgabeDatei aus(a.zielPfad, a.schreibGrenze);
  if (!aus.Offen()) return bericht;
  aus.Schreiben(kopfText.data(), kopfText.size(), kopfEnden);

  // A signal whose value file is missing or holds no record never recorded a sample: an empty
  // column. A value file that is there but cannot be opened ends the export at its first record.
  ZeilenForm form;
  form.zeit = -1;
  std::vector<std::unique_ptr<signale::GraScanner>> scanner;
  scanner.reserve(a.signale.size() + 1);
  for (const ExportSignal& sig : a.signale) {
    auto sc = std::make_unique<signale::GraScanner>(sig.graPfad);
    struct stat st {};
    const bool leer = sc->Offen() ? sc->SatzAnzahl() == 0 : ::stat(sig.graPfad.c_str(), &st) != 0 && errno == ENOENT;
    if (form.zeit < 0 && sc->Offen() && !leer) form.zeit = static_cast<int>(scanner.size());
    form.typen.push_back(sig.datenTyp);
    form.leer.push_back(leer ? 1 : 0);
    scanner.push_back(std::move(sc));
  }
  if (form.zeit < 0 && !a.zeitGraPfad.empty()) {
    auto sc = std::make_unique<signale::GraScanner>(a.zeitGraPfad);
    if (sc->Offen() && sc->SatzAnzahl() > 0) {
      form.zeit = static_cast<int>(scanner.size());
      scanner.push_back(std::move(sc));
    }
  }
  form.mitD = !d.empty();
  form.dz = form.mitD ? d.front() : '\0';
  form.s = s;
  form.deutsch = a.deutsch;
  form.PauseBilden();

  // A line never needs more than this. A block holds as many records as about 2 MB of longest
  // lines (about half a megabyte of real ones, so that the blocks ahead stay in the shared
  // cache); threads format blocks ahead of this one, which writes them in order, reports the
  // progress and asks about Esc.
  const std::size_t maxZeile = 2 * 40 + a.signale.size() * (kMaxWertText + 4) + 8;
  const auto blockSaetze = static_cast<std::uint32_t>(std::clamp<std::size_t>((std::size_t{2} << 20) / maxZeile, 64, 65536));
  const std::uint64_t bloecke = (a.satzAnzahl + blockSaetze - 1) / blockSaetze;
  const unsigned threads =
      static_cast<unsigned>(std::min<std::uint64_t>(std::clamp(std::thread::hardware_concurrency(), 2u, 9u) - 1, bloecke));

  ExportErgebnis ergebnis = a.satzAnzahl == 0 ? ExportErgebnis::Leer : ExportErgebnis::Fertig;
  if (bloecke > 0) {
    ExportFormatierer formatierer(form, scanner, a.satzAnzahl, blockSaetze, maxZeile, threads);
    const Halte& halte = formatierer.Stops();
    for (std::uint64_t j = 0; j < bloecke && ergebnis == ExportErgebnis::Fertig; ++j) {
      const ExportBlock& b = formatierer.Warten(j);
      // The progress of each stop comes before its line is written; Esc there keeps the lines
      // before it. The record a value file lacks is the block's last stop.
      std::size_t laenge = b.laenge;
      std::uint64_t zeilen = b.ende - b.von;
      for (const auto& [k, offset] : b.halte) {
        if (fortschritt && !fortschritt(halte.Prozent(k))) {
          ergebnis = ExportErgebnis::Abgebrochen;
          laenge = offset;
          zeilen = k - b.von;
          break;
        }
      }
      // After a failed write nothing more is written, but the records are still gone through to
      // the end, so that a value file failure further on is what the export reports.
      aus.Schreiben(b.text.get(), laenge, formatierer.Enden(b.text.get(), laenge, zeilen));
      if (ergebnis == ExportErgebnis::Fertig && b.fehler != ExportErgebnis::Fertig) {
        ergebnis = b.fehler;
        bericht.signal = b.signal;
      }
      formatierer.Freigeben(j);
    }
  }
  if (!aus.Schliessen() && ergebnis != ExportErgebnis::NichtGeoeffnet && ergebnis != ExportErgebnis::ZuKurz) {
    ergebnis = ExportErgebnis::Schreibfehler;
  }
  // The record lines that reached the file: its line ends less those of the header.
  bericht.zeilen = aus.ZeilenEnden() > kopfEnden ? aus.ZeilenEnden() - kopfEnden : 0;
  bericht.ergebnis = ergebnis;
  return bericht;
}

}  // namespace analyse
