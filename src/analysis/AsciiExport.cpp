#include "AsciiExport.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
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

// One value file read front to back through its scanner, record by record.
class SatzStrom {
 public:
  explicit SatzStrom(const std::string& pfad) : scanner_(pfad) {}
  bool Offen() const { return scanner_.Offen(); }
  // Record `index` (called with 0, 1, 2, ...); false when the file holds no such record.
  bool Lesen(std::uint64_t index, signale::GraSatz& satz) {
    if (index >= block_.ErsterIndex() + block_.Anzahl()) {
      block_ = scanner_.Naechste();
      if (block_.Leer() || index != block_.ErsterIndex()) return false;
    }
    satz = block_.Dekodiert(static_cast<std::uint32_t>(index - block_.ErsterIndex()));
    return true;
  }

 private:
  signale::GraScanner scanner_;
  signale::GraSaetze block_;
};

// The export file, written by a thread of its own so that formatting the next lines and writing
// the last ones overlap: two buffers take turns, one filled through a cursor while the writer
// writes the other. A failed write is kept until the end; nothing is written after it.
//
// The file counts the line ends (LF) among the bytes the system took from each write: a line
// counts as written once its last byte reached the file, however the bytes were cut into buffers.
class AusgabeDatei {
 public:
  static constexpr std::size_t kPufferGroesse = 1 << 20;

  // `reserve`: how far a caller may fill past the flush size before the next Leeren.
  AusgabeDatei(const std::string& pfad, std::size_t reserve, ExportSchreibGrenze grenze)
      : fd_(::open(pfad.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)), grenze_(std::move(grenze)) {
    for (auto& p : puffer_) p.resize(kPufferGroesse + reserve);
    ende_ = puffer_[0].data();
    if (fd_ >= 0) schreiber_ = std::thread([this] { Schreiben(); });
  }
  ~AusgabeDatei() { Schliessen(); }
  bool Offen() const { return fd_ >= 0; }
  char*& Cursor() { return ende_; }
  // Hands the filled buffer to the writer once it holds the flush size (always with `immer`).
  void Leeren(bool immer = false) {
    std::vector<char>& voll = puffer_[aktiv_];
    const std::size_t n = static_cast<std::size_t>(ende_ - voll.data());
    if (!immer && n < kPufferGroesse) return;
    if (n == 0) return;
    std::unique_lock<std::mutex> sperre(m_);
    frei_.wait(sperre, [this] { return auftragLaenge_ == 0; });  // the other buffer is written
    auftrag_ = aktiv_;
    auftragLaenge_ = n;
    sperre.unlock();
    arbeit_.notify_one();
    aktiv_ ^= 1;
    ende_ = puffer_[aktiv_].data();
  }
  // Writes what is left and closes; false when anything could not be written.
  bool Schliessen() {
    if (fd_ < 0) return !fehler_;
    Leeren(true);
    {
      std::unique_lock<std::mutex> sperre(m_);
      frei_.wait(sperre, [this] { return auftragLaenge_ == 0; });
      ende_Gewuenscht_ = true;
    }
    arbeit_.notify_one();
    schreiber_.join();
    if (::close(fd_) != 0) fehler_ = true;
    fd_ = -1;
    return !fehler_;
  }
  // The line ends that reached the file (valid once it is closed).
  std::uint64_t ZeilenEnden() const { return zeilenEnden_; }

 private:
  void Schreiben() {
    std::unique_lock<std::mutex> sperre(m_);
    for (;;) {
      arbeit_.wait(sperre, [this] { return auftragLaenge_ > 0 || ende_Gewuenscht_; });
      if (auftragLaenge_ == 0) return;
      const std::vector<char>& p = puffer_[auftrag_];
      const std::size_t n = auftragLaenge_;
      const bool schonFehler = fehler_;
      sperre.unlock();
      const bool ok = !schonFehler && Alles(p.data(), n);
      sperre.lock();
      if (!ok) fehler_ = true;
      auftragLaenge_ = 0;
      frei_.notify_one();
    }
  }
  // Writes n bytes; false when the system took fewer. Counts the line ends of what it took.
  bool Alles(const char* p, std::size_t n) {
    while (n > 0) {
      std::size_t versuch = n;
      if (grenze_) versuch = std::min(n, grenze_(n));
      if (versuch == 0) return false;
      const ssize_t w = ::write(fd_, p, versuch);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      const auto k = static_cast<std::size_t>(w);
      zeilenEnden_ += static_cast<std::uint64_t>(std::count(p, p + k, '\n'));
      p += k;
      n -= k;
    }
    return true;
  }

