#include "SkriptSeam.h"

namespace testhilfe {

SkriptSeam::SkriptSeam() {
  vorher_ = &core::Seam();
  core::SeamSetzen(this);
}

SkriptSeam::~SkriptSeam() { core::SeamSetzen(nullptr); }

int SkriptSeam::MeldungZeigen(const core::Meldung& m) {
  meldungen.push_back(m);
  if (beimZeigen) beimZeigen(m);
  if (m.art == core::MeldungsArt::Fehler || m.art == core::MeldungsArt::Info) return 1;
  if (!antworten.empty()) {
    int a = antworten.front();
    antworten.pop_front();
    return a;
  }
  return m.art == core::MeldungsArt::JaNeinAbbrechen ? core::kIdCancel : core::kIdNo;
}

std::optional<std::string> SkriptSeam::Eingabe(const std::string& titel, const std::string&,
                                               const std::string&) {
  eingabeTitel.push_back(titel);
  if (eingaben.empty()) return std::nullopt;
  auto e = eingaben.front();
  eingaben.pop_front();
  return e;
}

std::optional<std::string> SkriptSeam::VerzeichnisWaehlen(const std::string&) {
  if (ordner.empty()) return std::nullopt;
  auto o = ordner.front();
  ordner.pop_front();
  return o;
}

std::vector<int> SkriptSeam::Nummern() const {
  std::vector<int> n;
  for (const auto& m : meldungen) n.push_back(m.textNummer);
  return n;
}

}  // namespace testhilfe
