#include "S7Protokoll.h"

#include <algorithm>
#include <cstring>

namespace platform::s7 {

namespace {

std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t i) {
  return static_cast<std::uint16_t>(b[i] << 8 | b[i + 1]);
}
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t i) {
  return static_cast<std::uint32_t>(b[i]) << 24 | static_cast<std::uint32_t>(b[i + 1]) << 16 |
         static_cast<std::uint32_t>(b[i + 2]) << 8 | b[i + 3];
}
void Put16(std::vector<std::uint8_t>& a, std::uint32_t v) {
  a.push_back(static_cast<std::uint8_t>(v >> 8));
  a.push_back(static_cast<std::uint8_t>(v));
}
void Put32(std::vector<std::uint8_t>& a, std::uint32_t v) {
  Put16(a, v >> 16);
  Put16(a, v & 0xFFFF);
}
void Text(std::vector<std::uint8_t>& a, std::string_view t) { a.insert(a.end(), t.begin(), t.end()); }

// S7 header of a job or user-data frame (10 bytes).
void JobKopf(std::vector<std::uint8_t>& a, std::uint8_t typ, std::uint16_t ref, std::size_t parLen,
             std::size_t datLen) {
  a.push_back(0x32);
  a.push_back(typ);
  Put16(a, 0);
  Put16(a, ref);
  Put16(a, static_cast<std::uint32_t>(parLen));
  Put16(a, static_cast<std::uint32_t>(datLen));
}
// S7 header of an acknowledgement with data (12 bytes, no error).
void AckKopf(std::vector<std::uint8_t>& a, std::uint16_t ref, std::size_t parLen, std::size_t datLen) {
  JobKopf(a, kTypAckDaten, ref, parLen, datLen);
  Put16(a, 0);
}

std::uint32_t Gerade(std::uint32_t n) { return (n + 1) & ~1u; }

bool IstZeitOderZaehler(std::uint8_t transport) {
  return transport == kTransportZeit || transport == kTransportZaehler;
}

// Transport size of the data part of a write item and its length field (bits or bytes).
void SchreibDatenKopf(const Variable& v, std::uint32_t bytes, std::uint8_t& ts, std::uint16_t& laenge) {
  switch (v.transport) {
    case kTransportBit:
      ts = 0x03;
      laenge = 1;
      return;
    case kTransportZeit:
    case kTransportZaehler:
    case kTransportChar:
      ts = 0x09;
      laenge = static_cast<std::uint16_t>(bytes);
      return;
    case kTransportInt:
    case kTransportDInt:
      ts = 0x05;
      laenge = static_cast<std::uint16_t>(bytes * 8);
      return;
    case kTransportReal:
      ts = 0x07;
      laenge = static_cast<std::uint16_t>(bytes);
      return;
    default:
      ts = 0x04;
      laenge = static_cast<std::uint16_t>(bytes * 8);
      return;
  }
}

// The bytes that a data item announces by its transport size and length; false for a size
// that no answer may carry or a bit length that is not whole bytes.
bool DatenBytes(std::uint8_t ts, std::uint16_t laenge, std::uint32_t& bytes) {
  switch (ts) {
    case 0x00:
      bytes = laenge;  // error items: normally length 0
      return true;
    case 0x03:  // bits
      bytes = (static_cast<std::uint32_t>(laenge) + 7) / 8;
      return true;
    case 0x04:  // byte/word/dword, length in bits
    case 0x05:  // integer, length in bits
      if (laenge % 8 != 0) return false;
      bytes = laenge / 8;
      return true;
    case 0x06:  // double integer, length in bits
      if (laenge % 8 != 0) return false;
      bytes = laenge / 8;
      return true;
    case 0x07:  // real, length in bytes
    case 0x09:  // octet string, length in bytes
      bytes = laenge;
      return true;
    default:
      return false;
  }
}

void VariableAnhaengen(std::vector<std::uint8_t>& a, const Variable& v) {
  a.push_back(0x12);
  a.push_back(0x0A);
  a.push_back(0x10);
  a.push_back(v.transport);
  Put16(a, v.anzahl);
  Put16(a, v.bereich == kBereichDB ? v.db : 0);
  a.push_back(v.bereich);
  const std::uint32_t adr = AdressFeld(v);
  a.push_back(static_cast<std::uint8_t>(adr >> 16));
  a.push_back(static_cast<std::uint8_t>(adr >> 8));
  a.push_back(static_cast<std::uint8_t>(adr));
}

// Item i of the caller is cut into pieces of at most `stueck` bytes that are even (timers and
// counters count in 2-byte elements).
Variable TeilVariable(const Variable& v, std::uint32_t versatz, std::uint32_t bytes) {
  Variable t = v;
  if (IstZeitOderZaehler(v.transport)) {
    t.start = v.start + versatz / 2;
    t.anzahl = static_cast<std::uint16_t>(bytes / 2);
  } else {
    t.transport = kTransportByte;
    t.start = v.start + versatz;
    t.anzahl = static_cast<std::uint16_t>(bytes);
    t.bit = 0;
  }
  return t;
}

