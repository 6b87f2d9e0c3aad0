#include "SnapShot.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>

#include "AufnahmeStarten.h"
#include "AufzeichnungsFenster.h"
#include "Brasko.h"
#include "Cp1252.h"
#include "DateiErsetzen.h"
#include "Datentypen.h"
#include "MpiV2.h"
#include "Protokoll.h"
#include "Sprachen.h"
#include "Pfade.h"
#include "VerbindungClass.h"
#include "Verbindungen.h"

namespace aufzeichnung {

namespace {

void U16(std::uint8_t* p, std::uint16_t w) {
  p[0] = static_cast<std::uint8_t>(w);
  p[1] = static_cast<std::uint8_t>(w >> 8);
}
void U32(std::uint8_t* p, std::uint32_t w) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(w >> (8 * i));
}
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

bool IstTimerOderZaehler(std::uint16_t code) { return code == kSnapTimer || code == kSnapZaehler; }

std::string Format(const char* f, auto... a) {
  char b[128];
  std::snprintf(b, sizeof b, f, a...);
  return b;
}

}  // namespace

// ---- Ranges --------------------------------------------------------------------------------

std::array<std::uint8_t, kSnapShotBereichGroesse> SnapShotBereichKodieren(const SnapShotBereich& b) {
  std::array<std::uint8_t, kSnapShotBereichGroesse> s{};
  U16(&s[2], b.code);
  U16(&s[4], b.start);
  U16(&s[6], b.laenge);
  U16(&s[8], b.db);
  const std::size_t n = std::min(b.kommentar.size(), kSnapShotKommentarGroesse - 1);
  std::memcpy(&s[10], b.kommentar.data(), n);
  return s;
}

SnapShotBereich SnapShotBereichDekodieren(std::span<const std::uint8_t, kSnapShotBereichGroesse> s) {
  SnapShotBereich b;
  b.code = U16(&s[2]);
  b.start = U16(&s[4]);
  b.laenge = U16(&s[6]);
  b.db = U16(&s[8]);
  const auto* k = reinterpret_cast<const char*>(&s[10]);
  b.kommentar.assign(k, strnlen(k, kSnapShotKommentarGroesse));
  return b;
}

bool SnapShotBereichGueltig(std::uint16_t code, int start, int laenge) {
  return std::find(kSnapBereichsCodes.begin(), kSnapBereichsCodes.end(), code) != kSnapBereichsCodes.end() &&
         start >= 0 && laenge >= 1 && start + 2 * laenge < 65535;
}

std::uint16_t SnapShotDatenLaenge(const SnapShotBereich& b) {
  return static_cast<std::uint16_t>(IstTimerOderZaehler(b.code) ? 2 * b.laenge : b.laenge);
}

std::vector<SnapShotBereich>& SnapShotBereiche() {
  static std::vector<SnapShotBereich> tabelle;
  return tabelle;
}

bool SnapShotBereicheLaden(const std::string& datei) {
  auto& t = SnapShotBereiche();
  t.clear();
  const std::string pfad = platform::PfadFinden(datei);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(pfad, ec)) return true;
  const auto groesse = std::filesystem::file_size(pfad, ec);
  if (ec) return false;
  std::ifstream in(pfad, std::ios::binary);
  if (!in) return false;
  const std::size_t anzahl = std::min<std::size_t>(groesse / kSnapShotBereichGroesse, kMaxSnapShotBereiche);
  std::array<std::uint8_t, kSnapShotBereichGroesse> satz;
  for (std::size_t i = 0; i < anzahl; ++i) {
    if (!in.read(reinterpret_cast<char*>(satz.data()), satz.size())) return false;
    t.push_back(SnapShotBereichDekodieren(satz));
  }
  return true;
}

bool SnapShotBereicheSpeichern(const std::string& datei) {
  const auto& t = SnapShotBereiche();
  if (t.empty()) return true;
  std::string bytes;
  for (const auto& b : t) {
    const auto s = SnapShotBereichKodieren(b);
    bytes.append(reinterpret_cast<const char*>(s.data()), s.size());
  }
  if (!platform::DateiErsetzen(platform::PfadFinden(datei), bytes)) return false;
  SnapShotBereicheGespeichertTick().store(platform::TickMs() | 1u);
  return true;
}

