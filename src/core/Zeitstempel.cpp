#include "Zeitstempel.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <ctime>
#include <mutex>

#include "Sprachen.h"

namespace core {

// Reads a number as atoi does: leading white space, an optional sign, decimal digits up to the
// first other character; 0 when there are none. Saturates instead of overflowing.
int AtoiLesen(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negativ = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negativ = text[i] == '-';
    ++i;
  }
  long long wert = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (wert <= static_cast<long long>(INT_MAX) + 1) wert = wert * 10 + (text[i] - '0');
  }
  if (negativ) wert = -wert;
  if (wert > INT_MAX) return INT_MAX;
  if (wert < INT_MIN) return INT_MIN;
  return static_cast<int>(wert);
}

// ---- Calendar ------------------------------------------------------------------------------

bool IstSchaltjahr(int jahr) { return jahr % 400 != 0; }

int TageImMonat(int monat, int jahr) {
  switch (monat) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
      return 31;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 2:
      return IstSchaltjahr(jahr) ? 29 : 28;
    default:
      return 0;
  }
}

int TageImJahr(int jahr) { return IstSchaltjahr(jahr) ? 366 : 365; }

SekundenZeitstempel DatumZuSekunden(std::uint16_t tag, std::uint16_t monat, std::uint16_t jahr,
                                    std::uint16_t stunde, std::uint16_t minute, std::uint16_t sekunde) {
  // Days of the years 2000 .. jahr-1 in closed form: 366 each, one less for every multiple of
  // 400 among them. Computed in 64 bits; the final cut to 32 bits is the wrap of the format.
  std::uint64_t tage = 0;
  if (jahr > 2000) {
    const std::uint64_t jahre = jahr - 2000u;
    const std::uint64_t vielfache400 = (jahr - 1u) / 400u - 1999u / 400u;
    tage = jahre * 366u - vielfache400;
  }
  tage += tag;
  for (int m = 1; m < monat && m <= 12; ++m) tage += static_cast<std::uint64_t>(TageImMonat(m, jahr));
  const std::uint64_t s =
      tage * kSekundenProTag + std::uint64_t{stunde} * 3600u + std::uint64_t{minute} * 60u + sekunde;
  return static_cast<SekundenZeitstempel>(s);
}

SekundenZeitstempel DatumRecordZuSekunden(const DatumUhrzeit& d) {
  return DatumZuSekunden(d.tag, d.monat, d.jahr, d.stunde, d.minute, d.sekunde);
}

void SekundenZuDatum(SekundenZeitstempel stamp, std::uint16_t& tag, std::uint16_t& monat, std::uint16_t& jahr,
                     std::uint16_t& stunde, std::uint16_t& minute, std::uint16_t& sekunde) {
  std::uint32_t d = stamp / kSekundenProTag;
  const std::uint32_t s = stamp % kSekundenProTag;
  // At most 49710 days: the loop runs at most 137 times.
  int j = 2000;
  while (d > static_cast<std::uint32_t>(TageImJahr(j))) {
    d -= static_cast<std::uint32_t>(TageImJahr(j));
    ++j;
  }
  int m = 1;
  while (m <= 12 && d > static_cast<std::uint32_t>(TageImMonat(m, j))) {
    d -= static_cast<std::uint32_t>(TageImMonat(m, j));
    ++m;
  }
  tag = static_cast<std::uint16_t>(d);
  monat = static_cast<std::uint16_t>(m);
  jahr = static_cast<std::uint16_t>(j);
  stunde = static_cast<std::uint16_t>(s / 3600u);
  minute = static_cast<std::uint16_t>((s % 3600u) / 60u);
  sekunde = static_cast<std::uint16_t>(s % 60u);
}

DatumUhrzeit SekundenZuDatumRecord(SekundenZeitstempel stamp) {
  std::uint16_t t, mo, j, h, mi, s;
  SekundenZuDatum(stamp, t, mo, j, h, mi, s);
  DatumUhrzeit d;
  d.tag = static_cast<std::uint8_t>(t);
  d.monat = static_cast<std::uint8_t>(mo);
  d.jahr = j;
  d.stunde = static_cast<std::uint8_t>(h);
  d.minute = static_cast<std::uint8_t>(mi);
  d.sekunde = static_cast<std::uint8_t>(s);
  return d;
}