// Shared planner of reads and writes: items are taken in order into the current request while
// request and answer still fit; `schreiben` says on which side the items' data travels.
Ergebnis Planen(std::span<const Variable> vars, int pdu, int maxElemente, bool schreiben,
                std::vector<Teilanfrage>& plan) {
  plan.clear();
  if (maxElemente < 1) maxElemente = 1;
  // Read:  request 12 + 12 n, answer 14 + sum(4 + data, padded to even but the last)
  // Write: request 12 + sum(12 + 4 + data, padded), answer 14 + n
  const int maxDaten = schreiben ? pdu - 12 - 16 : pdu - 14 - 4;
  if (maxDaten < 2 || (!schreiben && 12 + 12 > pdu)) return Schlecht(Fehler::kPduZuKlein);

  Teilanfrage cur;
  std::int64_t summe = 0;  // padded bytes of the items in `cur` on the data side
  auto passt = [&](std::uint32_t bytes) {
    const std::int64_t n = static_cast<std::int64_t>(cur.size()) + 1;
    if (n > maxElemente) return false;
    if (schreiben) return 12 + summe + 16 + bytes <= pdu && 14 + n <= pdu;
    return 12 + 12 * n <= pdu && 14 + summe + 4 + bytes <= pdu;
  };
  auto platz = [&]() -> std::int64_t {  // data bytes one more item may still carry
    const std::int64_t n = static_cast<std::int64_t>(cur.size()) + 1;
    if (n > maxElemente) return 0;
    if (schreiben) return 14 + n <= pdu ? pdu - 12 - summe - 16 : 0;
    return 12 + 12 * n <= pdu ? pdu - 14 - summe - 4 : 0;
  };
  auto abschliessen = [&]() {
    if (!cur.empty()) plan.push_back(std::move(cur));
    cur.clear();
    summe = 0;
  };
  auto aufnehmen = [&](TeilElement t, std::uint32_t bytes) {
    cur.push_back(t);
    summe += (schreiben ? 16 : 4) + Gerade(bytes);
  };

  for (std::size_t i = 0; i < vars.size(); ++i) {
    const Variable& v = vars[i];
    if (!VariableGueltig(v)) return Schlecht(Fehler::kParameter);
    const std::uint32_t bytes = VariableBytes(v);
    if (bytes <= static_cast<std::uint32_t>(maxDaten)) {
      if (!passt(bytes)) abschliessen();
      aufnehmen({i, 0, v}, bytes);
      continue;
    }
    // Too large for one request: byte pieces (2-byte elements for timers and counters), the
    // first one in what is left of the current request.
    std::uint32_t fertig = 0;
    while (fertig < bytes) {
      std::int64_t raum = platz() & ~std::int64_t{1};
      if (raum < 2) {
        abschliessen();
        raum = maxDaten & ~1;
      }
      const std::uint32_t stueck = static_cast<std::uint32_t>(std::min<std::int64_t>(raum, bytes - fertig));
      aufnehmen({i, fertig, TeilVariable(v, fertig, stueck)}, stueck);
      fertig += stueck;
    }
  }
  abschliessen();
  return Gut();
}

}  // namespace

const char* FehlerName(Fehler f) {
  switch (f) {
    case Fehler::kKeiner:
      return "no error";
    case Fehler::kNichtVerbunden:
      return "not connected";
    case Fehler::kZeitueberschreitung:
      return "time-out";
    case Fehler::kVerbindungGeschlossen:
      return "connection closed by the peer";
    case Fehler::kProtokoll:
      return "protocol error";
    case Fehler::kElement:
      return "item error";
    case Fehler::kS7:
      return "refused by the controller";
    case Fehler::kPduZuKlein:
      return "PDU too small";
    case Fehler::kVerbindungsaufbau:
      return "connect failed";
    case Fehler::kParameter:
      return "invalid parameter";
    case Fehler::kPufferZuKlein:
      return "buffer too small";
  }
  return "?";
}

int ElementBytes(std::uint8_t transport) {
  switch (transport) {
    case kTransportBit:
    case kTransportByte:
    case kTransportChar:
      return 1;
    case kTransportWort:
    case kTransportInt:
    case kTransportZaehler:
    case kTransportZeit:
      return 2;
    case kTransportDWort:
    case kTransportDInt:
    case kTransportReal:
      return 4;
    default:
      return 0;
  }
}

