// SoftSps: memory access, checked against each area, and the operands reached through pointers.
#include <cstddef>
#include <cstdint>

#include "SoftSps.h"
#include "SoftSpsIntern.h"

namespace platform::softsps {

using namespace intern;
using detail::Art;

std::uint8_t* SoftSps::Bereich(std::uint8_t bereich, std::uint32_t adresse, std::uint32_t anzahl) {
  std::uint8_t* basis = nullptr;
  std::size_t groesse = 0;
  switch (bereich) {
    case kE: basis = kern_.EAZeiger(); groesse = simulator::SteuerungsKern::kProzessabbildGroesse; break;
    case kA:
      basis = kern_.EAZeiger() + simulator::SteuerungsKern::kProzessabbildGroesse;
      groesse = simulator::SteuerungsKern::kProzessabbildGroesse;
      break;
    case kM: basis = kern_.MerkerZeiger(); groesse = kern_.Groesse(simulator::Bereich::Merker); break;
    case kPE:
      basis = kern_.PeripherieEingaengeZeiger();
      groesse = kern_.Groesse(simulator::Bereich::PeripherieEingaenge);
      break;
    case kPA:
      basis = kern_.PeripherieAusgaengeZeiger();
      groesse = kern_.Groesse(simulator::Bereich::PeripherieAusgaenge);
      break;
    case kDB:
    case kDI: {
      const std::uint16_t db = bereich == kDB ? dbRegister_ : diRegister_;
      basis = db == 0 ? nullptr : kern_.DatenbausteinZeiger(db);
      groesse = basis == nullptr ? 0 : kern_.Groesse(simulator::Bereich::Datenbaustein, db);
      break;
    }
    case kL:
      basis = lokalStapel_.data() + lokalBasis_;
      groesse = lokalGroesse_;
      break;
    case kV:
      basis = lokalStapel_.data() + vorBasis_;
      groesse = vorGroesse_;
      break;
    default: break;
  }
  if (basis == nullptr || static_cast<std::uint64_t>(adresse) + anzahl > groesse) {
    ++zugriffsFehler_;
    return nullptr;
  }
  return basis + adresse;
}

std::uint32_t SoftSps::Lesen(std::uint8_t bereich, std::uint32_t adresse, std::uint32_t anzahl) {
  const std::uint8_t* p = Bereich(bereich, adresse, anzahl);
  if (p == nullptr) return 0;
  std::uint32_t v = 0;
  for (std::uint32_t i = 0; i < anzahl; ++i) v = v << 8 | p[i];
  return v;
}

void SoftSps::Schreiben(std::uint8_t bereich, std::uint32_t adresse, std::uint32_t anzahl, std::uint32_t wert) {
  std::uint8_t* p = Bereich(bereich, adresse, anzahl);
  if (p == nullptr) return;
  for (std::uint32_t i = 0; i < anzahl; ++i) p[i] = static_cast<std::uint8_t>(wert >> (8 * (anzahl - 1 - i)));
  if (bereich != kPA) return;
  // A peripheral output inside the process image updates the output image too, so that the end of
  // the cycle copies the new value out and a load of the output reads it.
  constexpr std::uint32_t kAbbild = simulator::SteuerungsKern::kProzessabbildGroesse;
  std::uint8_t* abbild = kern_.EAZeiger() + kAbbild;
  for (std::uint32_t i = 0; i < anzahl && adresse + i < kAbbild; ++i) abbild[adresse + i] = p[i];
}

bool SoftSps::BitLesen(std::uint8_t bereich, std::uint32_t adresse, std::uint8_t bit) {
  const std::uint8_t* p = Bereich(bereich, adresse, 1);
  return p != nullptr && ((*p >> bit) & 1);
}

void SoftSps::BitSchreiben(std::uint8_t bereich, std::uint32_t adresse, std::uint8_t bit, bool wert) {
  std::uint8_t* p = Bereich(bereich, adresse, 1);
  if (p == nullptr) return;
  *p = static_cast<std::uint8_t>(wert ? (*p | (1u << bit)) : (*p & ~(1u << bit)));
}

bool SoftSps::ZeigerAufloesen(std::uint32_t zeiger, bool schreiben, std::uint8_t* bereich,
                              std::uint32_t* bitAdresse) const {
  if ((zeiger & 0x80000000u) == 0) return false;
  const std::uint8_t b = (zeiger >> 24) & 7;
  *bereich = b == kPE && schreiben ? static_cast<std::uint8_t>(kPA) : b;
  *bitAdresse = zeiger & 0x7FFFFu;
  return true;
}

bool SoftSps::ParameterZeiger(std::uint32_t wortVersatz, std::uint32_t* zeiger) const {
  const std::size_t index = wortVersatz / 2 - 1;
  if (parameter_ == nullptr || index >= parameterAnzahl_) return false;
  *zeiger = parameter_[index];
  return true;
}

bool SoftSps::Adressieren(const Befehl& b, bool schreiben, std::uint8_t* bereich, std::uint32_t* adresse,
                          std::uint8_t* bit) {
  std::uint32_t bitAdresse = 0;
  bool gut = true;
  switch (b.modus) {
    case detail::Modus::Direkt:
      *bereich = b.bereich;
      *adresse = b.adresse;
      *bit = b.bit;
      return true;
    case detail::Modus::Ar1Intern:
    case detail::Modus::Ar2Intern: {
      const std::uint32_t ar = b.modus == detail::Modus::Ar1Intern ? ar1_ : ar2_;
      *bereich = b.bereich;
      bitAdresse = (ar & 0x7FFFFu) + b.wert;
      break;
    }
    case detail::Modus::Ar1Bereich:
    case detail::Modus::Ar2Bereich: {
      const std::uint32_t ar = b.modus == detail::Modus::Ar1Bereich ? ar1_ : ar2_;
      gut = ZeigerAufloesen(ar, schreiben, bereich, &bitAdresse);
      bitAdresse += b.wert;
      break;
    }
    case detail::Modus::Speicher:
      *bereich = b.bereich;
      bitAdresse = Lesen(b.bit, b.adresse, 4) & 0x7FFFFu;
      break;
    case detail::Modus::Parameter: {
      std::uint32_t zeiger = 0;
      gut = ParameterZeiger(b.adresse, &zeiger) && ZeigerAufloesen(zeiger, schreiben, bereich, &bitAdresse);
      break;
    }
  }
  const bool bitZugriff = b.art != Art::Laden && b.art != Art::Transfer;
  if (!gut || (!bitZugriff && (bitAdresse & 7) != 0)) {
    ++zugriffsFehler_;
    return false;
  }
  *adresse = bitAdresse >> 3;
  *bit = static_cast<std::uint8_t>(bitAdresse & 7);
  return true;
}

}  // namespace platform::softsps