// ---- Current time --------------------------------------------------------------------------

namespace {

LokaleZeit SystemUhr() {
  using namespace std::chrono;
  const auto jetzt = system_clock::now();
  const std::time_t t = system_clock::to_time_t(jetzt);
  auto ms = duration_cast<milliseconds>(jetzt.time_since_epoch()).count() % 1000;
  if (ms < 0) ms += 1000;
  std::tm lokal{};
  localtime_r(&t, &lokal);
  LokaleZeit z;
  z.datum.tag = static_cast<std::uint8_t>(lokal.tm_mday);
  z.datum.monat = static_cast<std::uint8_t>(lokal.tm_mon + 1);
  z.datum.jahr = static_cast<std::uint16_t>(lokal.tm_year + 1900);
  z.datum.stunde = static_cast<std::uint8_t>(lokal.tm_hour);
  z.datum.minute = static_cast<std::uint8_t>(lokal.tm_min);
  // A leap second (60) stays in its minute.
  z.datum.sekunde = static_cast<std::uint8_t>(lokal.tm_sec > 59 ? 59 : lokal.tm_sec);
  z.millisekunden = static_cast<std::uint16_t>(ms);
  return z;
}

std::mutex uhrMutex;  // guards uhrFunktion
UhrFunktion uhrFunktion;

// The cached date and time packed into one word, so that every thread reads a consistent value.
std::atomic<std::uint64_t> gecachtesDatumGepackt{0};

std::uint64_t Packen(const DatumUhrzeit& d) {
  return std::uint64_t{d.tag} | std::uint64_t{d.monat} << 8 | std::uint64_t{d.jahr} << 16 |
         std::uint64_t{d.stunde} << 32 | std::uint64_t{d.minute} << 40 | std::uint64_t{d.sekunde} << 48;
}

DatumUhrzeit Entpacken(std::uint64_t w) {
  DatumUhrzeit d;
  d.tag = static_cast<std::uint8_t>(w);
  d.monat = static_cast<std::uint8_t>(w >> 8);
  d.jahr = static_cast<std::uint16_t>(w >> 16);
  d.stunde = static_cast<std::uint8_t>(w >> 32);
  d.minute = static_cast<std::uint8_t>(w >> 40);
  d.sekunde = static_cast<std::uint8_t>(w >> 48);
  return d;
}

}  // namespace

void UhrSetzen(UhrFunktion uhr) {
  std::lock_guard<std::mutex> lock(uhrMutex);
  uhrFunktion = std::move(uhr);
}

LokaleZeit LokaleZeitLesen() {
  UhrFunktion uhr;
  {
    std::lock_guard<std::mutex> lock(uhrMutex);
    uhr = uhrFunktion;
  }
  return uhr ? uhr() : SystemUhr();
}

SekundenZeitstempel JetztInSekunden() {
  std::uint16_t ms = 0;
  return JetztInSekunden(ms);
}

SekundenZeitstempel JetztInSekunden(std::uint16_t& millisekunden) {
  const LokaleZeit z = LokaleZeitLesen();
  millisekunden = z.millisekunden;
  return DatumRecordZuSekunden(z.datum);
}

void GecachtesDatumSetzen(const DatumUhrzeit& d) {
  gecachtesDatumGepackt.store(Packen(d), std::memory_order_relaxed);
}

DatumUhrzeit GecachtesDatum() { return Entpacken(gecachtesDatumGepackt.load(std::memory_order_relaxed)); }

bool ZeitpunktErreicht(std::uint8_t tag, std::uint8_t monat, std::uint16_t jahr, std::uint8_t stunde,
                       std::uint8_t minute) {
  DatumUhrzeit ziel;
  ziel.tag = tag;
  ziel.monat = monat;
  ziel.jahr = jahr;
  ziel.stunde = stunde;
  ziel.minute = minute;
  ziel.sekunde = 0;
  return DatumRecordZuSekunden(ziel) <= DatumRecordZuSekunden(GecachtesDatum());
}