bool VariableGueltig(const Variable& v) {
  const int eb = ElementBytes(v.transport);
  if (eb == 0 || v.anzahl == 0) return false;
  switch (v.bereich) {
    case kBereichPeripherie:
    case kBereichEingaenge:
    case kBereichAusgaenge:
    case kBereichMerker:
    case kBereichDB:
      if (IstZeitOderZaehler(v.transport)) return false;
      break;
    case kBereichZaehler:
      if (v.transport != kTransportZaehler) return false;
      break;
    case kBereichZeiten:
      if (v.transport != kTransportZeit) return false;
      break;
    default:
      return false;
  }
  if (v.transport == kTransportBit) return v.anzahl == 1 && v.bit < 8 && v.start < (1u << 21);
  if (IstZeitOderZaehler(v.transport)) {
    return static_cast<std::uint64_t>(v.start) + v.anzahl <= 0x10000;
  }
  // Every byte piece of the item must still have an address of 21 bits.
  return static_cast<std::uint64_t>(v.start) + static_cast<std::uint64_t>(v.anzahl) * eb <= (1u << 21);
}

std::uint32_t VariableBytes(const Variable& v) {
  if (!VariableGueltig(v)) return 0;
  return static_cast<std::uint32_t>(v.anzahl) * static_cast<std::uint32_t>(ElementBytes(v.transport));
}

std::uint32_t AdressFeld(const Variable& v) {
  if (IstZeitOderZaehler(v.transport)) return v.start & 0xFFFFFF;
  if (v.transport == kTransportBit) return (v.start * 8 + v.bit) & 0xFFFFFF;
  return (v.start * 8) & 0xFFFFFF;
}

Ergebnis LesenPlanen(std::span<const Variable> vars, int pdu, int maxElemente,
                     std::vector<Teilanfrage>& plan) {
  return Planen(vars, pdu, maxElemente, false, plan);
}

Ergebnis SchreibenPlanen(std::span<const Variable> vars, int pdu, int maxElemente,
                         std::vector<Teilanfrage>& plan) {
  return Planen(vars, pdu, maxElemente, true, plan);
}

int ElementeInEinerLeseAnfrage(std::span<const Variable> vars, int pdu, int maxElemente) {
  std::vector<Teilanfrage> plan;
  if (vars.empty() || !LesenPlanen(vars, pdu, maxElemente, plan).Ok() || plan.empty()) return 0;
  const Teilanfrage& erste = plan.front();
  int n = 0;
  for (std::size_t j = 0; j < erste.size(); ++j) {
    if (j == 0 || erste[j].index != erste[j - 1].index) ++n;
  }
  if (plan.size() > 1 && !plan[1].empty() && plan[1].front().index == erste.back().index) --n;
  return n < 1 ? 1 : n;
}

int LeseAnfrageBytes(std::span<const TeilElement> teile) { return 12 + 12 * static_cast<int>(teile.size()); }

int LeseAntwortBytes(std::span<const TeilElement> teile) {
  int n = 14;
  for (std::size_t j = 0; j < teile.size(); ++j) {
    const std::uint32_t b = VariableBytes(teile[j].var);
    n += 4 + static_cast<int>(j + 1 < teile.size() ? Gerade(b) : b);
  }
  return n;
}

int SchreibAnfrageBytes(std::span<const TeilElement> teile) {
  int n = 12;
  for (std::size_t j = 0; j < teile.size(); ++j) {
    const std::uint32_t b = VariableBytes(teile[j].var);
    n += 16 + static_cast<int>(j + 1 < teile.size() ? Gerade(b) : b);
  }
  return n;
}

int SchreibAntwortBytes(std::span<const TeilElement> teile) { return 14 + static_cast<int>(teile.size()); }

// ---- ISO layer ----------------------------------------------------------------------------

std::vector<std::uint8_t> VerbindungsAnfrage(std::uint16_t lokalerTsap, std::uint16_t fernerTsap) {
  std::vector<std::uint8_t> r = {0x03, 0x00, 0x00, 0x16,   // TPKT, 22 bytes
                                 0x11, 0xE0,               // 17 bytes COTP, connect request
                                 0x00, 0x00,               // destination reference
                                 0x00, 0x01,               // source reference
                                 0x00,                     // class 0
                                 0xC0, 0x01, 0x0A,         // TPDU size 1024
                                 0xC1, 0x02, 0x00, 0x00,   // calling TSAP
                                 0xC2, 0x02, 0x00, 0x00};  // called TSAP
  r[16] = static_cast<std::uint8_t>(lokalerTsap >> 8);
  r[17] = static_cast<std::uint8_t>(lokalerTsap);
  r[20] = static_cast<std::uint8_t>(fernerTsap >> 8);
  r[21] = static_cast<std::uint8_t>(fernerTsap);
  return r;
}