std::optional<std::string> BereichAlsText(std::uint16_t code, std::uint16_t start, std::uint16_t laenge,
                                          std::uint16_t db) {
  std::string p;
  switch (code) {
    case kSnapEingaenge: p = core::KennungEB(); break;
    case kSnapAusgaenge: p = core::KennungAB(); break;
    case kSnapMerker: p = "MB"; break;
    case kSnapTimer: p = "T"; break;
    case kSnapZaehler: p = core::KennungZ(); break;
    case kSnapDatenbaustein: p = "DB" + std::to_string(db) + ".DBB"; break;
    case kSnapPeripherie: p = core::KennungPEB(); break;
    default: return std::nullopt;
  }
  const int ende = laenge == 0 ? start : start + laenge - 1;
  return p + std::to_string(start) + " - " + p + std::to_string(ende);
}

Zusammenfassung BereicheZusammenfassen(std::vector<SnapShotBereich>& tabelle, int ausser, std::uint16_t code,
                                       std::uint16_t start, std::uint16_t laenge, std::uint16_t db) {
  const int s = start, l = laenge;
  for (int i = 0; i < static_cast<int>(tabelle.size()); ++i) {
    if (i == ausser) continue;
    SnapShotBereich& r = tabelle[static_cast<std::size_t>(i)];
    if (r.code != code || (code == kSnapDatenbaustein && r.db != db)) continue;
    const int rs = r.start, rl = r.laenge;
    const bool a = rs <= s && s <= rs + rl;          // begins inside or right after the end
    const bool b = rs <= s + l && s + l <= rs + rl;  // ends inside or right at the start
    if (!a && !b) continue;
    // Computed in int: the merged range is checked before the record is touched.
    const int neuStart = b ? std::min(rs, s) : rs;
    const int neuEnde = a ? std::max(rs + rl, s + l) : rs + rl;
    if (!SnapShotBereichGueltig(code, neuStart, neuEnde - neuStart)) continue;
    const bool gewachsen = neuStart != rs || neuEnde != rs + rl;
    r.start = static_cast<std::uint16_t>(neuStart);
    r.laenge = static_cast<std::uint16_t>(neuEnde - neuStart);
    return {i, gewachsen};
  }
  return {};
}

// ---- Snapshot files ------------------------------------------------------------------------

std::array<std::uint8_t, kSnapShotBlockKopfGroesse> SnapShotBlockKopfKodieren(const SnapShotBlockKopf& k) {
  std::array<std::uint8_t, kSnapShotBlockKopfGroesse> h{};
  U32(&h[0], kSnapShotBlockKopfGroesse);
  constexpr char kName[] = "Zantro-Analyzer";
  constexpr char kVersion[] = "V3.2.2.7";
  std::memcpy(&h[4], kName, sizeof kName - 1);
  std::memcpy(&h[84], kVersion, sizeof kVersion - 1);
  U16(&h[124], k.ereignis);
  U16(&h[126], k.code);
  U16(&h[128], k.start);
  U16(&h[130], k.laenge);
  U16(&h[132], k.db);
  U32(&h[140], k.tick);
  U32(&h[144], k.msSeitBeginn);
  return h;
}

std::string SnapShotDateiName(std::uint16_t jahr, std::uint16_t monat, std::uint16_t tag, std::uint16_t stunde,
                              std::uint16_t minute, std::uint16_t sekunde, std::uint16_t hundertstel,
                              int ereignis, int nummer) {
  char b[96];
  std::snprintf(b, sizeof b, "%d-%02d-%02d_%02d-%02d-%02d-%d-Bed%d-(%d).ssbin", jahr, monat, tag, stunde, minute,
                sekunde, hundertstel, ereignis, nummer);
  return b;
}

