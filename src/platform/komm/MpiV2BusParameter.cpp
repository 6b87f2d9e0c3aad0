// NetLink PRO bus parameters: standard values per profile and baud rate, copy, and the keys of a
// connection file.
#include <charconv>
#include <cstdio>

#include "Profil.h"
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "MpiV2Intern.h"

namespace platform {

namespace {

// The timing values of one bus parameter set, in the form StandardWerteSetzen copies into
// NETLINKPRO_BUS_PARAM_STRUCT.
struct BusWerte {
  std::uint16_t tslot, minTsdr, maxTsdr;
  std::uint8_t tqui, tset;
  std::uint32_t ttr;
};

// Standard bus parameters by baud-rate code (0..11; 7 and 8 are not used).
BusWerte StandardBusWerte(bool dp, std::uint8_t code) {
  // Only codes 1, 2 and 4 differ between the DP and MPI profiles. Code 2 and every code not
  // listed, including 7 and 8, fall into the default branch.
  switch (code) {
    case 0:  // 9.6 kbit/s
      return {100, 11, 60, 0, 1, 6000};
    case 1:  // 19.2 kbit/s
      return dp ? BusWerte{100, 11, 60, 0, 1, 6000} : BusWerte{60, 12, 60, 0, 1, 19500};
    case 3:  // 500 kbit/s
      return {200, 11, 100, 0, 1, 40000};
    case 4:  // 1.5 Mbit/s
      return dp ? BusWerte{300, 11, 150, 0, 1, 60000} : BusWerte{350, 12, 150, 0, 1, 72000};
    case 5:  // 45.45 kbit/s
      return {640, 60, 400, 0, 95, 36000};
    case 6:  // 93.75 kbit/s
      return {100, 11, 60, 0, 1, 15000};
    case 9:  // 3 Mbit/s
      return {400, 11, 250, 3, 4, 90000};
    case 10:  // 6 Mbit/s
      return {600, 11, 450, 6, 8, 120000};
    case 11:  // 12 Mbit/s
      return {1000, 11, 800, 9, 16, 180000};
    default:  // 2: 187.5 kbit/s
      return dp ? BusWerte{100, 11, 60, 0, 1, 30000} : BusWerte{415, 12, 400, 0, 1, 36000};
  }
}


// Reads the key's text (up to 32 characters, "" when absent) and parses the whole of it as an
// unsigned decimal; *wert changes only on success. Example: "500" with max 0xFFFF gives 500, while
// "500 ", "-1", "70000" and "" all give false.
bool ZahlLesen(const std::string& datei, const char* sektion, const char* schluessel, std::uint32_t max,
               std::uint32_t* wert) {
  std::string text = ProfilLesen(sektion, schluessel, "", 32, datei);
  if (text.empty()) return false;
  std::uint32_t v = 0;
  auto [ende, fehler] = std::from_chars(text.data(), text.data() + text.size(), v);
  // `ende` must reach the end of the text, so trailing characters reject the value. from_chars
  // also fails when the number overflows 32 bits.
  if (fehler != std::errc() || ende != text.data() + text.size() || v > max) return false;
  *wert = v;
  return true;
}


}  // namespace

// The valid codes are 0-6 and 9-11.
bool komm::intern::BaudCodeGueltig(std::uint8_t code) { return code <= 11 && code != 7 && code != 8; }


void komm::intern::StandardWerteSetzen(NETLINKPRO_BUS_PARAM_STRUCT* p, bool dp, std::uint8_t code) {
  // An invalid code is replaced by the profile's fallback, 4 for DP and 2 for MPI, and
  // baudratenCode stores that replacement. Example: DP with code 7 becomes code 4, giving tslot
  // 300, maxTsdr 150 and ttr 60000.
  if (!BaudCodeGueltig(code)) code = dp ? 4 : 2;
  BusWerte w = StandardBusWerte(dp, code);
  *p = NETLINKPRO_BUS_PARAM_STRUCT{};
  p->tslot = w.tslot;
  p->minTsdr = w.minTsdr;
  p->maxTsdr = w.maxTsdr;
  p->tqui = w.tqui;
  p->tset = w.tset;
  p->ttr = w.ttr;
  // gapFaktor is the same for both profiles; only the retry count and busProfil depend on dp.
  p->gapFaktor = 10;
  p->wiederholungen = dp ? 1 : 2;
  p->busProfil = dp ? 1 : 0;
  p->baudratenCode = code;
}

// An unsigned decimal value of at most `max`; false when the key is missing or its value is

void MPI_V2_NetLinkPro_BusParamStructEinstellenStdWerte_MPI(NETLINKPRO_BUS_PARAM_STRUCT* p,
                                                            std::uint8_t baudratenCode) {
  // A null p is ignored; otherwise p gets the MPI-profile defaults for the code.
  if (p != nullptr) StandardWerteSetzen(p, false, baudratenCode);
}

void MPI_V2_NetLinkPro_BusParamStructEinstellenStdWerte_DP(NETLINKPRO_BUS_PARAM_STRUCT* p,
                                                           std::uint8_t baudratenCode) {
  if (p != nullptr) StandardWerteSetzen(p, true, baudratenCode);
}

void MPI_V2_NetLinkPro_BusParamStructKopieren(NETLINKPRO_BUS_PARAM_STRUCT* ziel,
                                              const NETLINKPRO_BUS_PARAM_STRUCT* quelle) {
  // A plain struct copy; nothing happens if either pointer is null.
  if (ziel != nullptr && quelle != nullptr) *ziel = *quelle;
}

bool MPI_V2_NetLinkPro_BusParamStructInDateiSchreiben(const NETLINKPRO_BUS_PARAM_STRUCT* p,
                                                      const std::string& datei, const char* sektion) {
  if (p == nullptr || sektion == nullptr) return false;
  // Ten keys are written as decimal text, the same form ZahlLesen reads back.
  const std::pair<const char*, std::uint32_t> werte[] = {
      {"BP-TSLOT", p->tslot},      {"BP-MINTSDR", p->minTsdr},
      {"BP-MAXTSDR", p->maxTsdr},  {"BP-TQUI", p->tqui},
      {"BP-TSET", p->tset},        {"BP-TTR", p->ttr},
      {"BP-GAP", p->gapFaktor},    {"BP-RETRY", p->wiederholungen},
      {"BP-PROFIL", p->busProfil}, {"BP-BAUD", p->baudratenCode}};
  bool alle = true;
  for (const auto& [schluessel, wert] : werte) {
    // ProfilSchreiben stands to the left of `&&`, so every key is still written after an earlier
    // failure. The result is false if any write failed.
    alle = ProfilSchreiben(sektion, schluessel, std::to_string(wert).c_str(), datei) && alle;
  }
  return alle;
}

bool MPI_V2_NetLinkPro_BusParamStructAusDateiLesen(NETLINKPRO_BUS_PARAM_STRUCT* p, const std::string& datei,
                                                   const char* sektion) {
  if (p == nullptr) return false;
  // Defaults (MPI profile, code 2) are set before any check, so p holds a complete set of values
  // even when false is returned.
  StandardWerteSetzen(p, false, 2);
  if (sektion == nullptr) return false;
  // The file is opened only to test that it can be read. A missing file returns false instead of
  // treating every key as absent.
  std::FILE* f = std::fopen(datei.c_str(), "rb");
  if (f == nullptr) return false;
  std::fclose(f);
  std::uint32_t profil = 0;
  std::uint32_t baud = 2;
  // The DP profile is used only when BP-PROFIL reads exactly 1. A missing key or any value above 1
  // means MPI.
  bool dp = ZahlLesen(datei, sektion, "BP-PROFIL", 1, &profil) && profil == 1;
  // BP-BAUD is parsed up to 255 and then rejected unless it is a valid code. Example: BP-BAUD=8
  // with DP falls back to code 4.
  if (!ZahlLesen(datei, sektion, "BP-BAUD", 255, &baud) ||
      !BaudCodeGueltig(static_cast<std::uint8_t>(baud))) {
    baud = dp ? 4 : 2;
  }
  // The profile and baud rate choose the starting set, and the remaining keys then override single
  // fields.
  StandardWerteSetzen(p, dp, static_cast<std::uint8_t>(baud));
  std::uint32_t v = 0;
  // Each override applies only when its key parses within the field's range; otherwise the
  // standard value stays. Example: DP with BP-BAUD=9 and BP-TSLOT=500 gives the 3 Mbit/s set with
  // tslot 500.
  if (ZahlLesen(datei, sektion, "BP-TSLOT", 0xFFFF, &v)) p->tslot = static_cast<std::uint16_t>(v);
  if (ZahlLesen(datei, sektion, "BP-MINTSDR", 0xFFFF, &v)) {
    p->minTsdr = static_cast<std::uint16_t>(v);
  }
  if (ZahlLesen(datei, sektion, "BP-MAXTSDR", 0xFFFF, &v)) {
    p->maxTsdr = static_cast<std::uint16_t>(v);
  }
  if (ZahlLesen(datei, sektion, "BP-TQUI", 0xFF, &v)) p->tqui = static_cast<std::uint8_t>(v);
  if (ZahlLesen(datei, sektion, "BP-TSET", 0xFF, &v)) p->tset = static_cast<std::uint8_t>(v);
  if (ZahlLesen(datei, sektion, "BP-TTR", 0xFFFFFFFF, &v)) p->ttr = v;
  if (ZahlLesen(datei, sektion, "BP-GAP", 0xFF, &v)) p->gapFaktor = static_cast<std::uint8_t>(v);
  if (ZahlLesen(datei, sektion, "BP-RETRY", 0xFF, &v)) {
    p->wiederholungen = static_cast<std::uint8_t>(v);
  }
  // Returns true once the file exists, whether or not any key was present.
  return true;
}


}  // namespace platform