std::uint16_t FernerTsap(std::uint8_t typ, int rack, int slot) {
  return static_cast<std::uint16_t>((typ << 8) | ((rack & 0x07) * 0x20 + (slot & 0x1F)));
}

Ergebnis TpktLaenge(std::span<const std::uint8_t> kopf4, std::size_t& laenge) {
  laenge = 0;
  if (kopf4.size() < 4 || kopf4[0] != 0x03 || kopf4[1] != 0x00) return Schlecht(Fehler::kProtokoll);
  laenge = U16(kopf4, 2);
  if (laenge < 7) return Schlecht(Fehler::kProtokoll);
  return Gut();
}

Ergebnis VerbindungsBestaetigungPruefen(std::span<const std::uint8_t> rahmen) {
  std::size_t laenge = 0;
  if (Ergebnis e = TpktLaenge(rahmen, laenge); !e.Ok()) return e;
  if (laenge != rahmen.size()) return Schlecht(Fehler::kProtokoll);
  const std::size_t li = rahmen[4];
  if (li < 2 || 5 + li > rahmen.size()) return Schlecht(Fehler::kProtokoll);
  switch (rahmen[5] & 0xF0) {
    case 0xD0:
      return li >= 6 ? Gut() : Schlecht(Fehler::kProtokoll);
    case 0x80:  // disconnect request: the peer refused the TSAPs
    case 0x70:  // error
      return Schlecht(Fehler::kVerbindungsaufbau);
    default:
      return Schlecht(Fehler::kProtokoll);
  }
}

Ergebnis DatenRahmenPruefen(std::span<const std::uint8_t> rahmen, std::span<const std::uint8_t>& nutzdaten,
                            bool& letzter) {
  nutzdaten = {};
  letzter = false;
  std::size_t laenge = 0;
  if (Ergebnis e = TpktLaenge(rahmen, laenge); !e.Ok()) return e;
  if (laenge != rahmen.size()) return Schlecht(Fehler::kProtokoll);
  const std::size_t li = rahmen[4];
  if (li < 1 || 5 + li > rahmen.size()) return Schlecht(Fehler::kProtokoll);
  switch (rahmen[5] & 0xF0) {
    case 0xF0:
      if (li < 2) return Schlecht(Fehler::kProtokoll);
      letzter = (rahmen[6] & 0x80) != 0;
      nutzdaten = rahmen.subspan(5 + li);
      return Gut();
    case 0x80:  // disconnect request
    case 0xC0:  // disconnect confirm
      return Schlecht(Fehler::kVerbindungGeschlossen);
    default:
      return Schlecht(Fehler::kProtokoll);
  }
}

void IsoKopfSetzen(std::vector<std::uint8_t>& rahmen) {
  if (rahmen.size() < kIsoKopf) rahmen.resize(kIsoKopf);
  const std::size_t n = rahmen.size();
  rahmen[0] = 0x03;
  rahmen[1] = 0x00;
  rahmen[2] = static_cast<std::uint8_t>(n >> 8);
  rahmen[3] = static_cast<std::uint8_t>(n);
  rahmen[4] = 0x02;
  rahmen[5] = 0xF0;
  rahmen[6] = 0x80;
}

// ---- S7 header -----------------------------------------------------------------------------

Ergebnis KopfPruefen(std::span<const std::uint8_t> pdu, S7Kopf& kopf) {
  kopf = {};
  if (pdu.size() < kAnfrageKopf || pdu[0] != 0x32) return Schlecht(Fehler::kProtokoll);
  kopf.typ = pdu[1];
  std::size_t kopfBytes = 0;
  switch (kopf.typ) {
    case kTypJob:
    case kTypUserData:
      kopfBytes = kAnfrageKopf;
      break;
    case kTypAck:
    case kTypAckDaten:
      kopfBytes = kAntwortKopf;
      break;
    default:
      return Schlecht(Fehler::kProtokoll);
  }
  if (pdu.size() < kopfBytes) return Schlecht(Fehler::kProtokoll);
  kopf.referenz = U16(pdu, 4);
  const std::size_t par = U16(pdu, 6);
  const std::size_t dat = U16(pdu, 8);
  // Bytes behind the announced parameters and data are not read (Snap7 sends some behind a
  // refused block info); announced bytes that did not come are an error.
  if (kopfBytes + par + dat > pdu.size()) return Schlecht(Fehler::kProtokoll);
  if (kopfBytes == kAntwortKopf) kopf.fehler = U16(pdu, 10);
  kopf.parameter = pdu.subspan(kopfBytes, par);
  kopf.daten = pdu.subspan(kopfBytes + par, dat);
  return Gut();
}

