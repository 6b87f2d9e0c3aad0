#include "SoftSps.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <limits>

#include "AwlUebersetzer.h"
#include "Mc7Datei.h"
#include "Pfade.h"
#include "SoftSpsIntern.h"

namespace platform::softsps {

using namespace intern;
using detail::Art;

SoftSps::SoftSps() {
  aufrufe_.reserve(32);  // deeper than any call chain runs, so an entry never moves
  kern_.Stoppen();
}

void SoftSps::UhrSetzen(Uhr uhr) { uhr_ = std::move(uhr); }

void SoftSps::BausteineLoeschen() {
  bausteine_.clear();
  nachStartGeladen_ = false;
  kern_.Stoppen();
}

bool SoftSps::BausteinVorhanden(std::uint8_t typ, std::uint16_t nummer) const {
  return bausteine_.count(static_cast<std::uint32_t>(typ) << 16 | nummer) != 0;
}

bool SoftSps::BausteinLaden(std::uint8_t typ, std::uint16_t nummer, const std::uint8_t* datei,
                            std::size_t laenge) {
  using stlcomp::kMc7KopfLaenge;
  if (datei == nullptr || laenge < kMc7KopfLaenge + stlcomp::kMc7FussLaenge) return false;
  if (datei[0] != 'p' || datei[1] != 'p' || datei[5] != typ ||
      (static_cast<std::uint16_t>(datei[6] << 8 | datei[7])) != nummer) {
    return false;
  }
  std::size_t codeBytes = static_cast<std::size_t>(datei[34] << 8 | datei[35]);
  if (codeBytes % 2 || kMc7KopfLaenge + codeBytes + 12 > laenge) return false;
  std::uint16_t gespeichert = static_cast<std::uint16_t>(datei[laenge - 10] << 8 | datei[laenge - 9]);
  if (gespeichert != stlcomp::Mc7Pruefsumme(datei, laenge)) return false;

  const std::uint8_t* code = datei + kMc7KopfLaenge;
  Programm p;
  p.lokaldaten = static_cast<std::uint16_t>(datei[32] << 8 | datei[33]);
  std::vector<std::int32_t> indexVonWort(codeBytes / 2 + 1, -1);
  std::vector<std::pair<std::size_t, std::int32_t>> spruenge;  // (instruction, target word)
  std::size_t pos = 0;
  while (pos < codeBytes) {
    Befehl b;
    std::int32_t weite = 0;
    std::size_t n = Dekodieren(code, codeBytes, pos, &b, &weite);
    if (n == 0 || pos + n > codeBytes) return false;
    indexVonWort[pos / 2] = static_cast<std::int32_t>(p.befehle.size());
    if (b.art == Art::Sprung || b.art == Art::Schleife || b.art == Art::Sprungliste) {
      spruenge.emplace_back(p.befehle.size(), static_cast<std::int32_t>(pos / 2) + weite);
    }
    if (b.art == Art::Aufruf || b.art == Art::AufrufBedingt || b.art == Art::Sfc) {
      // The call's pointers go to the block's parameter table; the call keeps where they start.
      const std::size_t erster = b.wert;
      b.wert = static_cast<std::uint32_t>(p.parameter.size());
      for (std::size_t k = 0; k < b.breite; ++k) {
        const std::size_t at = erster + 4 * k;
        p.parameter.push_back(static_cast<std::uint32_t>(Wort(code, codeBytes, at)) << 16 | Wort(code, codeBytes, at + 2));
      }
    }
    p.befehle.push_back(b);
    pos += n;
  }
  for (auto [befehl, wort] : spruenge) {
    if (wort < 0 || static_cast<std::size_t>(wort) >= indexVonWort.size() - 1 || indexVonWort[wort] < 0) {
      return false;
    }
    p.befehle[befehl].ziel = indexVonWort[static_cast<std::size_t>(wort)];
  }
  // A jump list is followed by nothing but unconditional jumps up to its label.
  for (std::size_t i = 0; i < p.befehle.size(); ++i) {
    const Befehl& b = p.befehle[i];
    if (b.art != Art::Sprungliste) continue;
    if (b.ziel <= static_cast<std::int32_t>(i) || b.ziel - static_cast<std::int32_t>(i) - 1 > 255) return false;
    for (std::size_t k = i + 1; k < static_cast<std::size_t>(b.ziel); ++k) {
      if (p.befehle[k].art != Art::Sprung || p.befehle[k].fkt != kSpa) return false;
    }
  }
  if (nachStartGeladen_) {
    bausteine_.clear();
    nachStartGeladen_ = false;
  }
  bausteine_[static_cast<std::uint32_t>(typ) << 16 | nummer] = std::move(p);
  return true;
}

void SoftSps::Starten() {
  // A start from STOP is a warm restart: timers begin anew. A timer left running by the last
  // program would otherwise be measured against a clock that may have begun again at 0 (the next
  // recording's clock) and run out at once.
  if (!kern_.ImRun()) zeiten_.fill(Zeit{});
  kern_.Starten();
  stopBild_ = StopBild{};
  nachStartGeladen_ = true;
  jetzt_ = uhr_ ? uhr_() : platform::TickMs();
}

void SoftSps::Stoppen() { kern_.Stoppen(); }

bool SoftSps::ZeitLaeuft(std::uint16_t nummer) const { return nummer < 256 && zeiten_[nummer].laeuft; }

namespace {

std::uint8_t Bcd2(unsigned v) { return static_cast<std::uint8_t>((v / 10 % 10) << 4 | v % 10); }

}  // namespace

// The PC's local date and time as milliseconds since 1970 (a controller clock has no time zone).
std::int64_t SoftSps::PcDatumsuhrMs() {
  const auto jetzt = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(jetzt);
  std::tm tm{};
  localtime_r(&t, &tm);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(jetzt.time_since_epoch()).count() % 1000;
  return static_cast<std::int64_t>(timegm(&tm)) * 1000 + ms;
}

void SoftSps::SystemfunktionAusfuehren(const Befehl& b, const std::uint32_t* parameter) {
  // A system function runs in its caller's frame: the caller's local data, which its pointers
  // name as the V area, are the local data here.
  auto aufloesen = [&](std::uint32_t zeiger, bool schreiben, std::uint8_t* bereich, std::uint32_t* bitAdresse) {
    if (!ZeigerAufloesen(zeiger, schreiben, bereich, bitAdresse) || (*bitAdresse & 7)) {
      ++zugriffsFehler_;
      return false;
    }
    if (*bereich == kV) *bereich = kL;
    return true;
  };
  // Writes through the n-th pointer of the call (0-based).
  auto ausgabe = [&](std::size_t n, std::uint32_t breite, std::uint32_t wert) {
    std::uint8_t bereich = 0;
    std::uint32_t bitAdresse = 0;
    if (n < b.breite && aufloesen(parameter[n], true, &bereich, &bitAdresse)) {
      Schreiben(bereich, bitAdresse >> 3, breite, wert);
    }
  };
  switch (b.adresse) {
    case 1: {  // READ_CLK (RET_VAL : INT, CDT : DATE_AND_TIME)
      // CDT is a complex parameter: its pointer leads to a six-byte DB pointer (DB number, then an
      // area-crossing pointer) that names the eight bytes to fill.
      if (b.breite < 2) break;
      std::uint8_t bereich = 0;
      std::uint32_t bitAdresse = 0;
      if (!aufloesen(parameter[1], false, &bereich, &bitAdresse)) break;
      const std::uint32_t db = Lesen(bereich, bitAdresse >> 3, 2);
      const std::uint32_t ziel = Lesen(bereich, (bitAdresse >> 3) + 2, 4);
      std::uint8_t zielBereich = 0;
      std::uint32_t zielAdresse = 0;
      if (!aufloesen(ziel, true, &zielBereich, &zielAdresse)) break;
      const std::int64_t ms = datumsuhr_ ? datumsuhr_() : PcDatumsuhrMs();
      const std::int64_t tage = ms >= 0 ? ms / 86400000 : (ms - 86399999) / 86400000;
      const std::int64_t imTag = ms - tage * 86400000;
      // Civil date from days since 1970-01-01.
      std::int64_t z = tage + 719468;
      const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
      const unsigned doe = static_cast<unsigned>(z - era * 146097);
      const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
      const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
      const unsigned mp = (5 * doy + 2) / 153;
      const unsigned tag = doy - (153 * mp + 2) / 5 + 1;
      const unsigned monat = mp < 10 ? mp + 3 : mp - 9;
      const std::int64_t jahr = static_cast<std::int64_t>(yoe) + era * 400 + (monat <= 2 ? 1 : 0);
      const unsigned wochentag = static_cast<unsigned>(((tage % 7) + 7 + 4) % 7) + 1;  // 1 = Sunday
      const unsigned msTeil = static_cast<unsigned>(imTag % 1000);
      const std::uint8_t dt[8] = {
          Bcd2(static_cast<unsigned>(jahr % 100)), Bcd2(monat), Bcd2(tag),
          Bcd2(static_cast<unsigned>(imTag / 3600000)), Bcd2(static_cast<unsigned>(imTag / 60000 % 60)),
          Bcd2(static_cast<unsigned>(imTag / 1000 % 60)), Bcd2(msTeil / 10),
          static_cast<std::uint8_t>((msTeil % 10) << 4 | wochentag)};
      const std::uint16_t altDb = dbRegister_;
      if (zielBereich == kDB) dbRegister_ = static_cast<std::uint16_t>(db);
      std::uint8_t* p = Bereich(zielBereich, zielAdresse >> 3, 8);
      if (p != nullptr) std::memcpy(p, dt, 8);
      dbRegister_ = altDb;
      ausgabe(0, 2, 0);
      break;
    }
    case 64:  // TIME_TCK (RET_VAL : TIME): the millisecond tick, 0..2^31-1
      ausgabe(0, 4, jetzt_ & 0x7FFFFFFFu);
      break;
    default:
      break;  // a system function this controller does not have: nothing happens
  }
}

void SoftSps::Zyklus() {
  if (!kern_.ImRun()) return;
  jetzt_ = uhr_ ? uhr_() : platform::TickMs();
  constexpr std::size_t kAbbild = simulator::SteuerungsKern::kProzessabbildGroesse;
  std::size_t periE = std::min(kAbbild, kern_.Groesse(simulator::Bereich::PeripherieEingaenge));
  std::memcpy(kern_.EAZeiger(), kern_.PeripherieEingaengeZeiger(), periE);
  constexpr std::uint32_t kOb1 = static_cast<std::uint32_t>(stlcomp::kBausteinOB) << 16 | 1;
  auto ob1 = bausteine_.find(kOb1);
  schritte_ = 0;
  // OB1 starts a new logic string, with no data block open and its local data at the bottom.
  vke_ = er_ = sta_ = oder_ = false;
  dbRegister_ = diRegister_ = 0;
  lokalBasis_ = lokalGroesse_ = 0;
  vorBasis_ = vorGroesse_ = 0;
  parameter_ = nullptr;
  parameterAnzahl_ = 0;
  if (ob1 != bausteine_.end()) {
    lokalGroesse_ = std::min<std::uint32_t>(ob1->second.lokaldaten, static_cast<std::uint32_t>(lokalStapel_.size()));
    std::fill_n(lokalStapel_.begin(), lokalGroesse_, 0);
    if (beobachter_) {
      Ausfuehren<true>(ob1->second, kOb1, 0);
    } else {
      Ausfuehren<false>(ob1->second, kOb1, 0);
    }
  }
  if (!kern_.ImRun()) return;  // watchdog
  std::size_t periA = std::min(kAbbild, kern_.Groesse(simulator::Bereich::PeripherieAusgaenge));
  std::memcpy(kern_.PeripherieAusgaengeZeiger(), kern_.EAZeiger() + kAbbild, periA);
  kern_.ZyklusBeenden();
}

// A programming error (an invalid BCD number): a controller without an error block goes to STOP.
void SoftSps::Programmfehler() {
  StopFesthalten();
  kern_.Stoppen();
  schritte_ = std::numeric_limits<std::uint32_t>::max() - 1;  // unwinds every running block
}

// Only the fault that stops the controller counts: the blocks unwinding after it pass here too.
void SoftSps::StopFesthalten() {
  if (!kern_.ImRun()) return;
  stopBild_.stapel = aufrufe_;
  if (!stopBild_.stapel.empty()) {
    stopBild_.stapel.back().db = dbRegister_;
    stopBild_.stapel.back().di = diRegister_;
  }
  stopBild_.register_ = Zustand();
}

}  // namespace platform::softsps
