#include "AuswertungsHakenGui.h"

#include <utility>

namespace signale {

namespace {
AuswertungsHaken& Haken() {
  static AuswertungsHaken haken;
  return haken;
}
}  // namespace

void AuswertungsHakenSetzen(AuswertungsHaken haken) { Haken() = std::move(haken); }
const AuswertungsHaken& Auswertung() { return Haken(); }

}  // namespace signale