Ergebnis AntwortPruefen(std::span<const std::uint8_t> pdu, std::uint16_t referenz, std::uint8_t funktion,
                        S7Kopf& kopf) {
  if (Ergebnis e = KopfPruefen(pdu, kopf); !e.Ok()) return e;
  if (kopf.typ != kTypAck && kopf.typ != kTypAckDaten) return Schlecht(Fehler::kProtokoll);
  if (kopf.referenz != referenz) return Schlecht(Fehler::kProtokoll);
  if (kopf.fehler != 0) return Schlecht(Fehler::kS7, kopf.fehler);
  if (!kopf.parameter.empty() && kopf.parameter[0] != funktion) return Schlecht(Fehler::kProtokoll);
  return Gut();
}

// ---- Jobs ----------------------------------------------------------------------------------

void SetupAnfrageBauen(std::vector<std::uint8_t>& aus, std::uint16_t referenz, std::uint16_t pdu) {
  JobKopf(aus, kTypJob, referenz, 8, 0);
  aus.insert(aus.end(), {kFunktionSetup, 0x00, 0x00, 0x01, 0x00, 0x01});
  Put16(aus, pdu);
}

Ergebnis SetupAntwortAuswerten(std::span<const std::uint8_t> pdu, std::uint16_t referenz,
                               std::uint16_t gefragt, std::uint16_t& gewaehrt) {
  gewaehrt = 0;
  S7Kopf k;
  if (Ergebnis e = AntwortPruefen(pdu, referenz, kFunktionSetup, k); !e.Ok()) return e;
  if (k.parameter.size() < 8) return Schlecht(Fehler::kProtokoll);
  const std::uint16_t g = U16(k.parameter, 6);
  if (g == 0) return Schlecht(Fehler::kProtokoll);
  gewaehrt = std::min(g, gefragt);
  return Gut();
}

void LeseAnfrageBauen(std::vector<std::uint8_t>& aus, std::uint16_t referenz,
                      std::span<const TeilElement> teile) {
  JobKopf(aus, kTypJob, referenz, 2 + 12 * teile.size(), 0);
  aus.push_back(kFunktionLesen);
  aus.push_back(static_cast<std::uint8_t>(teile.size()));
  for (const TeilElement& t : teile) VariableAnhaengen(aus, t.var);
}

Ergebnis LeseAntwortAuswerten(std::span<const std::uint8_t> pdu, std::uint16_t referenz,
                              std::span<const TeilElement> teile, std::span<LeseAntwort> antworten) {
  S7Kopf k;
  if (Ergebnis e = AntwortPruefen(pdu, referenz, kFunktionLesen, k); !e.Ok()) return e;
  if (k.parameter.size() != 2 || k.parameter[1] != teile.size()) return Schlecht(Fehler::kProtokoll);
  const std::span<const std::uint8_t> d = k.daten;
  Ergebnis elementFehler;
  std::size_t pos = 0;
  for (std::size_t j = 0; j < teile.size(); ++j) {
    const TeilElement& t = teile[j];
    if (t.index >= antworten.size()) return Schlecht(Fehler::kParameter);
    LeseAntwort& ziel = antworten[t.index];
    const bool letztes = j + 1 == teile.size();
    if (pos >= d.size()) return Schlecht(Fehler::kProtokoll);
    const std::uint8_t rueckgabe = d[pos];
    if (rueckgabe != kElementOk && letztes && d.size() - pos < 4) {
      // Some peers send only the return code of a failed last item.
      pos = d.size();
    } else {
      if (d.size() - pos < 4) return Schlecht(Fehler::kProtokoll);
      // A refused item is its 4-byte head and nothing more, whatever its length field holds:
      // Snap7, for one, puts 4 there without sending any bytes.
      std::uint32_t bytes = 0;
      if (rueckgabe == kElementOk && !DatenBytes(d[pos + 1], U16(d, pos + 2), bytes)) {
        return Schlecht(Fehler::kProtokoll);
      }
      if (d.size() - pos - 4 < bytes) return Schlecht(Fehler::kProtokoll);
      if (rueckgabe == kElementOk) {
        if (bytes != VariableBytes(t.var)) return Schlecht(Fehler::kProtokoll);
        if (t.versatz > ziel.daten.size() || ziel.daten.size() - t.versatz < bytes) {
          return Schlecht(Fehler::kParameter);
        }
        if (bytes > 0) std::memcpy(ziel.daten.data() + t.versatz, d.data() + pos + 4, bytes);
      }
      pos += 4 + bytes;
      if (!letztes && bytes % 2 != 0) ++pos;  // fill byte; checked by the next item's bound
    }
    if (rueckgabe != kElementOk) {
      if (ziel.rueckgabe == kElementOk) ziel.rueckgabe = rueckgabe;
      if (elementFehler.Ok()) elementFehler = Schlecht(Fehler::kElement, rueckgabe);
    }
  }
  // A last fill byte is tolerated; anything more is not ours.
  if (pos + 1 < d.size()) return Schlecht(Fehler::kProtokoll);
  return elementFehler;
}