std::vector<SnapShotBlock> SnapShotBloecke(std::span<const std::uint8_t> datei) {
  std::vector<SnapShotBlock> r;
  std::size_t pos = 0;
  while (datei.size() - pos >= kSnapShotBlockKopfGroesse) {
    const std::uint8_t* h = datei.data() + pos;
    if (U32(h) != kSnapShotBlockKopfGroesse) break;
    SnapShotBlock b;
    b.kopf.ereignis = U16(h + 124);
    b.kopf.code = U16(h + 126);
    b.kopf.start = U16(h + 128);
    b.kopf.laenge = U16(h + 130);
    b.kopf.db = U16(h + 132);
    b.kopf.tick = U32(h + 140);
    b.kopf.msSeitBeginn = U32(h + 144);
    pos += kSnapShotBlockKopfGroesse;
    if (datei.size() - pos < b.kopf.laenge) break;  // data cut off: the block does not count
    b.daten = datei.subspan(pos, b.kopf.laenge);
    pos += b.kopf.laenge;
    r.push_back(b);
  }
  return r;
}

std::optional<std::vector<std::uint8_t>> SnapShotBytesHolen(std::span<const std::uint8_t> datei, std::uint16_t code,
                                                            int start, int db, int anzahl) {
  if (anzahl <= 0) anzahl = 1;
  if (start < 0) return std::nullopt;
  for (const SnapShotBlock& b : SnapShotBloecke(datei)) {
    const SnapShotBlockKopf& k = b.kopf;
    if (k.code != code || (code == kSnapDatenbaustein && k.db != db)) continue;
    std::size_t offset = 0, n = static_cast<std::size_t>(anzahl);
    if (IstTimerOderZaehler(code)) {
      if (k.start > start || 2 * (start - k.start) + 2 > k.laenge) continue;
      offset = 2 * static_cast<std::size_t>(start - k.start);
      n = 2;
    } else {
      if (k.start > start || k.start + k.laenge < start + anzahl) continue;
      offset = static_cast<std::size_t>(start - k.start);
    }
    return std::vector<std::uint8_t>(b.daten.begin() + offset, b.daten.begin() + offset + n);
  }
  return std::nullopt;
}

std::uint32_t SnapShotZeitWert(std::span<const std::uint8_t> datei) {
  const auto bloecke = SnapShotBloecke(datei);
  return bloecke.empty() ? 0 : bloecke.back().kopf.msSeitBeginn;
}

std::string SnapShotVariableAuswerten(std::string_view operand, std::string_view format,
                                      std::span<const std::uint8_t> datei) {
  std::uint16_t code = 0, adresse = 0, breite = 0, db = 0;
  if (operand.empty() || !core::OperandZerlegen(operand, code, adresse, breite, db)) return core::SprachText(1865);
  std::uint16_t snap = 0;
  switch (core::OperandBereichVon(code)) {
    case core::BereichMerker: snap = kSnapMerker; break;
    case core::BereichEingang: snap = kSnapEingaenge; break;
    case core::BereichAusgang: snap = kSnapAusgaenge; break;
    case core::BereichPeripherieEingang: snap = kSnapPeripherie; break;
    case core::BereichTimer: snap = kSnapTimer; break;
    case core::BereichZaehler: snap = kSnapZaehler; break;
    case core::BereichDatenbaustein: snap = kSnapDatenbaustein; break;
    default: return core::SprachText(1865);
  }
  const auto bytes = SnapShotBytesHolen(datei, snap, adresse, db, breite);
  if (!bytes) return core::SprachText(1866);
  const auto& b = *bytes;
  const core::DatenTyp typ = core::TypNameZuCode(format);
  switch (breite) {
    case 0: {
      const int bit = operand.back() - '0';
      if (bit < 0 || bit > 7) return core::SprachText(1865);
      return (b[0] >> bit) & 1 ? "TRUE" : "FALSE";
    }
    case 1:
      return Format("0x%02X, %ddez", unsigned{b[0]}, int{b[0]});
    case 2: {
      const std::uint16_t wert = static_cast<std::uint16_t>(b[0] << 8 | b[1]);
      // Timers and counters come as the library delivers them, low byte first.
      const std::uint16_t getauscht = static_cast<std::uint16_t>(b[1] << 8 | b[0]);
      if (snap == kSnapTimer) {
        std::string t;
        if (core::S5TimeZuText(t, getauscht)) return t;
        return Format("0x%04X", unsigned{getauscht});
      }
      if (snap == kSnapZaehler) return Format("C#%03d", int{getauscht});
      if (typ == core::TypWORD) return Format("%udez, 0x%04X", unsigned{wert}, unsigned{wert});
      if (typ == core::TypINT) return Format("%ddez", int{static_cast<std::int16_t>(wert)});
      return "";
    }
    case 4: {
      const std::uint32_t wert = std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 |
                                 std::uint32_t{b[2]} << 8 | std::uint32_t{b[3]};
      if (typ == core::TypDWORD) return Format("%udez, 0x%08X", wert, wert);
      if (typ == core::TypFLOAT) return Format("%5.6f", double{std::bit_cast<float>(wert)});
      if (typ == core::TypDINT) return Format("%ddez", static_cast<std::int32_t>(wert));
      return "";
    }
    default:
      return "";
  }
}

