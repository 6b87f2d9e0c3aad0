#include "StapelSicherung.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "AS511.h"
#include "AS511Bausteine.h"
#include "AufzeichnungsFenster.h"
#include "MpiV2.h"
#include "Oberflaeche.h"
#include "Pfade.h"
#include "VerbindungClass.h"
#include "Verbindungen.h"

namespace aufzeichnung {

std::uint8_t UStackEbeneFuerEintrag(std::span<const std::uint8_t> eintraege, int anzahl, int index) {
  const auto n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(anzahl, 0)),
                                                        eintraege.size() / platform::kMpiBStackEintrag));
  if (index < 0 || index >= n) return 0;
  for (int k = index; k < n; ++k) {
    const std::uint8_t ebene = eintraege[static_cast<std::size_t>(k) * platform::kMpiBStackEintrag + 14];
    if (ebene != 0) return ebene;
  }
  return 0;
}

std::string StapelDateiPfad(const std::string& fensterOrdner, std::uint32_t tick) {
  return fensterOrdner + "USTACK/" + std::to_string(tick) + ".bstack";
}

namespace {

std::string OrdnerDesFensters(const AufzeichnungsFenster& f) {
  const std::string crv = f.CrvPfad();
  return crv.substr(0, crv.rfind('/') + 1);
}

// "DB%d", empty for 0, into a zero-filled 10-byte field.
void DbText(std::uint8_t* ziel, std::uint16_t db) {
  if (db == 0) return;
  const std::string t = "DB" + std::to_string(db);
  std::memcpy(ziel, t.data(), std::min<std::size_t>(t.size(), 9));
}

bool S7Speichern(plc::VerbindungClass& v, const std::string& pfad) {
  std::FILE* aus = std::fopen(pfad.c_str(), "wb");
  if (!aus) return false;
  std::vector<std::uint8_t> eintraege(kStapelHoechstEintraege * platform::kMpiBStackEintrag);
  short anzahl = 0;
  if (!v.BStackLesen(eintraege, &anzahl)) anzahl = 0;
  const int n = std::min<int>(anzahl, kStapelHoechstEintraege);
  bool ok = true;
  for (int k = n - 1; k >= 0; --k) {
    const std::uint8_t* e = eintraege.data() + static_cast<std::size_t>(k) * platform::kMpiBStackEintrag;
    std::array<std::uint8_t, kStapelSatzGroesse> satz{};
    std::memcpy(satz.data(), e, 9);  // the name, zero-terminated within its 10 bytes
    std::uint16_t db1 = 0, db2 = 0;
    std::memcpy(&db1, e + 10, 2);
    std::memcpy(&db2, e + 12, 2);
    DbText(satz.data() + 10, db1);
    DbText(satz.data() + 20, db2);
    const std::uint8_t ebene = UStackEbeneFuerEintrag(eintraege, n, k);
    // An interrupt stack that cannot be read leaves its fields zero; the entry is still kept.
    v.UStackLesen(ebene, std::span<std::uint8_t>(satz.data() + 30, platform::kMpiUStackGroesse));
    ok = std::fwrite(satz.data(), 1, satz.size(), aus) == satz.size() && ok;
  }
  return std::fclose(aus) == 0 && ok;
}

bool S5Speichern(const std::string& pfad) {
  std::array<std::uint8_t, 500> uStack{}, status{}, bStack{};
  plc::AS511_BausteinListenLesen(nullptr);
  int uLaenge = 0, bLaenge = 0;
  std::string text;
  if (platform::iAS511_bStacksLesen(uStack, &uLaenge, status, bStack, &bLaenge)) {
    plc::AS511_BStackText(std::span<const std::uint8_t>(bStack.data(), static_cast<std::size_t>(bLaenge)), text);
    plc::AS511_SteuerbitsText(status, text);
    if (auto u = plc::AS511_UStackAuswerten(std::span<const std::uint8_t>(uStack.data(), static_cast<std::size_t>(uLaenge)))) {
      plc::AS511_UStackText(*u, text);
    }
  }
  std::FILE* aus = std::fopen(pfad.c_str(), "wb");
  if (!aus) {
    core::FehlerMeldungNr(1741, pfad);
    return false;
  }
  const bool ok = std::fwrite(text.c_str(), 1, text.size() + 1, aus) == text.size() + 1;
  return std::fclose(aus) == 0 && ok;
}

}  // namespace

bool StacksSpeichern(plc::VerbindungClass& v, AufzeichnungsFenster& f, std::uint32_t tick) {
  const int typ = v.Satz() ? v.Satz()->typ : 0;
  if (typ == plc::WegS7Ethernet && v.S71200Modus()) return true;
  const std::string ordner = platform::PfadFinden(OrdnerDesFensters(f) + "USTACK") + "/";
  std::error_code ec;
  std::filesystem::create_directories(ordner, ec);
  const std::string pfad = ordner + std::to_string(tick) + ".bstack";
  if (typ == plc::WegS5RS232) return S5Speichern(pfad);
  return S7Speichern(v, pfad);
}

}  // namespace aufzeichnung