void SchreibAnfrageBauen(std::vector<std::uint8_t>& aus, std::uint16_t referenz,
                         std::span<const TeilElement> teile,
                         std::span<const std::span<const std::uint8_t>> daten) {
  std::size_t datLen = 0;
  for (std::size_t j = 0; j < teile.size(); ++j) {
    const std::uint32_t b = VariableBytes(teile[j].var);
    datLen += 4 + (j + 1 < teile.size() ? Gerade(b) : b);
  }
  JobKopf(aus, kTypJob, referenz, 2 + 12 * teile.size(), datLen);
  aus.push_back(kFunktionSchreiben);
  aus.push_back(static_cast<std::uint8_t>(teile.size()));
  for (const TeilElement& t : teile) VariableAnhaengen(aus, t.var);
  for (std::size_t j = 0; j < teile.size(); ++j) {
    const TeilElement& t = teile[j];
    const std::uint32_t b = VariableBytes(t.var);
    std::uint8_t ts = 0;
    std::uint16_t laenge = 0;
    SchreibDatenKopf(t.var, b, ts, laenge);
    aus.push_back(0x00);
    aus.push_back(ts);
    Put16(aus, laenge);
    const std::span<const std::uint8_t> quelle =
        t.index < daten.size() ? daten[t.index] : std::span<const std::uint8_t>{};
    for (std::uint32_t k = 0; k < b; ++k) {
      const std::size_t q = t.versatz + k;
      aus.push_back(q < quelle.size() ? quelle[q] : 0);
    }
    if (j + 1 < teile.size() && b % 2 != 0) aus.push_back(0x00);
  }
}

Ergebnis SchreibAntwortAuswerten(std::span<const std::uint8_t> pdu, std::uint16_t referenz,
                                 std::span<const TeilElement> teile, std::span<std::uint8_t> rueckgaben) {
  S7Kopf k;
  if (Ergebnis e = AntwortPruefen(pdu, referenz, kFunktionSchreiben, k); !e.Ok()) return e;
  if (k.parameter.size() != 2 || k.parameter[1] != teile.size() || k.daten.size() != teile.size()) {
    return Schlecht(Fehler::kProtokoll);
  }
  Ergebnis elementFehler;
  for (std::size_t j = 0; j < teile.size(); ++j) {
    const std::size_t i = teile[j].index;
    if (i >= rueckgaben.size()) return Schlecht(Fehler::kParameter);
    const std::uint8_t code = k.daten[j];
    if (code != kElementOk) {
      if (rueckgaben[i] == kElementOk) rueckgaben[i] = code;
      if (elementFehler.Ok()) elementFehler = Schlecht(Fehler::kElement, code);
    }
  }
  return elementFehler;
}

// ---- User data -----------------------------------------------------------------------------

void UserDataAnfrageBauen(std::vector<std::uint8_t>& aus, std::uint16_t referenz, std::uint8_t gruppe,
                          std::uint8_t subfunktion, std::span<const std::uint8_t> daten) {
  JobKopf(aus, kTypUserData, referenz, 8, 4 + daten.size());
  aus.insert(aus.end(), {0x00, 0x01, 0x12, 0x04, 0x11, static_cast<std::uint8_t>(0x40 | (gruppe & 0x0F)),
                         subfunktion, 0x00});
  aus.push_back(kElementOk);
  aus.push_back(0x09);
  Put16(aus, static_cast<std::uint32_t>(daten.size()));
  aus.insert(aus.end(), daten.begin(), daten.end());
}

void UserDataFolgeBauen(std::vector<std::uint8_t>& aus, std::uint16_t referenz, std::uint8_t gruppe,
                        std::uint8_t subfunktion, std::uint8_t folge) {
  JobKopf(aus, kTypUserData, referenz, 12, 4);
  aus.insert(aus.end(), {0x00, 0x01, 0x12, 0x08, 0x12, static_cast<std::uint8_t>(0x40 | (gruppe & 0x0F)),
                         subfunktion, folge, 0x00, 0x00, 0x00, 0x00});
  aus.insert(aus.end(), {0x0A, 0x00, 0x00, 0x00});
}

