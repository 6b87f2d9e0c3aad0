#include "Bereiche.h"

#include <cstdio>
#include <memory>
#include <string_view>

#include "DateiErsetzen.h"
#include "GraDatei.h"
#include "Messpunkt.h"

namespace signale {

namespace {

struct DateiSchliessen {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using Datei = std::unique_ptr<std::FILE, DateiSchliessen>;

}  // namespace

void BereichKodieren(const Bereich& b, std::uint8_t* aus) {
  U32Schreiben(aus, b.ErsterSatz);
  U32Schreiben(aus + 4, b.SatzAnzahl);
  U32Schreiben(aus + 8, b.StartMs);
}

Bereich BereichDekodieren(const std::uint8_t* ein) {
  return Bereich{U32Lesen(ein), U32Lesen(ein + 4), U32Lesen(ein + 8)};
}

bool BereichsTabelle::Anhaengen(const Bereich& b) {
  if (eintraege_.size() + 1 > kMaxBereiche) return false;
  eintraege_.push_back(b);
  return true;
}

void BereichsTabelle::Zuruecksetzen() {
  eintraege_.assign(1, Bereich{});
  angezeigt_ = 0;
}

bool BereichsTabelle::BereichZuZeit(std::uint32_t relMs, std::uint32_t& index) const {
  if (eintraege_.empty() || eintraege_[0].StartMs > relMs) return false;
  std::size_t lo = 0, hi = eintraege_.size();  // first range starting after relMs
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (eintraege_[mid].StartMs <= relMs) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  index = static_cast<std::uint32_t>(lo - 1);
  return true;
}

bool BereicheDateiSchreiben(const std::string& pfad, const BereichsTabelle& tabelle) {
  if (tabelle.Anzahl() == 0) return true;
  std::vector<std::uint8_t> b(kBereicheKopfGroesse + std::size_t{tabelle.Anzahl()} * 12);
  U32Schreiben(b.data(), kBereichSatzGroesse);
  U32Schreiben(b.data() + 4, kBereicheVersion);
  U32Schreiben(b.data() + 8, tabelle.Anzahl());
  for (std::uint32_t i = 0; i < tabelle.Anzahl(); ++i) {
    BereichKodieren(tabelle[i], b.data() + kBereicheKopfGroesse + std::size_t{i} * 12);
  }
  // Replaced whole: a full disk or an end in the middle leaves the old table, never a part.
  return platform::DateiErsetzen(pfad, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

BereicheLesen BereicheDateiLesen(const std::string& pfad, std::uint32_t satzAnzahl,
                                 std::vector<Bereich>& eintraege) {
  eintraege.clear();
  auto groesse = DateiGroesse(pfad);
  if (!groesse) return BereicheLesen::Fehlt;
  if (*groesse < kBereicheKopfGroesse) return BereicheLesen::Ungueltig;
  Datei f(std::fopen(pfad.c_str(), "rb"));
  if (!f) return BereicheLesen::Fehlt;
  std::uint8_t kopf[kBereicheKopfGroesse];
  if (std::fread(kopf, 1, sizeof kopf, f.get()) != sizeof kopf) return BereicheLesen::Ungueltig;
  const std::uint32_t satz = U32Lesen(kopf), version = U32Lesen(kopf + 4), n = U32Lesen(kopf + 8);
  if (satz != kBereichSatzGroesse || version != kBereicheVersion || n == 0 || n > kMaxBereiche ||
      *groesse != kBereicheKopfGroesse + std::uint64_t{n} * kBereichSatzGroesse) {
    return BereicheLesen::Ungueltig;
  }
  std::vector<std::uint8_t> b(std::size_t{n} * kBereichSatzGroesse);
  if (std::fread(b.data(), 1, b.size(), f.get()) != b.size()) return BereicheLesen::Ungueltig;
  std::vector<Bereich> neu(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    neu[i] = BereichDekodieren(b.data() + std::size_t{i} * kBereichSatzGroesse);
  }
  if (neu[0].ErsterSatz != 0 || neu[0].StartMs != 0) return BereicheLesen::Ungueltig;
  std::uint64_t ende = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (neu[i].ErsterSatz != ende || neu[i].SatzAnzahl > kAnzeigeGroesse) {
      return BereicheLesen::Ungueltig;
    }
    ende += neu[i].SatzAnzahl;
  }
  // The ranges must cover the value file exactly: no record beyond it, none of it left out.
  if (satzAnzahl != 0xFFFFFFFFu && ende != satzAnzahl) return BereicheLesen::Ungueltig;
  eintraege = std::move(neu);
  return BereicheLesen::Ok;
}

std::uint32_t BereicheDateiVersion(const std::string& pfad) {
  Datei f(std::fopen(pfad.c_str(), "rb"));
  if (!f) return 0;
  std::uint8_t kopf[8];
  if (std::fread(kopf, 1, sizeof kopf, f.get()) != sizeof kopf) return 0;
  return U32Lesen(kopf + 4);
}

}  // namespace signale
