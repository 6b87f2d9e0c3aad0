#include "OpProtokoll.h"

#include <algorithm>
#include <span>

namespace plc {

using namespace platform;

namespace {

constexpr int kBereichM = 0, kBereichE = 1, kBereichA = 2, kBereichPE = 3, kBereichPA = 4, kBereichT = 5,
              kBereichZ = 6, kBereichDB = 7;

bool IstZahlBereich(int bereich) { return bereich == kBereichT || bereich == kBereichZ; }

// The S7 area byte of an image's area.
std::uint8_t BereichsByte(int bereich) {
  switch (bereich) {
    case kBereichM: return 0x83;
    case kBereichE: return 0x81;
    case kBereichA: return 0x82;
    case kBereichPE: return 0x80;
    case kBereichT: return 0x1D;
    case kBereichZ: return 0x1C;
    default: return 0x84;
  }
}

void Zuruecksetzen(OPBereichsAbbild& a) {
  a.operandKennung = 0;
  a.niedrigsteAdresse = -1;
  a.hoechsteAdresse = -1;
  a.dbNummer = 0;
  a.abbild.fill(0);
  a.gewuenscht.fill(0);
  a.zahlen.fill(0);
}

OPBereichsAbbild* Finden(OPAbbilder& abbilder, int abbildAnzahl, int bereich, std::uint16_t db) {
  for (int k = 0; k < abbildAnzahl; ++k) {
    OPBereichsAbbild* a = abbilder[k].get();
    if (a == nullptr || OPBereich(a->operandKennung) != bereich) continue;
    if (bereich == kBereichDB && a->dbNummer != db) continue;
    return a;
  }
  return nullptr;
}

// Bytes the descriptor needs from its image (timers and counters: one number).
int BenoetigteBytes(const StrukturStatusSteuernVariable& v) { return v.elementGroesse <= 1 ? 1 : v.elementGroesse; }

// Whether the descriptor can be read through an image at all, and stays inside it.
bool Lesbar(const StrukturStatusSteuernVariable& v) {
  const int bereich = OPBereich(v.operandKennung);
  if (IstZahlBereich(bereich)) return v.byteAdresse < kOPZahlen;
  // Peripheral outputs cannot be read back from a controller; unknown areas have no image.
  if (bereich == kBereichPA || bereich > kBereichDB) return false;
  const int g = v.elementGroesse;
  if (g != 0 && g != 1 && g != 2 && g != 4) return false;
  return static_cast<std::size_t>(v.byteAdresse) + static_cast<std::size_t>(BenoetigteBytes(v)) <= kOPAbbildBytes;
}

void ElementAnhaengen(std::vector<std::uint8_t>& elemente, const OPBereichsAbbild& a, std::int32_t erste,
                      std::int32_t letzte) {
  const int bereich = OPBereich(a.operandKennung);
  const bool zahlen = IstZahlBereich(bereich);
  const std::uint16_t anzahl = static_cast<std::uint16_t>(letzte - erste + 1);
  const std::uint16_t db = bereich == kBereichDB ? a.dbNummer : 0;
  const std::uint32_t adresse = zahlen ? static_cast<std::uint32_t>(erste) : static_cast<std::uint32_t>(erste) * 8;
  const std::uint8_t b = BereichsByte(bereich);
  const std::uint8_t e[kOPElementBytes] = {0x10,
                                           zahlen ? b : std::uint8_t{0x02},
                                           static_cast<std::uint8_t>(anzahl >> 8),
                                           static_cast<std::uint8_t>(anzahl),
                                           static_cast<std::uint8_t>(db >> 8),
                                           static_cast<std::uint8_t>(db),
                                           b,
                                           static_cast<std::uint8_t>(adresse >> 16),
                                           static_cast<std::uint8_t>(adresse >> 8),
                                           static_cast<std::uint8_t>(adresse)};
  elemente.insert(elemente.end(), e, e + kOPElementBytes);
}

// The items of one image: runs of wanted addresses, gaps of up to 12 bytes (6 timers or counters)
// read along. No item is longer than `grenze` (bytes, or numbers for timers and counters), so
// every item's answer fits the PDU on its own.
void ElementeBauen(const OPBereichsAbbild& a, int grenze, std::vector<std::uint8_t>& elemente) {
  if (a.niedrigsteAdresse < 0 || a.hoechsteAdresse < a.niedrigsteAdresse) return;
  const bool zahlen = IstZahlBereich(OPBereich(a.operandKennung));
  std::int32_t erste = -1, letzte = -1;
  int luecke = 0;
  auto ausgeben = [&] {
    ElementAnhaengen(elemente, a, erste, letzte);
    erste = letzte = -1;
  };
  for (std::int32_t adr = a.niedrigsteAdresse; adr <= a.hoechsteAdresse; ++adr) {
    if (a.gewuenscht[static_cast<std::size_t>(adr)] != 0) {
      // Reading the gap along would make the item too long: the run ends before it.
      if (erste >= 0 && adr - erste + 1 > grenze) ausgeben();
      if (erste < 0) erste = adr;
      letzte = adr;
      luecke = 0;
      if (letzte - erste + 1 >= grenze) ausgeben();
    } else if (erste >= 0) {
      luecke += zahlen ? 2 : 1;
      if (luecke > kOPLueckeMax) ausgeben();
    }
  }
  if (erste >= 0) ausgeben();
}

struct ElementSicht {
  std::uint8_t transport = 0;
  std::uint16_t anzahl = 0;
  std::uint16_t db = 0;
  std::uint8_t bereich = 0;
  std::uint32_t adresse = 0;
  bool Zahlen() const { return transport == 0x1C || transport == 0x1D; }
  std::size_t Bytes() const { return Zahlen() ? 2u * anzahl : anzahl; }
};
ElementSicht Element(const std::uint8_t* e) {
  ElementSicht s;
  s.transport = e[1];
  s.anzahl = static_cast<std::uint16_t>(e[2] << 8 | e[3]);
  s.db = static_cast<std::uint16_t>(e[4] << 8 | e[5]);
  s.bereich = e[6];
  s.adresse = static_cast<std::uint32_t>(e[7]) << 16 | static_cast<std::uint32_t>(e[8]) << 8 | e[9];
  return s;
}

// The image an answer item belongs to: timers and counters by their area, the others by the low
// three bits of the area byte.
OPBereichsAbbild* AbbildDesElements(OPAbbilder& abbilder, int abbildAnzahl, const ElementSicht& e) {
  if (e.bereich == 0x1D) return Finden(abbilder, abbildAnzahl, kBereichT, 0);
  if (e.bereich == 0x1C) return Finden(abbilder, abbildAnzahl, kBereichZ, 0);
  switch (e.bereich & 0x07) {
    case 0: return Finden(abbilder, abbildAnzahl, kBereichPE, 0);
    case 1: return Finden(abbilder, abbildAnzahl, kBereichE, 0);
    case 2: return Finden(abbilder, abbildAnzahl, kBereichA, 0);
    case 3: return Finden(abbilder, abbildAnzahl, kBereichM, 0);
    case 4: return Finden(abbilder, abbildAnzahl, kBereichDB, e.db);
    default: return nullptr;
  }
}

// Copies the answer of `n` items starting at `elemente` into their images. Every item must come
// back done, with exactly the bytes it asked for; nothing lands outside an image.
bool AntwortUebernehmen(std::span<const std::uint8_t> antwort, const std::uint8_t* elemente, int n,
                        OPAbbilder& abbilder, int abbildAnzahl) {
  std::size_t pos = 0;
  for (int k = 0; k < n; ++k) {
    const ElementSicht e = Element(elemente + kOPElementBytes * static_cast<std::size_t>(k));
    if (pos + 4 > antwort.size()) return false;
    const std::uint8_t rc = antwort[pos], ts = antwort[pos + 1];
    std::size_t laenge = static_cast<std::size_t>(antwort[pos + 2] << 8 | antwort[pos + 3]);
    // A refused item fails the read: its variables would otherwise keep old values unnoticed.
    if (rc != 0xFF || (ts != 4 && ts != 9)) return false;
    if (ts == 4) {
      if (laenge % 8 != 0) return false;
      laenge /= 8;
    }
    if (laenge != e.Bytes() || pos + 4 + laenge > antwort.size()) return false;
    OPBereichsAbbild* a = AbbildDesElements(abbilder, abbildAnzahl, e);
    if (a == nullptr) return false;
    const std::uint8_t* daten = antwort.data() + pos + 4;
    if (e.Zahlen()) {
      for (std::size_t i = 0; i < laenge / 2; ++i) {
        const std::size_t nr = e.adresse + i;
        if (nr >= kOPZahlen) break;
        a->zahlen[nr] = static_cast<std::uint16_t>(daten[2 * i] << 8 | daten[2 * i + 1]);
      }
    } else {
      const std::size_t start = e.adresse / 8;
      if (start < kOPAbbildBytes) {
        const std::size_t m = std::min(laenge, kOPAbbildBytes - start);
        std::copy(daten, daten + m, a->abbild.begin() + static_cast<std::ptrdiff_t>(start));
      }
    }
    pos += 4 + laenge + (laenge & 1);
  }
  return true;
}

}  // namespace

bool OPAnforderungErstellen(StrukturStatusSteuernVariable* const* tabelle, int anzahl, OPAbbilder& abbilder,
                            int* abbildAnzahl, std::vector<std::uint8_t>& elemente, std::uint16_t* elementAnzahl,
                            std::uint16_t pdu) {
  *abbildAnzahl = 0;
  *elementAnzahl = 0;
  elemente.clear();
  // An item's answer takes 4 bytes of head; the request and answer frames 20 more.
  if (pdu < 40 || tabelle == nullptr || anzahl < 0) return false;
  for (int i = 0; i < anzahl; ++i) {
    const StrukturStatusSteuernVariable& v = *tabelle[i];
    if (!Lesbar(v)) return false;
    const int bereich = OPBereich(v.operandKennung);
    OPBereichsAbbild* a = Finden(abbilder, *abbildAnzahl, bereich, v.dbNummer);
    if (a == nullptr) {
      if (*abbildAnzahl >= kMaxOPAbbilder) return false;
      auto& platz = abbilder[static_cast<std::size_t>(*abbildAnzahl)];
      if (platz) {
        Zuruecksetzen(*platz);
      } else {
        platz = std::make_unique<OPBereichsAbbild>();
      }
      a = platz.get();
      ++*abbildAnzahl;
      a->operandKennung = v.operandKennung;
      a->dbNummer = bereich == kBereichDB ? v.dbNummer : 0;
      a->niedrigsteAdresse = v.byteAdresse;
    }
    const std::int32_t erste = v.byteAdresse;
    const std::int32_t letzte = IstZahlBereich(bereich) ? erste : erste + BenoetigteBytes(v) - 1;
    for (std::int32_t adr = erste; adr <= letzte; ++adr) a->gewuenscht[static_cast<std::size_t>(adr)] = 1;
    // Timers and counters too: a lower number after the first one must still be read.
    a->niedrigsteAdresse = std::min(a->niedrigsteAdresse, erste);
    a->hoechsteAdresse = std::max(a->hoechsteAdresse, letzte);
  }
  const int grenzeBytes = pdu - 24;
  for (int k = 0; k < *abbildAnzahl; ++k) {
    const OPBereichsAbbild& a = *abbilder[static_cast<std::size_t>(k)];
    const bool zahlen = IstZahlBereich(OPBereich(a.operandKennung));
    ElementeBauen(a, zahlen ? grenzeBytes / 2 : grenzeBytes, elemente);
  }
  const std::size_t n = elemente.size() / kOPElementBytes;
  if (n > 0xFFFF) return false;
  *elementAnzahl = static_cast<std::uint16_t>(n);
  return true;
}

bool OPVariablenLesen(int handle, StrukturStatusSteuernVariable* const* tabelle, int anzahl, OPAbbilder& abbilder,
                      int abbildAnzahl, const std::vector<std::uint8_t>& elemente, std::uint16_t elementAnzahl,
                      std::uint16_t pdu, int* ergebnis, std::uint16_t* status) {
  if (ergebnis != nullptr) *ergebnis = kMpiOk;
  if (status != nullptr) *status = 0;
  if (elemente.size() < kOPElementBytes * elementAnzahl || pdu < 40) return false;
  const std::size_t grenze = static_cast<std::size_t>(pdu) - 20;
  std::vector<std::uint8_t> antwort(4096);
  auto senden = [&](int start, int n) {
    if (n == 0) return true;
    int laenge = 0;
    std::uint16_t s = 0;
    const std::uint8_t* e = elemente.data() + kOPElementBytes * static_cast<std::size_t>(start);
    const int r = MPI_V2_OP_Protokoll_Daten_Lesen(handle, e, n, antwort, &laenge, &s);
    if (r != kMpiOk || s != 0 || laenge < 0 || static_cast<std::size_t>(laenge) > antwort.size()) {
      if (ergebnis != nullptr) *ergebnis = r;
      if (status != nullptr) *status = s;
      return false;
    }
    return AntwortUebernehmen(std::span(antwort.data(), static_cast<std::size_t>(laenge)), e, n, abbilder,
                              abbildAnzahl);
  };
  int start = 0, n = 0;
  std::size_t summe = 0;
  for (int k = 0; k < elementAnzahl; ++k) {
    const std::size_t g = Element(elemente.data() + kOPElementBytes * static_cast<std::size_t>(k)).Bytes() + 4;
    if (n > 0 && summe + g > grenze) {
      if (!senden(start, n)) return false;
      start = k;
      n = 0;
      summe = 0;
    }
    ++n;
    summe += g;
  }
  if (!senden(start, n)) return false;

  for (int i = 0; i < anzahl; ++i) {
    StrukturStatusSteuernVariable& v = *tabelle[i];
    const int bereich = OPBereich(v.operandKennung);
    OPBereichsAbbild* a = Finden(abbilder, abbildAnzahl, bereich, v.dbNummer);
    if (a == nullptr || !Lesbar(v)) return false;
    const std::size_t adr = v.byteAdresse;
    if (IstZahlBereich(bereich)) {
      v.wertGelesen = a->zahlen[adr];
      v.datenPuffer[0] = static_cast<std::uint8_t>(v.wertGelesen >> 8);
      v.datenPuffer[1] = static_cast<std::uint8_t>(v.wertGelesen);
      continue;
    }
    const std::size_t g = static_cast<std::size_t>(BenoetigteBytes(v));
    std::uint32_t w = 0;
    for (std::size_t k = 0; k < g; ++k) {
      w = w << 8 | a->abbild[adr + k];
      v.datenPuffer[k] = a->abbild[adr + k];
    }
    v.wertGelesen = w;
  }
  return true;
}

bool OPPufferFreigeben(OPAbbilder& abbilder, int* abbildAnzahl) {
  for (auto& a : abbilder) a.reset();
  *abbildAnzahl = 0;
  return true;
}

}  // namespace plc