Ergebnis UserDataAuswerten(std::span<const std::uint8_t> pdu, std::uint16_t referenz, std::uint8_t gruppe,
                           std::uint8_t subfunktion, UserDataAntwort& antwort) {
  antwort = {};
  S7Kopf k;
  if (Ergebnis e = KopfPruefen(pdu, k); !e.Ok()) return e;
  if (k.typ != kTypUserData || k.referenz != referenz) return Schlecht(Fehler::kProtokoll);
  const std::span<const std::uint8_t> p = k.parameter;
  if (p.size() < 12 || p[0] != 0x00 || p[1] != 0x01 || p[2] != 0x12) return Schlecht(Fehler::kProtokoll);
  if (p[3] < 8 || static_cast<std::size_t>(p[3]) + 4 != p.size()) return Schlecht(Fehler::kProtokoll);
  if ((p[5] & 0x0F) != (gruppe & 0x0F) || (p[5] >> 4) != 0x8 || p[6] != subfunktion) {
    return Schlecht(Fehler::kProtokoll);
  }
  antwort.folge = p[7];
  antwort.weitere = p[9] != 0;
  antwort.fehler = U16(p, 10);
  const std::span<const std::uint8_t> d = k.daten;
  if (d.size() < 4) {
    // Only an answer that reports an error may leave out the data header.
    if (antwort.fehler == 0) return Schlecht(Fehler::kProtokoll);
    antwort.rueckgabe = d.empty() ? 0 : d[0];
    return Gut();
  }
  antwort.rueckgabe = d[0];
  const std::size_t laenge = U16(d, 2);
  if (laenge > d.size() - 4) return Schlecht(Fehler::kProtokoll);
  antwort.daten = d.subspan(4, laenge);
  return Gut();
}

Ergebnis SzlKopfLesen(std::span<const std::uint8_t> daten, SzlKopf& kopf) {
  kopf = {};
  if (daten.size() < 8) return Schlecht(Fehler::kProtokoll);
  kopf.id = U16(daten, 0);
  kopf.index = U16(daten, 2);
  kopf.satzLaenge = U16(daten, 4);
  kopf.satzAnzahl = U16(daten, 6);
  return Gut();
}

std::array<std::uint8_t, 8> PasswortKodieren(std::string_view text) {
  std::array<std::uint8_t, 8> k{};
  for (std::size_t i = 0; i < 8; ++i) {
    const std::uint8_t z =
        i < text.size() ? static_cast<std::uint8_t>(text[i]) : static_cast<std::uint8_t>(' ');
    k[i] = static_cast<std::uint8_t>(z ^ 0x55 ^ (i >= 2 ? k[i - 2] : 0));
  }
  return k;
}

bool BausteinTypGueltig(std::uint8_t typ) {
  return typ == kBausteinOB || (typ >= kBausteinDB && typ <= kBausteinSFB);
}

std::string BausteinName(std::uint8_t typ, std::uint16_t nummer) {
  std::string n = "0";
  n += "0123456789ABCDEF"[typ & 0x0F];
  char ziffern[6];
  unsigned rest = nummer;
  for (int i = 4; i >= 0; --i) {
    ziffern[i] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  }
  n.append(ziffern, 5);
  return n;
}

Ergebnis BausteinInfoAuswerten(std::span<const std::uint8_t> daten, BausteinInfo& info) {
  info = {};
  if (daten.size() < 42) return Schlecht(Fehler::kProtokoll);
  info.vorhanden = true;
  info.sprache = daten[10];
  info.typ = daten[11];
  info.nummer = U16(daten, 12);
  info.ladeLaenge = U32(daten, 14);
  info.mc7Laenge = U16(daten, 40);
  return Gut();
}

// ---- Block transfer and PI services --------------------------------------------------------

void UploadStartBauen(std::vector<std::uint8_t>& aus, std::uint16_t referenz, std::uint8_t typ,
                      std::uint16_t nummer) {
  JobKopf(aus, kTypJob, referenz, 18, 0);
  aus.insert(aus.end(), {kFunktionUploadStart, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, '_'});
  Text(aus, BausteinName(typ, nummer));
  aus.push_back('A');  // from the active file system
}

Ergebnis UploadStartAuswerten(std::span<const std::uint8_t> pdu, std::uint16_t referenz, std::uint32_t& id,
                              std::uint32_t& laenge) {
  id = 0;
  laenge = 0;
  S7Kopf k;
  if (Ergebnis e = AntwortPruefen(pdu, referenz, kFunktionUploadStart, k); !e.Ok()) return e;
  if (k.parameter.size() < 8) return Schlecht(Fehler::kProtokoll);
  id = U32(k.parameter, 4);
  if (k.parameter.size() > 9) {
    const std::size_t n = std::min<std::size_t>(k.parameter[8], k.parameter.size() - 9);
    std::uint32_t wert = 0;
    bool ziffern = n > 0;
    for (std::size_t i = 0; i < n && ziffern; ++i) {
      const std::uint8_t c = k.parameter[9 + i];
      ziffern = c >= '0' && c <= '9';
      wert = (wert * 10 + static_cast<std::uint32_t>(c - '0')) % 1000000;
    }
    if (ziffern) laenge = wert;
  }
  return Gut();
}