// ---- Durations -----------------------------------------------------------------------------

MillisekundenTeile MillisekundenZerlegen(std::uint32_t ms) {
  MillisekundenTeile t;
  t.tage = ms / 86400000u;
  ms %= 86400000u;
  t.stunden = ms / 3600000u;
  ms %= 3600000u;
  t.minuten = ms / 60000u;
  ms %= 60000u;
  t.sekunden = ms / 1000u;
  t.millisekunden = ms % 1000u;
  return t;
}

void MillisekundenZerlegen(std::uint32_t ms, std::uint32_t& tage, std::uint32_t& stunden,
                           std::uint32_t& minuten, std::uint32_t& sekunden, std::uint32_t& millisekunden) {
  const MillisekundenTeile t = MillisekundenZerlegen(ms);
  tage = t.tage;
  stunden = t.stunden;
  minuten = t.minuten;
  sekunden = t.sekunden;
  millisekunden = t.millisekunden;
}

std::string DauerText(std::uint32_t ms) {
  const MillisekundenTeile t = MillisekundenZerlegen(ms);
  if (ms < 1000u) return SprachTextF(1541, ms);
  if (t.tage > 0) {
    return SprachTextF(1542, t.tage, t.stunden, t.minuten, t.sekunden, t.millisekunden);
  }
  if (t.stunden > 0) return SprachTextF(1543, t.stunden, t.minuten, t.sekunden, t.millisekunden);
  if (t.minuten > 0) return SprachTextF(1544, t.minuten, t.sekunden, t.millisekunden);
  return SprachTextF(1545, t.sekunden, t.millisekunden);
}

std::string& SekundenZuDauerText(std::string& text, std::uint32_t sekunden) {
  if (sekunden == kKeinZeitstempel) {
    text.assign(1, '-');
    return text;
  }
  const std::uint32_t tage = sekunden / 86400u;
  const std::uint32_t stunden = sekunden % 86400u / 3600u;
  const std::uint32_t minuten = sekunden % 3600u / 60u;
  const std::uint32_t rest = sekunden % 60u;
  if (tage > 0) {
    text = SprachTextF(1552, tage, stunden, minuten, rest);
  } else if (stunden > 0) {
    text = SprachTextF(1553, stunden, minuten, rest);
  } else if (minuten > 0) {
    text = SprachTextF(1554, minuten, rest);
  } else if (rest > 0) {
    text = SprachTextF(1555, rest);
  }
  return text;
}

// ---- Date and time text fields -------------------------------------------------------------

int ZahlNachTrennzeichen(std::string_view text, char trennzeichen, int n) {
  if (n <= 0) return AtoiLesen(text);
  int gefunden = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == trennzeichen && ++gefunden == n) return AtoiLesen(text.substr(i + 1));
  }
  return 0;
}

int TagAusDatumText(std::string_view text) { return ZahlNachTrennzeichen(text, '.', 0); }
int MonatAusDatumText(std::string_view text) { return ZahlNachTrennzeichen(text, '.', 1); }
int JahrAusDatumText(std::string_view text) { return ZahlNachTrennzeichen(text, '.', 2); }
int StundeAusZeitText(std::string_view text) { return ZahlNachTrennzeichen(text, ':', 0); }
int MinuteAusZeitText(std::string_view text) { return ZahlNachTrennzeichen(text, ':', 1); }

bool UhrzeitPruefen(std::string_view text) {
  const std::size_t doppelpunkt = text.find(':');
  if (doppelpunkt == std::string_view::npos) return false;
  if (text.front() == ' ') return false;
  if (doppelpunkt + 1 < text.size() && text[doppelpunkt + 1] == ' ') return false;
  const int stunde = AtoiLesen(text.substr(0, doppelpunkt));
  const int minute = AtoiLesen(text.substr(doppelpunkt + 1));
  return stunde >= 0 && stunde <= 23 && minute >= 0 && minute <= 59;
}

}  // namespace core
