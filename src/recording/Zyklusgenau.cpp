#include "Zyklusgenau.h"

#include <algorithm>
#include <cstdio>

#include "Zeitstempel.h"

namespace aufzeichnung {

namespace {

bool BcdByte(std::uint8_t b, int& wert) {
  const int hoch = b >> 4, tief = b & 0x0F;
  if (hoch > 9 || tief > 9) return false;
  wert = hoch * 10 + tief;
  return true;
}

std::string StatusText(const char* vorne, const RingZustand& z) {
  char b[160];
  std::snprintf(b, sizeof b, "%s Counter=%d, Overflow-Counter=%d, ReadPos=%d", vorne, z.zaehler, z.ueberlauf,
                z.position);
  return b;
}

// How far counter `nach` lies after counter `von` in the sequence 1..0x7FFE (0: the same).
std::uint32_t ZaehlerAbstand(std::uint16_t von, std::uint16_t nach) {
  return (static_cast<std::uint32_t>(nach) + kZaehlerMax - von % kZaehlerMax) % kZaehlerMax;
}
// Ahead, not behind (a distance of more than half the sequence is a counter behind).
bool Voraus(std::uint32_t abstand) { return abstand != 0 && abstand < kZaehlerMax / 2; }

}  // namespace

std::uint16_t PackGroesse(std::span<const std::uint16_t> bitBreiten) {
  std::uint32_t bytes = 0, bits = 0;
  for (std::uint16_t b : bitBreiten) {
    if (b == 1) {
      ++bits;
    } else {
      bytes += b / 8;
    }
  }
  return static_cast<std::uint16_t>(bytes + (bits + 7) / 8);
}

std::vector<int> SatzReihenfolge(std::span<const std::uint16_t> bitBreiten) {
  std::vector<int> r;
  r.reserve(bitBreiten.size());
  for (std::uint16_t breite : {32, 16, 8, 1}) {
    for (std::size_t i = 0; i < bitBreiten.size(); ++i) {
      if (bitBreiten[i] == breite) r.push_back(static_cast<int>(i));
    }
  }
  return r;
}

std::vector<SignalPlatz> SatzPlaetze(std::span<const std::uint16_t> bitBreiten) {
  std::vector<SignalPlatz> plaetze(bitBreiten.size());
  std::uint32_t byte = 0, bits = 0;
  for (int i : SatzReihenfolge(bitBreiten)) {
    SignalPlatz& p = plaetze[static_cast<std::size_t>(i)];
    p.bitBreite = bitBreiten[static_cast<std::size_t>(i)];
    if (p.bitBreite == 1) {
      p.byteVersatz = static_cast<std::uint16_t>(byte + bits / 8);
      p.bit = static_cast<std::uint8_t>(bits % 8);
      ++bits;
    } else {
      p.byteVersatz = static_cast<std::uint16_t>(byte);
      byte += p.bitBreite / 8u;
    }
  }
  return plaetze;
}

RingLesung RingLeseplan(std::uint32_t position, std::uint32_t ringGroesse, std::uint32_t satzGroesse) {
  RingLesung l{position, 0};
  if (satzGroesse == 0) return l;
  const std::uint32_t voll = kRingLeseBytes / satzGroesse;
  l.anzahl = voll;
  if (position + voll * satzGroesse > ringGroesse) {
    l.anzahl = position < ringGroesse ? (ringGroesse - position) / satzGroesse : 0;
    if (l.anzahl == 0) {
      l.position = 0;
      l.anzahl = std::min(voll, ringGroesse / satzGroesse);  // a ring below 150 bytes is read whole
    }
  }
  return l;
}

bool BcdZeitDekodieren(const std::uint8_t* p, std::uint32_t& sekunden, std::uint16_t& ms) {
  int jahr, monat, tag, stunde, minute, sekunde, h, zt;
  if (!BcdByte(p[0], jahr) || !BcdByte(p[1], monat) || !BcdByte(p[2], tag) || !BcdByte(p[3], stunde) ||
      !BcdByte(p[4], minute) || !BcdByte(p[5], sekunde) || !BcdByte(p[6], h) || (p[7] >> 4) > 9) {
    return false;
  }
  zt = p[7] >> 4;  // the third ms digit; the low nibble is the day of week
  jahr += jahr <= 70 ? 2000 : 1900;
  ms = static_cast<std::uint16_t>(h * 10 + zt);
  sekunden = core::DatumZuSekunden(static_cast<std::uint16_t>(tag), static_cast<std::uint16_t>(monat),
                                   static_cast<std::uint16_t>(jahr), static_cast<std::uint16_t>(stunde),
                                   static_cast<std::uint16_t>(minute), static_cast<std::uint16_t>(sekunde));
  return true;
}

std::uint32_t WertAusSatz(const std::uint8_t* werte, const SignalPlatz& platz) {
  const std::uint8_t* p = werte + platz.byteVersatz;
  switch (platz.bitBreite) {
    case 1:
      return (p[0] >> (platz.bit & 7)) & 1u;
    case 8:
      return p[0];
    case 16:
      return static_cast<std::uint32_t>(p[0] << 8 | p[1]);
    case 32:
      return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
             static_cast<std::uint32_t>(p[2]) << 8 | p[3];
    default:
      return 0;
  }
}

RingAuswertung RingDatenAuswerten(RingZustand& z, std::span<const std::uint8_t> daten, std::uint32_t anzahl,
                                  std::uint32_t satzGroesse, std::span<const SignalPlatz> plaetze,
                                  std::vector<std::uint32_t>& letzteWerte) {
  RingAuswertung a;
  letzteWerte.resize(plaetze.size(), 0);
  const auto weiter = [&z, satzGroesse] { z.position += static_cast<std::int32_t>(satzGroesse); };
  for (std::uint32_t r = 0; r < anzahl && (r + 1) * satzGroesse <= daten.size(); ++r) {
    const std::uint8_t* s = daten.data() + r * satzGroesse;
    const std::uint16_t zaehler = static_cast<std::uint16_t>(s[0] << 8 | s[1]);
    z.zaehler = zaehler;
    if (z.suchen && zaehler != 0) {
      // The invalid, trigger-false or time-only record that the controller keeps where it writes
      // next: the oldest record it still holds follows.
      if (zaehler == kZaehlerUngueltig || zaehler == kZaehlerTriggerFalsch || zaehler == kZaehlerNurZeit) {
        weiter();
        continue;
      }
      const std::uint32_t nachGesuchtem = ZaehlerAbstand(z.gesuchterZaehler, zaehler);
      if (Voraus(nachGesuchtem)) {  // newer still: passed over, read again once its turn comes
        z.gesuchterZaehler = zaehler;
        weiter();
        continue;
      }
      // Older than the records passed over: the oldest one the ring holds, unless it is not newer
      // than the last one stored (then nothing is written here yet).
      const std::uint32_t nachLetztem = ZaehlerAbstand(z.letzterZaehler, zaehler);
      if (!Voraus(nachLetztem)) return a;
      z.suchen = false;
      z.ueberlauf += static_cast<std::int32_t>(nachLetztem - 1);
      if (nachLetztem > 1) a.schritte.push_back(RingAuswertung::Schritt{RingAuswertung::Art::LueckenMarke, 0, 0, {}});
      // Stored from here on as the next in sequence.
      z.letzterZaehler = zaehler == 1 ? kZaehlerMax : static_cast<std::uint16_t>(zaehler - 1);
      z.vorigerZaehler = zaehler == 1 ? 0 : z.letzterZaehler;
    }
    if (zaehler == kZaehlerUngueltig || zaehler == 0) {
      a.status = StatusText("Invalid value!", z);
      a.statusAnzeigen = false;
      return a;
    }
    if (zaehler == kZaehlerTriggerFalsch) {
      RingAuswertung::Schritt p;
      p.art = RingAuswertung::Art::Pause;
      a.schritte.push_back(std::move(p));
      a.status = StatusText("Trigger==false....", z);
      a.statusAnzeigen = true;
      return a;
    }
    std::uint32_t sek = 0;
    std::uint16_t ms = 0;
    const bool zeitGueltig = BcdZeitDekodieren(s + 2, sek, ms);
    if (!zeitGueltig) a.bcdFehler = true;
    const std::uint32_t zeit = sek * 1000u + ms;
    const bool frueher = zeitGueltig && zeit < z.vorigeZeitMs;
    const bool bekannt = z.letzterZaehler != 0;
    const std::uint32_t abstand = bekannt ? ZaehlerAbstand(z.letzterZaehler, zaehler) : 1;
    if (zaehler != kZaehlerNurZeit) {
      // Older than the last record stored and not the next one: the controller has not written
      // here yet in this round of the ring. Read again until it has; never skipped, so that no
      // record of an older round is stored after newer ones.
      if (frueher && abstand != 1) return a;
      // Ahead by whole rings: the controller wrote over records before they were read. Passed
      // over up to where it writes next, and stored from the oldest record it still holds.
      if (zeitGueltig && !frueher && bekannt && z.ringSaetze > 0 && Voraus(abstand) && abstand > z.ringSaetze &&
          (abstand - 1) % z.ringSaetze == 0) {
        z.suchen = true;
        z.gesuchterZaehler = zaehler;
        z.schlechteSaetze = 0;
        weiter();
        continue;
      }
    }
    bool schlecht = !zeitGueltig || frueher;
    if (!schlecht && zaehler != kZaehlerNurZeit && z.vorigerZaehler != 0 &&
        zaehler != static_cast<std::uint16_t>(z.vorigerZaehler + 1)) {
      schlecht = true;
    }
    if (schlecht) {
      ++z.schlechteSaetze;
      if (z.schlechteSaetze < kSchlechteSaetzeBisUeberspringen) return a;  // read again next time
      ++z.ueberlauf;
      a.schritte.push_back(RingAuswertung::Schritt{RingAuswertung::Art::UeberlaufMarke, 0, 0, {}});
    } else {
      z.schlechteSaetze = 0;
    }
    // The time of the records taken never goes back, so that no later record is stored before
    // one already stored.
    if (zeitGueltig && !frueher && (zaehler != kZaehlerNurZeit || !schlecht)) z.vorigeZeitMs = zeit;
    if (zaehler != kZaehlerNurZeit) weiter();
    if (!schlecht) {
      RingAuswertung::Schritt w;
      w.sekunden = sek;
      w.ms = ms;
      w.werte.resize(plaetze.size());
      for (std::size_t i = 0; i < plaetze.size(); ++i) {
        if (zaehler != kZaehlerNurZeit) letzteWerte[i] = WertAusSatz(s + kSatzKopf, plaetze[i]);
        w.werte[i] = letzteWerte[i];
      }
      a.schritte.push_back(std::move(w));
    }
    // A skipped record without a valid time that does not follow on is no base to go on from.
    if (zaehler != kZaehlerNurZeit && (zeitGueltig || abstand == 1)) {
      z.vorigerZaehler = zaehler == kZaehlerMax ? 0 : zaehler;
      z.letzterZaehler = zaehler;
    }
    a.status = StatusText("Value read", z);
    a.statusAnzeigen = true;
    if (zaehler == kZaehlerNurZeit && !schlecht) return a;  // the position stays on this record
  }
  return a;
}

PermanentBlock PermanentBlockAuswerten(std::span<const std::uint8_t> block, std::span<const std::uint16_t> bitBreiten,
                                       std::uint32_t saetzeProBlock, bool byteAusrichten,
                                       std::uint32_t basisSekunden, std::uint16_t basisMs, double msProSatz) {
  PermanentBlock b;
  constexpr std::size_t kDaten = kBausteinKopf + 10;
  if (block.size() < kDaten) return b;
  b.ueberlauf = block[kBausteinKopf + 9] != 0;
  std::size_t byte = kDaten;
  int bit = 0;
  for (std::uint32_t r = 0; r < saetzeProBlock; ++r) {
    PermanentBlock::Satz satz;
    satz.werte.reserve(bitBreiten.size());
    bool vollstaendig = true;
    for (const std::uint16_t breite : bitBreiten) {
      if (breite <= 1) {
        if (byte >= block.size()) {
          vollstaendig = false;
          break;
        }
        satz.werte.push_back((block[byte] >> bit) & 1u);
        if (++bit == 8) {
          bit = 0;
          ++byte;
        }
        continue;
      }
      if (bit != 0) {
        bit = 0;
        ++byte;
      }
      const std::size_t n = breite / 8u;
      if (byte + n > block.size()) {
        vollstaendig = false;
        break;
      }
      std::uint32_t w = 0;
      for (std::size_t k = 0; k < n; ++k) w = w << 8 | block[byte + k];
      satz.werte.push_back(w);
      byte += n;
    }
    if (!vollstaendig) break;
    if (byteAusrichten && bit != 0) {
      bit = 0;
      ++byte;
    }
    const double versatz = static_cast<double>(r + 1) * msProSatz;
    const std::uint64_t gesamt = basisMs + (versatz > 0 ? static_cast<std::uint64_t>(versatz) : 0u);
    satz.sekunden = basisSekunden + static_cast<std::uint32_t>(gesamt / 1000u);
    satz.ms = static_cast<std::uint16_t>(gesamt % 1000u);
    b.saetze.push_back(std::move(satz));
  }
  return b;
}

}  // namespace aufzeichnung