// ---- Writing -------------------------------------------------------------------------------

namespace {

void Melden(AufzeichnungsFenster& f, std::string text) {
  f.NachrichtPosten(FensterNachricht{WM_SYSTEMMELDUNG, 0, 0, std::move(text)});
}

// Reads one range into `puffer` through the communication library; false on failure.
bool BereichLesen(plc::VerbindungClass& v, const SnapShotBereich& b, std::uint8_t* puffer) {
  std::uint16_t status = 0;
  int r = 0;
  const char* aufruf = "";
  const int h = v.Handle();
  switch (b.code) {
    case kSnapPeripherie:
      r = platform::MPI_ANA_ReadPeripherieEingangsByte(h, b.start, b.laenge, puffer, &status);
      aufruf = "MPI_ANA_ReadPeripherieEingangsByte";
      break;
    case kSnapMerker:
      r = platform::MPI_ANA_ReadMerkerByte(h, b.start, b.laenge, puffer, &status);
      aufruf = "MPI_ANA_ReadMerkerByte";
      break;
    case kSnapEingaenge:
      r = platform::MPI_ANA_ReadEingangsByte(h, b.start, b.laenge, puffer, &status);
      aufruf = "MPI_ANA_ReadEingangsByte";
      break;
    case kSnapAusgaenge:
      r = platform::MPI_ANA_ReadAusgangsByte(h, b.start, b.laenge, puffer, &status);
      aufruf = "MPI_ANA_ReadAusgangsByte";
      break;
    case kSnapTimer:
      r = platform::MPI_ANA_ReadTimer(h, b.start, b.laenge, puffer, &status);
      aufruf = "MPI_ANA_ReadTimer";
      break;
    case kSnapZaehler:
      r = platform::MPI_ANA_ReadCounter(h, b.start, b.laenge, puffer, &status);
      aufruf = "MPI_ANA_ReadCounter";
      break;
    case kSnapDatenbaustein:
      r = platform::MPI_V2_ReadDBByte(h, b.start, b.laenge, puffer, b.db, &status);
      aufruf = "MPI_V2_ReadDBByte";
      break;
    default:
      return false;
  }
  core::KomuProtokoll(aufruf);
  if (r == 0 && status == 0) return true;
  core::FehlerProtokoll(std::string(aufruf) + " Errorcode=" + std::to_string(r) + ", " + std::to_string(status));
  return false;
}

}  // namespace

