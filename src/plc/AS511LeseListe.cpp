#include "AS511LeseListe.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "AS511.h"
#include "Datentypen.h"
#include "Oberflaeche.h"

namespace plc {

namespace {

constexpr int kTextDBOhneAnfang = 1633;  // %d word offset, %d DB number

constexpr std::uint16_t kCodeEingaenge = 0x1030;
constexpr std::uint16_t kCodeAusgaenge = 0x1031;
constexpr std::uint16_t kCodeMerker = 0x1032;
constexpr std::uint16_t kCodeZaehler = 0x1033;
constexpr std::uint16_t kCodeZeiten = 0x1034;
constexpr std::uint16_t kCodeDBWort2 = 0x1034;
constexpr std::uint16_t kCodeDB = 0x1037;

// A word whose bytes lie big-endian in memory.
std::uint16_t GrossEndian(std::uint16_t w) {
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w)};
  std::uint16_t r = 0;
  std::memcpy(&r, b, 2);
  return r;
}

struct Bauer {
  std::vector<std::uint16_t>& liste;
  bool paragraphen;
  void Eintrag(std::uint16_t code, std::uint32_t adresse) {
    liste.push_back(GrossEndian(code));
    if (paragraphen) liste.push_back(GrossEndian(static_cast<std::uint16_t>(adresse >> 16)));
    liste.push_back(GrossEndian(static_cast<std::uint16_t>(adresse)));
  }
};

}  // namespace

bool AS511_LeseListeAufbauen(std::vector<AS511Signal>& signale, std::vector<std::uint16_t>& liste, int* bytes) {
  liste.clear();
  *bytes = 0;
  const platform::AS511Systemdaten sd = platform::AS511_AGParameter();
  const int wortgroesse = platform::AS511_Wortgroesse();
  const bool einheit2 = platform::AS511_Adresseinheit2();
  Bauer b{liste, platform::AS511_Paragraphen()};
  const std::uint32_t eingaenge = sd.Wort(8), merker = sd.Wort(16), zeiten = sd.Wort(20), zaehler = sd.Wort(24);

  std::vector<std::size_t> reihe(signale.size());
  std::iota(reihe.begin(), reihe.end(), 0);
  std::stable_sort(reihe.begin(), reihe.end(),
                   [&](std::size_t x, std::size_t y) { return signale[x].operand < signale[y].operand; });
  int offset = 0;
  for (std::size_t i : reihe) {
    AS511Signal& s = signale[i];
    s.antwortPosition = -1;
    if (!s.verbindungVorhanden) return false;
    std::uint16_t code = 0, nummer = 0, breite = 0, db = 0;
    if (!core::OperandZerlegen(s.operand, code, nummer, breite, db)) return false;
    const int bereich = core::OperandBereichVon(code);
    const int werteBytes = breite == 0 ? 1 : breite;
    int ende = offset;
    switch (bereich) {
      case core::BereichEingang:
      case core::BereichAusgang:
      case core::BereichMerker: {
        const std::uint16_t c = bereich == core::BereichEingang  ? kCodeEingaenge
                                : bereich == core::BereichAusgang ? kCodeAusgaenge
                                                                   : kCodeMerker;
        const std::uint32_t basis =
            bereich == core::BereichMerker ? merker : eingaenge + (bereich == core::BereichAusgang ? 0x80 : 0);
        s.antwortPosition = offset + 3;
        for (int k = 0; k < werteBytes; ++k) b.Eintrag(c, basis + nummer + static_cast<std::uint32_t>(k));
        ende = offset + 4 * werteBytes;
        break;
      }
      case core::BereichTimer:
      case core::BereichZaehler: {
        const bool zeit = bereich == core::BereichTimer;
        b.Eintrag(zeit ? kCodeZeiten : kCodeZaehler,
                  (zeit ? zeiten : zaehler) + static_cast<std::uint32_t>(nummer) * (einheit2 ? 2u : 1u));
        s.antwortPosition = offset + 4;
        ende = offset + 6;
        break;
      }
      case core::BereichDatenbaustein: {
        const std::uint32_t start = platform::iAS511_DBAnfangsAdresse(db, nummer);
        if (start == 0) {
          core::FehlerMeldungNr(kTextDBOhneAnfang, static_cast<int>(nummer), static_cast<int>(db));
          return false;
        }
        const std::uint16_t c = wortgroesse == 2 && !einheit2 ? kCodeDBWort2 : kCodeDB;
        b.Eintrag(c, start);
        const bool doppel = breite == 4;
        if (doppel) b.Eintrag(c, start + static_cast<std::uint32_t>(wortgroesse));
        s.antwortPosition = offset + 4;
        ende = offset + (doppel ? 12 : 6);
        break;
      }
      default: return false;  // peripheral operands have no S5 status request
    }
    // Every answer byte must lie inside the status buffer.
    if (ende > static_cast<int>(platform::kAS511StatusPuffer)) {
      liste.clear();
      for (AS511Signal& x : signale) x.antwortPosition = -1;
      return false;
    }
    offset = ende;
  }
  *bytes = static_cast<int>(2 * liste.size());
  return true;
}

}  // namespace plc
