#include "SteuerungsKern.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform::simulator {

SteuerungsKern::SteuerungsKern(const KernGroessen& groessen)
    : ea_(2 * kProzessabbildGroesse, 0),
      merker_(groessen.merker, 0),
      zeiten_(groessen.zeiten, 0),
      zaehler_(groessen.zaehler, 0),
      periE_(groessen.peripherieEingaenge, 0),
      periA_(groessen.peripherieAusgaenge, 0) {}

const std::uint8_t* SteuerungsKern::BereichsDaten(Bereich bereich, std::uint16_t db,
                                                  std::size_t* groesse) const {
  switch (bereich) {
    case Bereich::Eingaenge:
      *groesse = kProzessabbildGroesse;
      return ea_.data();
    case Bereich::Ausgaenge:
      *groesse = kProzessabbildGroesse;
      return ea_.data() + kProzessabbildGroesse;
    case Bereich::Merker:
      *groesse = merker_.size();
      return merker_.data();
    case Bereich::PeripherieEingaenge:
      *groesse = periE_.size();
      return periE_.data();
    case Bereich::PeripherieAusgaenge:
      *groesse = periA_.size();
      return periA_.data();
    case Bereich::Zeiten:
      *groesse = zeiten_.size();
      return zeiten_.data();
    case Bereich::Zaehler:
      *groesse = zaehler_.size();
      return zaehler_.data();
    case Bereich::Datenbaustein: {
      auto it = datenbausteine_.find(db);
      if (it == datenbausteine_.end()) break;
      *groesse = it->second.size();
      return it->second.data();
    }
  }
  *groesse = 0;
  return nullptr;
}

std::uint8_t* SteuerungsKern::BereichsDaten(Bereich bereich, std::uint16_t db, std::size_t* groesse) {
  return const_cast<std::uint8_t*>(std::as_const(*this).BereichsDaten(bereich, db, groesse));
}

std::size_t SteuerungsKern::Groesse(Bereich bereich, std::uint16_t db) const {
  std::size_t groesse = 0;
  BereichsDaten(bereich, db, &groesse);
  return groesse;
}

bool SteuerungsKern::Lesen(Bereich bereich, std::uint16_t db, std::uint32_t adresse, std::uint32_t anzahl,
                           std::uint8_t* ziel) const {
  std::size_t groesse = 0;
  const std::uint8_t* daten = BereichsDaten(bereich, db, &groesse);
  if (daten == nullptr || ziel == nullptr) return false;
  if (static_cast<std::uint64_t>(adresse) + anzahl > groesse) return false;
  if (anzahl > 0) std::memcpy(ziel, daten + adresse, anzahl);
  return true;
}

bool SteuerungsKern::Schreiben(Bereich bereich, std::uint16_t db, std::uint32_t adresse, std::uint32_t anzahl,
                               const std::uint8_t* quelle) {
  std::size_t groesse = 0;
  std::uint8_t* daten = BereichsDaten(bereich, db, &groesse);
  if (daten == nullptr || quelle == nullptr) return false;
  if (static_cast<std::uint64_t>(adresse) + anzahl > groesse) return false;
  if (anzahl > 0) std::memmove(daten + adresse, quelle, anzahl);
  return true;
}

bool SteuerungsKern::DatenbausteinAnlegen(std::uint16_t nummer, std::uint32_t groesse) {
  if (nummer == 0 || groesse == 0 || groesse > kMaxDatenbausteinGroesse) return false;
  datenbausteine_[nummer].resize(groesse, 0);
  return true;
}

bool SteuerungsKern::DatenbausteinLoeschen(std::uint16_t nummer) { return datenbausteine_.erase(nummer) > 0; }

bool SteuerungsKern::DatenbausteinVorhanden(std::uint16_t nummer) const {
  return datenbausteine_.count(nummer) > 0;
}

std::uint8_t* SteuerungsKern::DatenbausteinZeiger(std::uint16_t nummer) {
  auto it = datenbausteine_.find(nummer);
  return it == datenbausteine_.end() ? nullptr : it->second.data();
}

std::vector<std::uint16_t> SteuerungsKern::Datenbausteine() const {
  std::vector<std::uint16_t> nummern;
  nummern.reserve(datenbausteine_.size());
  for (const auto& [nummer, daten] : datenbausteine_) nummern.push_back(nummer);
  return nummern;
}

void SteuerungsKern::Urloeschen() {
  for (auto* bereich : {&ea_, &merker_, &zeiten_, &zaehler_, &periE_, &periA_}) {
    std::fill(bereich->begin(), bereich->end(), 0);
  }
  datenbausteine_.clear();
  zyklen_ = 0;
  run_ = false;
}

}  // namespace platform::simulator