bool SnapShotSchreiben(plc::VerbindungClass& v, AufzeichnungsFenster& f, int ereignis) {
  const std::string art = v.Satz() ? plc::VerbindungsTypName(v.Satz()->typ) : "?";
  const std::string beschreibung = v.Satz() ? v.Satz()->beschreibung : "";
  const std::string crv = f.CrvPfad();
  const std::string ordner = platform::PfadFinden(crv.substr(0, crv.rfind('/') + 1) + "SNAPSHOTS") + "/";
  std::error_code ec;
  std::filesystem::create_directories(ordner, ec);
  if (!std::filesystem::is_directory(ordner, ec)) {
    Melden(f, core::SprachTextF(1884, ordner));
    return false;
  }
  const platform::SystemZeitpunkt z = platform::SystemUhrLesen();
  const std::string name = SnapShotDateiName(z.jahr, z.monat, z.tag, z.stunde, z.minute, z.sekunde, z.hundertstel,
                                             ereignis, v.snapshotNummer++);
  const std::string pfad = ordner + name;
  std::FILE* aus = std::fopen(pfad.c_str(), "wb");
  if (!aus) {
    Melden(f, core::SprachTextF(1886, art, beschreibung));
    return false;
  }
  const std::uint32_t beginn = platform::TickMs();
  std::vector<std::uint8_t> puffer(65536);
  bool ok = true;
  for (const SnapShotBereich& b : SnapShotBereiche()) {
    // A range from a file that the writer cannot hold counts as a failed read.
    if (!SnapShotBereichGueltig(b.code, b.start, b.laenge) || !BereichLesen(v, b, puffer.data())) {
      Melden(f, core::SprachTextF(1885, art, beschreibung));
      ok = false;
      break;
    }
    SnapShotBlockKopf k;
    k.ereignis = static_cast<std::uint16_t>(ereignis);
    k.code = b.code;
    k.start = b.start;
    k.laenge = SnapShotDatenLaenge(b);
    k.db = b.db;
    k.tick = platform::TickMs();
    k.msSeitBeginn = k.tick - beginn;
    const auto kopf = SnapShotBlockKopfKodieren(k);
    if (std::fwrite(kopf.data(), 1, kopf.size(), aus) != kopf.size() ||
        std::fwrite(puffer.data(), 1, k.laenge, aus) != k.laenge) {
      Melden(f, core::SprachTextF(1886, art, beschreibung));
      ok = false;
      break;
    }
  }
  const bool geschlossen = std::fclose(aus) == 0;
  if (ok && !geschlossen) {
    Melden(f, core::SprachTextF(1886, art, beschreibung));
    ok = false;
  }
  const bool leer = std::filesystem::file_size(pfad, ec) == 0 || ec;
  if (leer) std::filesystem::remove(pfad, ec);
  if (ok && !leer) f.SnapShotGespeichert(name);
  return ok;
}

namespace {
std::string SnapShotOrdner(const std::string& fensterOrdner) { return platform::PfadFinden(fensterOrdner + "SNAPSHOTS"); }
std::string BeiseiteOrdner(const std::string& fensterOrdner) { return fensterOrdner + "SNAPSHOTS~"; }
}  // namespace

bool AlteSnapShotsBeiseitelegen(const std::string& fensterOrdner) {
  std::error_code ec;
  const std::string ordner = SnapShotOrdner(fensterOrdner);
  if (!std::filesystem::is_directory(ordner, ec)) return true;
  std::filesystem::remove_all(BeiseiteOrdner(fensterOrdner), ec);
  std::filesystem::rename(ordner, BeiseiteOrdner(fensterOrdner), ec);
  return !ec;
}

void AlteSnapShotsZuruecklegen(const std::string& fensterOrdner) {
  std::error_code ec;
  const std::string beiseite = BeiseiteOrdner(fensterOrdner);
  if (!std::filesystem::is_directory(beiseite, ec)) return;
  // A folder that a failed start made anew (empty then) gives way to the old one.
  const std::string ordner = SnapShotOrdner(fensterOrdner);
  if (std::filesystem::is_directory(ordner, ec) && std::filesystem::is_empty(ordner, ec)) {
    std::filesystem::remove(ordner, ec);
  }
  if (!std::filesystem::exists(ordner, ec)) std::filesystem::rename(beiseite, fensterOrdner + "SNAPSHOTS", ec);
}

bool AlteSnapShotsLoeschen(const std::string& fensterOrdner) {
  std::error_code ec;
  std::filesystem::remove_all(BeiseiteOrdner(fensterOrdner), ec);
  return !ec;
}

}  // namespace aufzeichnung

