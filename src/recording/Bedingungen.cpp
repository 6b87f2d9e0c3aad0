#include "Bedingungen.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <system_error>

#include "Aufzeichnung.h"
#include "AwlUebersetzer.h"
#include "AufzeichnungsFenster.h"
#include "Cp1252.h"
#include "DateiErsetzen.h"
#include "Dateihilfen.h"
#include "FensterDaten.h"
#include "GraphClass.h"
#include "KomuModem.h"
#include "Oberflaeche.h"
#include "Pfade.h"
#include "Protokoll.h"
#include "Sprachen.h"
#include "TriggerSoftSps.h"
#include "VerbindungClass.h"

namespace aufzeichnung {

namespace {

// The written-operand maps cover every byte address a 16-bit operand can reach, and the three
// bytes a double word reaches beyond it; an operand further out marks nothing.
constexpr std::size_t kKarteGroesse = 65536 + 3;
constexpr std::uint32_t kKeineZahl = 66000;  // "no number" of a result's bit
constexpr std::uint32_t kErgebnisGrenze = 65000;

std::string MitSchraegstrich(std::string ordner) {
  if (!ordner.empty() && ordner.back() != '/') ordner += '/';
  return ordner;
}

std::string OhneRand(const std::string& s) {
  std::size_t a = 0, e = s.size();
  while (a < e && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (e > a && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  return s.substr(a, e - a);
}

std::string OhneBlanks(const std::string& s) {
  std::string r;
  for (char c : s) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') r += c;
  }
  return r;
}

std::string Gross(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool BeginntMit(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

bool IstZiffer(char c) { return c >= '0' && c <= '9'; }

// The unsigned number at the start of `s` (digits only), saturating at UINT32_MAX; `keine` when
// there is no digit.
std::uint32_t Zahl(const std::string& s, std::size_t ab, std::uint32_t keine = 0) {
  if (ab >= s.size() || !IstZiffer(s[ab])) return keine;
  std::uint64_t w = 0;
  for (std::size_t i = ab; i < s.size() && IstZiffer(s[i]); ++i) {
    w = w * 10 + static_cast<std::uint64_t>(s[i] - '0');
    if (w > UINT32_MAX) return UINT32_MAX;
  }
  return static_cast<std::uint32_t>(w);
}

// Which map an area letter belongs to: 0 flags, 1 inputs, 2 outputs, -1 none.
int KartenIndex(char c) {
  switch (c) {
    case 'M': return 0;
    case 'E': case 'I': return 1;
    case 'A': case 'Q': return 2;
    default: return -1;
  }
}

struct Karten {
  std::array<std::vector<std::uint8_t>, 3> k;
  Karten() {
    for (auto& m : k) m.assign(kKarteGroesse, 0);
  }
  void Markieren(int karte, std::uint32_t byte, std::uint8_t maske) {
    if (byte < kKarteGroesse) k[static_cast<std::size_t>(karte)][byte] |= maske;
  }
  bool Markiert(int karte, std::uint32_t byte, std::uint8_t maske) const {
    return byte < kKarteGroesse && (k[static_cast<std::size_t>(karte)][byte] & maske) != 0;
  }
};

// An operand (blanks removed, upper case): its map, first byte, width in bytes (0 for a bit) and
// bit; false for operands of other areas or without a number.
struct Operand {
  int karte = -1;
  std::uint32_t byte = 0;
  int bytes = 0;  // 0: a bit operand
  std::uint32_t bit = kKeineZahl;
};

bool OperandZerlegen(const std::string& op, Operand& o) {
  if (op.size() < 2) return false;
  o.karte = KartenIndex(op[0]);
  if (o.karte < 0) return false;
  if (IstZiffer(op[1])) {
    o.bytes = 0;
    o.byte = Zahl(op, 1);
    const std::size_t punkt = op.find('.');
    o.bit = punkt == std::string::npos ? kKeineZahl : Zahl(op, punkt + 1, kKeineZahl);
    return true;
  }
  if (op.size() < 3 || !IstZiffer(op[2])) return false;
  switch (op[1]) {
    case 'B': o.bytes = 1; break;
    case 'W': o.bytes = 2; break;
    case 'D': o.bytes = 4; break;
    default: return false;
  }
  o.byte = Zahl(op, 2);
  return true;
}

void Anheben(std::uint32_t& hoechst, std::uint64_t wert) {
  const std::uint32_t w = static_cast<std::uint32_t>(std::min<std::uint64_t>(wert, UINT32_MAX));
  hoechst = std::max(hoechst, w);
}

bool DateiVorhanden(const std::string& pfad) {
  std::error_code f;
  return std::filesystem::is_regular_file(platform::PfadFinden(pfad), f);
}

// The lines of a text file (Windows-1252 on disk), without their line ends.
bool ZeilenLesen(const std::string& pfad, std::vector<std::string>& zeilen) {
  std::ifstream ein(platform::PfadFinden(pfad), std::ios::binary);
  if (!ein) return false;
  std::string z;
  while (std::getline(ein, z)) {
    if (!z.empty() && z.back() == '\r') z.pop_back();
    zeilen.push_back(platform::Cp1252ZuUtf8(z));
  }
  return true;
}

struct Zwischenergebnis {
  char bereich = 0;
  std::uint32_t byte = 0;
  std::uint8_t bit = 0;
};

// The size of a soft-controller area in bytes (0 when the controller is not bound).
std::uint32_t BereichsGroesse(char bereich) {
  if (KelvoS7AG_BereichsZeiger(bereich) == nullptr) return 0;
  std::uint16_t eingaenge = 0, ausgaenge = 0, merker = 0;
  KelvoS7AG_GetAGInfoDaten(nullptr, nullptr, &eingaenge, &ausgaenge, &merker, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  return bereich == 'M' ? merker : ausgaenge;
}

// The memory of the soft controller that a condition may address; all 0 when the controller is
// not bound (then nothing runs and nothing is checked).
struct SoftSpsGrenzen {
  std::uint32_t eingaenge = 0, ausgaenge = 0, merker = 0, zeiten = 0, zaehler = 0, periE = 0, periA = 0;
};

SoftSpsGrenzen GrenzenLesen() {
  SoftSpsGrenzen g;
  if (KelvoS7AG_BereichsZeiger('M') == nullptr) return g;
  std::uint16_t e = 0, a = 0, m = 0, t = 0, z = 0, pe = 0, pa = 0;
  KelvoS7AG_GetAGInfoDaten(nullptr, nullptr, &e, &a, &m, &t, &z, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           &pe, &pa);
  g = {e, a, m, t, z, pe, pa};
  return g;
}

// A statement the analysis refuses: its line as the editor shows it (1-based), column, the text
// that says why and the statement as the compiler writes it.
struct Verweigerung {
  int zeile = 0;
  int spalte = 0;
  int text = 0;
  std::string anweisung;
};

// Statements the compiler may not know but a condition may never use: data-block, instance and
// local operands, address registers and indirect operands, symbols, calls with parameters and
// system blocks, the master control relay and the S7-400 stack operations. `operation` and
// `operand` as AWLZeileZerlegen gives them, in capitals.
bool NichtFuerBedingungen(const std::string& operation, const std::string& operand) {
  static const char* const kOperationen[] = {"CALL", "AUF", "OPN", "TDB", "CDB", "LAR1", "LAR2", "TAR1", "TAR2",
                                             "TAR", "CAR", "+AR1", "+AR2", "MCRA", "MCRD", "MCR(", ")MCR",
                                             "BLD", "ENT", "LEAVE"};
  for (const char* o : kOperationen) {
    if (operation == o) return true;
  }
  static const char* const kOperanden[] = {"DB", "DI", "#", "\"", "P##", "SFC", "SFB", "AR1", "AR2", "LB", "LW", "LD"};
  for (const char* o : kOperanden) {
    if (BeginntMit(operand, o)) return true;
  }
  if (operand.find('[') != std::string::npos) return true;
  return operand.size() >= 2 && operand[0] == 'L' && IstZiffer(operand[1]);  // a local bit: L 0.0
}

// Columns (1-based) of the operation and of the operand of a statement line.
void Spalten(const std::string& z, int* operationSpalte, int* operandSpalte) {
  std::size_t p = 0;
  while (p < z.size() && (z[p] == ' ' || z[p] == '\t')) ++p;
  for (std::size_t i = p + 1; i <= p + 4 && i < z.size(); ++i) {
    if (z[i] == ':') {  // a label
      p = i + 1;
      while (p < z.size() && (z[p] == ' ' || z[p] == '\t')) ++p;
      break;
    }
  }
  *operationSpalte = static_cast<int>(p) + 1;
  while (p < z.size() && z[p] != ' ' && z[p] != '\t') ++p;
  while (p < z.size() && (z[p] == ' ' || z[p] == '\t')) ++p;
  *operandSpalte = static_cast<int>(p) + 1;
}

// Checks every statement of a condition file against what the controller that runs it can run:
// operands whose kind no check here knows (data blocks, local data, address registers, calls
// with parameters ...) always, addresses past the soft controller's areas when `grenzen` is
// given. Lines the compiler refuses are left to the compiler, which names them when it compiles.
std::optional<Verweigerung> AnweisungenPruefen(const std::vector<std::string>& datei, platform::stlcomp::Mnemonik m,
                                               const SoftSpsGrenzen* grenzen) {
  using platform::stlcomp::OperandBereich;
  std::size_t i = 0;
  while (i < datei.size() && !BeginntMit(datei[i], "BEGIN")) ++i;
  int editorZeile = 0;  // counted as the condition editor shows the lines
  for (++i; i < datei.size(); ++i) {
    const std::string& z = datei[i];
    if (BeginntMit(z, "END_FUNCTION")) break;
    if (BeginntMit(z, "TITLE") || BeginntMit(z, "NETWORK")) continue;
    ++editorZeile;
    platform::stlcomp::ZeilenErgebnis e = platform::stlcomp::ZeileUebersetzen(z, m);
    // Statements a condition may not use are refused whether the compiler knows them (it compiles
    // data-block and local operands for the program's own blocks) or not.
    const bool uebersetzt = e.fehler == platform::stlcomp::Fehler::Keiner;
    std::string operation, operand;
    bool verboten = false;
    if ((!uebersetzt || e.istAnweisung) && AWLZeileZerlegen(z, operation, operand)) {
      operation = Gross(operation);
      operand = Gross(operand);
      verboten = NichtFuerBedingungen(operation, operand);
    }
    if (verboten) {
      int operationSpalte = 0, operandSpalte = 0;
      Spalten(z, &operationSpalte, &operandSpalte);
      std::string text = OhneRand(z.substr(0, z.find("//")));
      const std::size_t dp = text.find(':');
      if (dp != std::string::npos && dp <= 4) text = OhneRand(text.substr(dp + 1));
      const bool anOperation = operand.empty() || NichtFuerBedingungen(operation, "");
      return Verweigerung{editorZeile, anOperation ? operationSpalte : operandSpalte, 9061, text};
    }
    if (!uebersetzt) continue;
    if (!e.istAnweisung) continue;
    const platform::stlcomp::Zugriff& zg = e.zugriff;
    if (!e.marke.empty()) e.text.erase(0, e.marke.size() + 2);  // "M001: "
    if (zg.bereich == OperandBereich::Unbekannt) return Verweigerung{editorZeile, zg.spalte, 9061, e.text};
    if (grenzen == nullptr) continue;
    const std::uint64_t ende = std::uint64_t{zg.adresse} + std::max<std::uint8_t>(zg.bytes, 1);
    std::uint32_t groesse = 0;
    switch (zg.bereich) {
      case OperandBereich::Eingang: groesse = grenzen->eingaenge; break;
      case OperandBereich::Ausgang: groesse = grenzen->ausgaenge; break;
      case OperandBereich::Merker: groesse = grenzen->merker; break;
      case OperandBereich::PeripherieEingang: groesse = grenzen->periE; break;
      case OperandBereich::PeripherieAusgang: groesse = grenzen->periA; break;
      case OperandBereich::Zeit: groesse = grenzen->zeiten; break;
      case OperandBereich::Zaehler: groesse = grenzen->zaehler; break;
      default: continue;
    }
    if (groesse != 0 && ende > groesse) return Verweigerung{editorZeile, zg.spalte, 9060, e.text};
  }
  return std::nullopt;
}

}  // namespace

std::string BedingungsName(int index) {
  if (index == 10) return core::SprachText(1219);
  if (index == 11) return core::SprachText(1220);
  return core::SprachTextF(1271, index + 1);
}

std::string BedingungsdateiPfad(const std::string& ordner, int index) {
  return platform::PfadFinden(MitSchraegstrich(ordner) + "FC" + std::to_string(index + 1) + ".AWL");
}

bool AWLZeileZerlegen(const std::string& zeile, std::string& operation, std::string& operand) {
  operation.clear();
  operand.clear();
  std::string z = OhneRand(zeile);
  if (z.empty() || BeginntMit(z, "//") || BeginntMit(z, "NETWORK") || BeginntMit(z, "TITLE")) return false;
  for (std::size_t i = 1; i <= 4 && i < z.size(); ++i) {
    if (z[i] == ':') {
      z = z.substr(i + 1);
      break;
    }
  }
  std::size_t p = 0;
  while (p < z.size() && (z[p] == ' ' || z[p] == '\t')) ++p;
  const std::size_t a = p;
  while (p < z.size() && z[p] != ' ' && z[p] != '\t') ++p;
  operation = z.substr(a, p - a);
  while (p < z.size() && (z[p] == ' ' || z[p] == '\t')) ++p;
  const std::size_t ende = z.find_first_of("/;", p);
  operand = OhneBlanks(z.substr(p, ende == std::string::npos ? std::string::npos : ende - p));
  return true;
}

bool BedingungSpeichern(const std::string& ordner, int index, const std::vector<std::string>& zeilen) {
  if (zeilen.empty()) return BedingungLoeschen(ordner, index);
  auto leer = [](const std::string& s) { return OhneBlanks(s).empty(); };
  std::size_t erste = 0, ende = zeilen.size();
  while (erste < ende && leer(zeilen[erste])) ++erste;
  while (ende > erste && leer(zeilen[ende - 1])) --ende;
  std::string text = "FUNCTION FC" + std::to_string(index + 1) + "\nTITLE=...\n\nBEGIN\nNETWORK\nTITLE=...\n";
  for (std::size_t i = erste; i < ende; ++i) text += platform::Utf8ZuCp1252(zeilen[i]) + "\n";
  text += "END_FUNCTION\n";
  return platform::DateiErsetzen(BedingungsdateiPfad(ordner, index), text);
}

std::vector<std::string> BedingungLaden(const std::string& ordner, int index) {
  std::vector<std::string> datei, zeilen;
  if (!ZeilenLesen(BedingungsdateiPfad(ordner, index), datei)) return zeilen;
  std::size_t i = 0;
  while (i < datei.size() && !BeginntMit(datei[i], "BEGIN")) ++i;
  for (++i; i < datei.size(); ++i) {
    const std::string& z = datei[i];
    if (BeginntMit(z, "END_FUNCTION")) break;
    if (BeginntMit(z, "TITLE") || BeginntMit(z, "NETWORK")) continue;
    zeilen.push_back(z);
  }
  return zeilen;
}

int EditorZeile(const std::string& pfad, int dateiZeile) {
  std::vector<std::string> datei;
  if (!ZeilenLesen(pfad, datei)) return dateiZeile;
  std::size_t i = 0;
  while (i < datei.size() && !BeginntMit(datei[i], "BEGIN")) ++i;
  if (dateiZeile <= static_cast<int>(i) + 1) return dateiZeile;
  int zeile = 0;
  for (++i; i < datei.size() && static_cast<int>(i) < dateiZeile; ++i) {
    if (BeginntMit(datei[i], "END_FUNCTION")) break;
    if (!BeginntMit(datei[i], "TITLE") && !BeginntMit(datei[i], "NETWORK")) ++zeile;
  }
  return std::max(zeile, 1);  // a TITLE or NETWORK line before the first statement: the first
}

bool BedingungLoeschen(const std::string& ordner, int index) {
  const std::string pfad = BedingungsdateiPfad(ordner, index);
  std::error_code f;
  if (!std::filesystem::exists(pfad, f)) return true;
  return std::filesystem::remove(pfad, f);
}

bool BedingungenAuswerten(const std::string& ordner, const signale::FensterDaten& daten, TriggerEinstellungen& t,
                          bool meldungen, int* fehlerIndex) {
  if (daten.Aufzeichnung()) return true;
  int ersatzIndex = 0;
  if (fehlerIndex == nullptr) fehlerIndex = &ersatzIndex;
  for (BedingungsErgebnis& e : t.ergebnisse) e = BedingungsErgebnis{};
  std::array<Zwischenergebnis, kAnzahlBedingungsDateien> zwischen{};
  bool abgelehnt = false;

  for (int index = 0; index < kAnzahlBedingungsDateien && !abgelehnt; ++index) {
    const int n = index + 1;
    const std::size_t i = static_cast<std::size_t>(index);
    if (n <= kSichtbareEreignisse && (t.ereignisTyp[i] == 0 || t.bedingungsWahl[i] == 0)) continue;
    std::vector<std::string> zeilen;
    if (!DateiVorhanden(BedingungsdateiPfad(ordner, index)) || !ZeilenLesen(BedingungsdateiPfad(ordner, index), zeilen)) {
      continue;
    }
    Karten karten;
    BedingungsErgebnis& slot = t.ergebnisse[i];
    std::string letzte;
    bool nachBegin = false;
    for (const std::string& roh : zeilen) {
      if (!nachBegin) {
        nachBegin = BeginntMit(roh, "BEGIN");
        continue;
      }
      std::string operation, operand;
      if (!AWLZeileZerlegen(roh, operation, operand)) continue;
      if (!BeginntMit(OhneRand(roh), "END_")) letzte = OhneBlanks(roh);
      operation = Gross(operation);
      operand = Gross(operand);
      const bool schreibt = operation == "=" || operation == "S" || operation == "R" || operation == "T" ||
                            BeginntMit(operation, "TAR") || BeginntMit(operation, "FP") ||
                            BeginntMit(operation, "FN");
      Operand o;
      if (OperandZerlegen(operand, o)) {
        if (schreibt) {
          if (o.bytes == 0) {
            if (o.bit <= 7) karten.Markieren(o.karte, o.byte, static_cast<std::uint8_t>(1u << o.bit));
          } else {
            for (int b = 0; b < o.bytes; ++b) karten.Markieren(o.karte, o.byte + static_cast<std::uint32_t>(b), 0xFF);
          }
        }
        const std::uint64_t hoechst = std::uint64_t{o.byte} + (o.bytes > 1 ? o.bytes - 1 : 0);
        switch (o.karte) {
          case 0: Anheben(slot.hoechsterMerker, hoechst); break;
          case 1: Anheben(slot.hoechsterEingang, hoechst); break;
          default: Anheben(slot.hoechsterAusgang, hoechst); break;
        }
      } else if (operand.size() >= 2 && IstZiffer(operand[1])) {
        if (operand[0] == 'T') Anheben(slot.hoechsterTimer, Zahl(operand, 1));
        if (operand[0] == 'C' || operand[0] == 'Z') Anheben(slot.hoechsterZaehler, Zahl(operand, 1));
      }
    }

    const platform::stlcomp::Mnemonik mnemonik =
        t.englischeSyntax ? platform::stlcomp::Mnemonik::Englisch : platform::stlcomp::Mnemonik::Deutsch;
    const std::string name = n == 12 ? core::SprachText(1220) : n == 11 ? core::SprachText(1219) : core::SprachTextF(1271, n);
    if (n == 12) {
      if (!BeginntMit(Gross(letzte), "BEB")) {
        core::FehlerMeldungNr(1221, core::SprachText(1220));
        *fehlerIndex = 11;
        return false;
      }
      // FC12 runs in the real controller, whose areas the cycle-exact preparation checks; it may
      // use nothing but what a condition may.
      if (auto v = AnweisungenPruefen(zeilen, mnemonik, nullptr)) {
        core::FehlerMeldungNr(v->text, name, v->zeile, v->spalte, v->anweisung);
        *fehlerIndex = index;
        return false;
      }
      continue;
    }
    const std::string l = Gross(letzte);
    const bool gueltig = l.size() >= 3 && l[0] == '=' && (l[1] == 'M' || l[1] == 'A' || l[1] == 'Q') && IstZiffer(l[2]);
    if (!gueltig) {
      if (meldungen) {
        if (n == 11) {
          core::FehlerMeldungNr(1222, core::SprachText(1219));
        } else {
          core::FehlerMeldungNr(1223, n);
        }
      }
      *fehlerIndex = index;
      abgelehnt = true;
      continue;
    }
    const std::uint32_t byte = Zahl(l, 2);
    const std::size_t punkt = l.find('.', 2);
    const std::uint32_t bit = punkt == std::string::npos ? kKeineZahl : Zahl(l, punkt + 1, kKeineZahl);
    if (byte < kErgebnisGrenze && bit < kErgebnisGrenze) {
      const char bereich = l[1] == 'M' ? 'M' : 'A';
      // A place outside the soft controller's area, or a bit above 7, keeps no result.
      if (bit <= 7 && byte < BereichsGroesse(bereich)) {
        zwischen[i] = Zwischenergebnis{bereich, byte, static_cast<std::uint8_t>(bit)};
      }
    }
    // A condition must not write what the window records.
    for (std::uint32_t k = 0; k < daten.KurvenAnzahl(); ++k) {
      const signale::GraphClass* kurve = daten.Kurve(k);
      if (kurve == nullptr || kurve->Operand.empty()) continue;
      const int karte = KartenIndex(static_cast<char>(std::toupper(static_cast<unsigned char>(kurve->Operand[0]))));
      if (karte < 0) continue;
      const std::uint32_t b0 = kurve->ByteAdresse;
      bool geschrieben = false;
      switch (signale::KennungBitBreite(kurve->Kennung)) {
        case 1:
          geschrieben = kurve->BitAdresse <= 7 &&
                        karten.Markiert(karte, b0, static_cast<std::uint8_t>(1u << kurve->BitAdresse));
          break;
        case 8: geschrieben = karten.Markiert(karte, b0, 0xFF); break;
        case 16: geschrieben = karten.Markiert(karte, b0, 0xFF) || karten.Markiert(karte, b0 + 1, 0xFF); break;
        case 32:
          for (std::uint32_t b = 0; b < 4; ++b) geschrieben = geschrieben || karten.Markiert(karte, b0 + b, 0xFF);
          break;
        default: break;
      }
      if (geschrieben) {
        core::FehlerMeldungNr(1224, n, kurve->Operand);
        *fehlerIndex = index;
        return false;
      }
    }
    // What the soft controller cannot run is refused here, with its line and column, rather than
    // failing to load or silently reading 0 during the recording.
    const SoftSpsGrenzen grenzen = GrenzenLesen();
    if (auto v = AnweisungenPruefen(zeilen, mnemonik, &grenzen)) {
      core::FehlerMeldungNr(v->text, name, v->zeile, v->spalte, v->anweisung);
      *fehlerIndex = index;
      return false;
    }
  }

  // The result places: the trigger's own, and each event row that of its chosen condition.
  auto uebernehmen = [&](BedingungsErgebnis& e, const Zwischenergebnis& z) {
    e.bereich = z.bereich;
    e.byte = z.byte;
    e.bit = z.bit;
  };
  uebernehmen(t.ergebnisse[kTriggerSlot], zwischen[kTriggerSlot]);
  for (int zeile = 0; zeile < kSichtbareEreignisse; ++zeile) {
    const std::uint8_t wahl = t.bedingungsWahl[static_cast<std::size_t>(zeile)];
    if (wahl != 0 && wahl <= kAnzahlBedingungsDateien) {
      uebernehmen(t.ergebnisse[static_cast<std::size_t>(zeile)], zwischen[wahl - 1u]);
    }
  }
  return !abgelehnt;
}

bool BedingungenLadenUndPruefen(AufzeichnungsFenster& f, TriggerEinstellungen& t, int* verweigerung) {
  int nr = 0;
  int index = 0;
  if (!f.TriggerEinstellungenLaden(t)) {
    nr = kTextTriggerNichtGelesen;
  } else if (!StopDelayPruefen(t) || !BedingungenAuswerten(f.Daten().Ordner(), f.Daten(), t, true, &index)) {
    nr = kTextBedingungenVerweigert;
  }
  if (verweigerung) *verweigerung = nr;
  return nr == 0;
}

bool BedingungenAktiv(const TriggerEinstellungen& t, std::uint32_t modus) {
  for (int i = 0; i < kEreignisZeilen; ++i) {
    if (t.ereignisTyp[static_cast<std::size_t>(i)] != 0 && t.bedingungsWahl[static_cast<std::size_t>(i)] != 0) {
      return true;
    }
  }
  return t.startB && modus == ModusAbtastgenau;
}

SoftSpsFenster SoftSpsFensterAus(const std::string& ordner, std::uint32_t modus, const TriggerEinstellungen& t) {
  SoftSpsFenster s;
  s.ordner = MitSchraegstrich(ordner);
  s.aufzeichnungsModus = modus;
  s.englischeSyntax = t.englischeSyntax;
  s.bedingungsWahl = t.bedingungsWahl;
  s.ereignisTyp = t.ereignisTyp;
  s.startB = t.startB;
  s.stopB = t.stopB;
  return s;
}

bool SoftSpsVorbereiten(AufzeichnungsFenster& f, TriggerEinstellungen& t) {
  // Every stored value goes on to the soft controller, which runs the conditions on it.
  signale::WertWeitergebenZielSetzen(&KelvoS7AG_OperandSchreiben);
  const SoftSpsFenster s = SoftSpsFensterAus(f.Daten().Ordner(), f.Modus(), t);
  if (!KelvoS7AG_BausteineUebersetzen(s)) return false;
  if (BedingungenAktiv(t, f.Modus()) && !KelvoS7AG_BausteineUebertragen(s)) return false;
  for (BedingungsErgebnis& e : t.ergebnisse) e.vorherZustand = 0;
  return true;
}

bool ErgebnisBit(const BedingungsErgebnis& e) {
  if (!e.HatErgebnis() || e.bit > 7) return false;
  const std::uint8_t* p = KelvoS7AG_BereichsZeiger(e.bereich);
  if (p == nullptr || e.byte >= BereichsGroesse(e.bereich)) return false;
  return ((p[e.byte] >> e.bit) & 1u) != 0;
}

bool TriggerErgebnis() { return ErgebnisBit(Aufzeichnung::Instanz().trigger.ergebnisse[kTriggerSlot]); }

namespace {
// An event row's text: the GUI may change it while the recording runs.
std::string EreignisText(const Aufzeichnung& a, std::size_t zeile) {
  std::lock_guard<std::mutex> l(a.triggerSperre);
  return a.trigger.ereignisText[zeile];
}
}  // namespace

void EreignissePruefen(plc::VerbindungClass& v, signale::GraphClass* kurve) {
  Aufzeichnung& a = Aufzeichnung::Instanz();
  AufzeichnungsFenster* f = a.Fenster();
  if (f == nullptr) return;
  TriggerEinstellungen& t = a.trigger;
  bool meldung = false;
  for (int n = 1; n <= kSichtbareEreignisse; ++n) {
    const std::size_t i = static_cast<std::size_t>(n - 1);
    BedingungsErgebnis& e = t.ergebnisse[i];
    if (t.ereignisTyp[i] == 0 || t.bedingungsWahl[i] == 0 || !e.HatErgebnis()) continue;
    const std::uint8_t bit = ErgebnisBit(e) ? 1 : 0;
    if (e.vorherZustand == 0 && bit == 1) {
      switch (t.ereignisTyp[i]) {
        case EreignisMeldung:
          if (kurve != nullptr) {
            std::uint32_t sekunden = 0, rel = 0;
            {
              signale::SperrGriff sperre;
              if (kurve->Fenster() != nullptr) sperre = kurve->Fenster()->Sperren();
              rel = kurve->LetzteRelZeit();
              sekunden = kurve->StartSekunden() + static_cast<std::uint32_t>((std::uint64_t{kurve->StartMs()} + rel) / 1000u);
            }
            if (!core::MeldungVormerken(sekunden, rel, EreignisText(a, i))) {
              core::FehlerProtokoll("EventsPruefen: the pending user-message table is full.");
            }
            kurve->MarkeSetzen(signale::kMarkeEreignis);
            meldung = true;
          }
          break;
        case EreignisSnapShot:
          if (f->SnapShotAktiv()) v.snapshotAnstehend = n - 1;
          break;
        case EreignisSMS:
        case EreignisSMS2:
          SMSWarteschlange().Einreihen(f, t.ereignisTyp[i], EreignisText(a, i));
          break;
        default:
          break;
      }
    }
    e.vorherZustand = bit;
  }
  if (meldung) f->NachrichtPosten(FensterNachricht{WM_ANWENDERMELDUNG, 0, 0, "user"});
}

}  // namespace aufzeichnung