  int fd_;
  ExportSchreibGrenze grenze_;
  std::vector<char> puffer_[2];
  int aktiv_ = 0;
  char* ende_ = nullptr;
  std::mutex m_;
  std::condition_variable arbeit_, frei_;
  int auftrag_ = 0;
  std::size_t auftragLaenge_ = 0;  // 0: the writer is idle
  bool ende_Gewuenscht_ = false;
  bool fehler_ = false;  // written by the writer under m_, read after it has ended
  std::uint64_t zeilenEnden_ = 0;  // the writer's; read after it has ended
  std::thread schreiber_;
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

ExportZeichen ExportZeichenAus(const std::string& feldBegrenzung, const std::string& feldTrennung) {
  ExportZeichen z;
  if (!feldBegrenzung.empty() && feldBegrenzung.front() != ' ') z.begrenzung = feldBegrenzung.substr(0, 1);
  if (!feldTrennung.empty()) z.trennung = feldTrennung.front();
  return z;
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

  std::string kopf;
  Begrenzt(kopf, d, a.kopfDatum);
  kopf += s;
  Begrenzt(kopf, d, a.kopfZeit);
  kopf += s;
  for (std::size_t i = 0; i < a.signale.size(); ++i) {
    if (i > 0) kopf += s;
    Begrenzt(kopf, d, a.signale[i].name);
  }
  kopf += "\r\n";

  // A line never needs more than this; the buffer keeps that much room past its flush size.
  const std::size_t maxZeile = 2 * 40 + a.signale.size() * (kMaxWertText + 4) + 8;
  const std::string kopfText = platform::Utf8ZuCp1252(kopf);
  AusgabeDatei aus(a.zielPfad, std::max(maxZeile, kopfText.size()), a.schreibGrenze);
  if (!aus.Offen()) return bericht;
  std::memcpy(aus.Cursor(), kopfText.data(), kopfText.size());
  aus.Cursor() += kopfText.size();

  std::vector<std::unique_ptr<SatzStrom>> stroeme;
  stroeme.reserve(a.signale.size());
  for (std::size_t i = 0; i < a.signale.size(); ++i) {
    stroeme.push_back(std::make_unique<SatzStrom>(a.signale[i].graPfad));
  }

  const bool mitD = !d.empty();
  const char dz = mitD ? d.front() : '\0';
  // Date and time texts change once a second at most: they are built again only then.
  std::uint32_t letzteSekunden = signale::kPauseSekunden;
  char datum[32], zeit[32];
  std::size_t datumLaenge = 0, zeitLaenge = 0;
  static constexpr char kPauseText[] = "Trigger=0";
  constexpr std::size_t kPauseLaenge = sizeof kPauseText - 1;

  ExportErgebnis ergebnis = a.satzAnzahl == 0 ? ExportErgebnis::Leer : ExportErgebnis::Fertig;
  int prozent = -1;
  for (std::uint64_t k = 0; k < a.satzAnzahl; ++k) {
    const int pz = static_cast<int>(k * 100 / a.satzAnzahl);
    if (pz != prozent || (k & 0x3FF) == 0) {
      prozent = pz;
      if (fortschritt && !fortschritt(pz)) {
        ergebnis = ExportErgebnis::Abgebrochen;
        break;
      }
    }
    char*& p = aus.Cursor();
    char* const zeilenAnfang = p;
    for (std::size_t i = 0; i < a.signale.size(); ++i) {
      SatzStrom& strom = *stroeme[i];
      signale::GraSatz satz;
      if (!strom.Offen()) {
        ergebnis = ExportErgebnis::NichtGeoeffnet;
      } else if (!strom.Lesen(k, satz)) {
        ergebnis = ExportErgebnis::ZuKurz;
      }
      if (ergebnis != ExportErgebnis::Fertig) {
        bericht.signal = static_cast<int>(i);
        p = zeilenAnfang;
        break;
      }
      if (i == 0) {
        if (signale::IstPause(satz.sekunden)) {
          if (mitD) *p++ = dz;
          std::memcpy(p, kPauseText, kPauseLaenge);
          p += kPauseLaenge;
          if (mitD) *p++ = dz;
          *p++ = s;
          if (mitD) *p++ = dz;
          std::memcpy(p, kPauseText, kPauseLaenge);
          p += kPauseLaenge;
          if (mitD) *p++ = dz;
        } else {
          if (satz.sekunden != letzteSekunden) {
            letzteSekunden = satz.sekunden;
            std::uint16_t tag, monat, jahr, stunde, minute, sekunde;
            core::SekundenZuDatum(satz.sekunden, tag, monat, jahr, stunde, minute, sekunde);
            const int n = a.deutsch ? std::snprintf(datum, sizeof datum, "%02d.%02d.%04d", tag, monat, jahr)
                                    : std::snprintf(datum, sizeof datum, "%04d-%02d-%02d", jahr, monat, tag);
            datumLaenge = static_cast<std::size_t>(n);
            zeitLaenge = static_cast<std::size_t>(
                std::snprintf(zeit, sizeof zeit, "%02d:%02d:%02d.", stunde, minute, sekunde));
          }
          if (mitD) *p++ = dz;
          std::memcpy(p, datum, datumLaenge);
          p += datumLaenge;
          if (mitD) *p++ = dz;
          *p++ = s;
          if (mitD) *p++ = dz;
          std::memcpy(p, zeit, zeitLaenge);
          p += zeitLaenge;
          const unsigned ms = satz.millisekunden;
          if (ms < 1000) {
            p[0] = static_cast<char>('0' + ms / 100);
            p[1] = static_cast<char>('0' + ms / 10 % 10);
            p[2] = static_cast<char>('0' + ms % 10);
            p += 3;
          } else {
            p = ZahlSchreiben(p, ms);
          }
          if (mitD) *p++ = dz;
        }
      }
      *p++ = s;
      if (mitD) *p++ = dz;
      p = WertSchreiben(p, a.signale[i].datenTyp, satz.wert);
      if (mitD) *p++ = dz;
    }
    if (ergebnis != ExportErgebnis::Fertig) break;
    *p++ = '\r';
    *p++ = '\n';
    aus.Leeren();
  }
  if (!aus.Schliessen() && ergebnis != ExportErgebnis::NichtGeoeffnet && ergebnis != ExportErgebnis::ZuKurz) {
    ergebnis = ExportErgebnis::Schreibfehler;
  }
  // The record lines that reached the file: its line ends less those of the header (no field of a
  // record line holds an LF: numbers, dates, "Trigger=0", and a delimiter and separator from
  // single-line fields).
  const auto kopfEnden = static_cast<std::uint64_t>(std::count(kopfText.begin(), kopfText.end(), '\n'));
  bericht.zeilen = aus.ZeilenEnden() > kopfEnden ? aus.ZeilenEnden() - kopfEnden : 0;
  bericht.ergebnis = ergebnis;
  return bericht;
}

}  // namespace analyse