namespace aufzeichnung {

// ---- The evaluation's lists -----------------------------------------------------------------

std::optional<std::vector<SnapShotVariable>> SnapShotVariablenLesen(const std::string& datei) {
  std::ifstream in(platform::PfadFinden(datei), std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<SnapShotVariable> zeilen;
  std::string zeile;
  while (std::getline(in, zeile)) {
    if (!zeile.empty() && zeile.back() == '\r') zeile.pop_back();
    if (zeile.size() > 900) zeile.resize(900);
    const std::string text = platform::Cp1252ZuUtf8(zeile);
    SnapShotVariable v;
    std::size_t feld = 0, pos = 0;
    while (feld < 4) {
      const std::size_t ende = text.find(';', pos);
      v[feld++] = text.substr(pos, ende == std::string::npos ? std::string::npos : ende - pos);
      if (ende == std::string::npos) break;
      pos = ende + 1;
    }
    if (!v[2].empty()) v[2] = core::SprachText(1866);
    zeilen.push_back(std::move(v));
  }
  // Exactly one empty row at the end.
  while (!zeilen.empty() && zeilen.back()[0].empty() && zeilen.back()[1].empty() && zeilen.back()[2].empty() &&
         zeilen.back()[3].empty()) {
    zeilen.pop_back();
  }
  zeilen.push_back({});
  return zeilen;
}

bool SnapShotVariablenSchreiben(const std::string& datei, const std::vector<SnapShotVariable>& zeilen) {
  std::string text;
  for (const auto& z : zeilen) text += z[0] + ";" + z[1] + ";" + z[2] + ";" + z[3] + "\r\n";
  const std::string bytes = platform::Utf8ZuCp1252(text);
  return platform::DateiErsetzen(platform::PfadFinden(datei), bytes);
}

std::string SnapShotDatum(const std::string& name) { return name.substr(0, name.find('_')); }

std::vector<std::string> SnapShotDaten(const std::vector<std::string>& namen) {
  std::vector<std::string> daten;
  for (const auto& n : namen) {
    const std::string d = SnapShotDatum(n);
    if (std::find(daten.begin(), daten.end(), d) == daten.end()) daten.push_back(d);
  }
  return daten;
}

void SnapShotNamenSortieren(std::vector<std::string>& namen) {
  // "yyyy-mm-dd_hh-mm-ss" is padded, the hundredths behind it are not.
  const auto schluessel = [](const std::string& n) {
    const std::size_t u = n.find('_');
    const std::size_t sekundenEnde = u == std::string::npos ? n.size() : std::min(n.size(), u + 9);
    const long hundertstel = sekundenEnde < n.size() ? std::strtol(n.c_str() + sekundenEnde + 1, nullptr, 10) : 0;
    return std::make_tuple(n.substr(0, sekundenEnde), hundertstel, std::cref(n));
  };
  std::sort(namen.begin(), namen.end(),
            [&](const std::string& a, const std::string& b) { return schluessel(a) < schluessel(b); });
}

std::vector<SnapShotZeile> SnapShotZeilen(const std::vector<std::string>& namen, const std::string& datum) {
  std::vector<SnapShotZeile> r;
  for (std::size_t i = 0; i < namen.size(); ++i) {
    const std::string& n = namen[i];
    if (n.find(datum) == std::string::npos) continue;
    SnapShotZeile z;
    z.nummer = static_cast<int>(r.size());
    z.index = i;
    if (const auto b = n.find("Bed"); b != std::string::npos) z.ereignis = std::atoi(n.c_str() + b + 3);
    if (const auto u = n.find('_'); u != std::string::npos) {
      z.uhrzeit = n.substr(u + 1, 8);
      if (z.uhrzeit.size() > 2) z.uhrzeit[2] = ':';
      if (z.uhrzeit.size() > 5) z.uhrzeit[5] = ':';
    }
    r.push_back(std::move(z));
  }
  return r;
}

}  // namespace aufzeichnung