void UploadBauen(std::vector<std::uint8_t>& aus, std::uint16_t referenz, std::uint8_t funktion,
                 std::uint32_t id) {
  JobKopf(aus, kTypJob, referenz, 8, 0);
  aus.insert(aus.end(), {funktion, 0x00, 0x00, 0x00});
  Put32(aus, id);
}

Ergebnis UploadAuswerten(std::span<const std::uint8_t> pdu, std::uint16_t referenz,
                         std::span<const std::uint8_t>& stueck, bool& weitere) {
  stueck = {};
  weitere = false;
  S7Kopf k;
  if (Ergebnis e = AntwortPruefen(pdu, referenz, kFunktionUpload, k); !e.Ok()) return e;
  if (k.parameter.size() < 2 || k.daten.size() < 4) return Schlecht(Fehler::kProtokoll);
  const std::size_t laenge = U16(k.daten, 0);
  if (laenge != k.daten.size() - 4) return Schlecht(Fehler::kProtokoll);
  weitere = (k.parameter[1] & 0x01) != 0;
  stueck = k.daten.subspan(4);
  return Gut();
}

void DownloadAnforderungBauen(std::vector<std::uint8_t>& aus, std::uint16_t referenz, std::uint8_t typ,
                              std::uint16_t nummer, std::uint32_t ladeLaenge, std::uint32_t mc7Laenge) {
  JobKopf(aus, kTypJob, referenz, 32, 0);
  aus.insert(aus.end(), {kFunktionDownloadAnfordern, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, '_'});
  Text(aus, BausteinName(typ, nummer));
  aus.push_back('P');  // into the passive file system; "_INSE" activates it
  aus.push_back(0x0D);
  aus.push_back('1');
  char zahl[16];
  auto sechs = [&](std::uint32_t wert) {
    wert = std::min<std::uint32_t>(wert, 999999);
    for (int i = 5; i >= 0; --i) {
      zahl[i] = static_cast<char>('0' + wert % 10);
      wert /= 10;
    }
    aus.insert(aus.end(), zahl, zahl + 6);
  };
  sechs(ladeLaenge);
  sechs(mc7Laenge);
}

Ergebnis DownloadJobPruefen(std::span<const std::uint8_t> pdu, std::uint8_t& funktion,
                            std::uint16_t& referenz) {
  funktion = 0;
  referenz = 0;
  S7Kopf k;
  if (Ergebnis e = KopfPruefen(pdu, k); !e.Ok()) return e;
  if (k.typ != kTypJob || k.parameter.empty()) return Schlecht(Fehler::kProtokoll);
  funktion = k.parameter[0];
  referenz = k.referenz;
  if (funktion != kFunktionDownloadBlock && funktion != kFunktionDownloadEnde)
    return Schlecht(Fehler::kProtokoll);
  return Gut();
}

void DownloadBlockAntwortBauen(std::vector<std::uint8_t>& aus, std::uint16_t referenz,
                               std::span<const std::uint8_t> stueck, bool weitere) {
  AckKopf(aus, referenz, 2, 4 + stueck.size());
  aus.push_back(kFunktionDownloadBlock);
  aus.push_back(weitere ? 0x01 : 0x00);
  Put16(aus, static_cast<std::uint32_t>(stueck.size()));
  aus.push_back(0x00);
  aus.push_back(0xFB);
  aus.insert(aus.end(), stueck.begin(), stueck.end());
}

void DownloadEndeAntwortBauen(std::vector<std::uint8_t>& aus, std::uint16_t referenz) {
  AckKopf(aus, referenz, 1, 0);
  aus.push_back(kFunktionDownloadEnde);
}

void PiDienstBauen(std::vector<std::uint8_t>& aus, std::uint16_t referenz, std::string_view dienst,
                   std::span<const std::uint8_t> argumente) {
  JobKopf(aus, kTypJob, referenz, 11 + argumente.size() + dienst.size(), 0);
  aus.insert(aus.end(), {kFunktionPiDienst, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFD});
  Put16(aus, static_cast<std::uint32_t>(argumente.size()));
  aus.insert(aus.end(), argumente.begin(), argumente.end());
  aus.push_back(static_cast<std::uint8_t>(dienst.size()));
  Text(aus, dienst);
}

std::vector<std::uint8_t> BausteinArgumente(std::uint8_t typ, std::uint16_t nummer, char dateisystem) {
  std::vector<std::uint8_t> a = {0x01, 0x00};  // one block
  Text(a, BausteinName(typ, nummer));
  a.push_back(static_cast<std::uint8_t>(dateisystem));
  return a;
}

void StopBauen(std::vector<std::uint8_t>& aus, std::uint16_t referenz) {
  JobKopf(aus, kTypJob, referenz, 16, 0);
  aus.insert(aus.end(), {kFunktionStop, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09});
  Text(aus, "P_PROGRAM");
}

}  // namespace platform::s7
