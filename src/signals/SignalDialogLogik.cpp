#include "SignalDialogLogik.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Brasko.h"
#include "Datentypen.h"
#include "Einstellungen.h"
#include "FensterDaten.h"
#include "Sprachen.h"
#include "GraphClass.h"

namespace signale {

namespace {

bool IstZiffer(char c) { return c >= '0' && c <= '9'; }

std::string_view OhneFuehrendeLeerzeichen(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  return t;
}

// The number from the first digit of a text on ("DB10" gives 10); nothing without a digit or
// beyond 16 bits.
std::optional<std::uint16_t> ZahlAbErsterZiffer(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && !IstZiffer(t[i])) ++i;
  if (i == t.size()) return std::nullopt;
  std::uint32_t n = 0;
  for (; i < t.size() && IstZiffer(t[i]); ++i) {
    n = n * 10 + static_cast<std::uint32_t>(t[i] - '0');
    if (n > 0xFFFF) return std::nullopt;
  }
  return static_cast<std::uint16_t>(n);
}

}  // namespace

// ---- Enable rules ----------------------------------------------------------------------------

bool HexErlaubt(int typ) { return typ == core::TypBYTE || typ == core::TypWORD || typ == core::TypDWORD; }

ArithmetikFreigabe ArithmetikFreigabeFuer(int typ, bool aufzeichnend) {
  ArithmetikFreigabe f;
  if (aufzeichnend) return f;
  f.bitsIgnorieren = f.schieben = f.addition = true;
  if (typ == core::TypBOOL || typ == core::TypFLOAT) {
    f.bitsIgnorieren = f.schieben = f.addition = false;
    if (typ == core::TypFLOAT) f.addition = true;
  }
  f.normierung = typ == core::TypINT;
  return f;
}

EigenschaftenFreigabe EigenschaftenFreigabeFuer(int typ, bool aufzeichnend) {
  EigenschaftenFreigabe f;
  f.datentyp = f.verbindung = f.darstellung = !aufzeichnend;
  f.messwerte = !aufzeichnend;
  f.yAutomatik = typ != core::TypBOOL;
  return f;
}

// ---- Operands ----------------------------------------------------------------------------------

bool IstPeripherieAusgang(std::uint16_t k) { return k == 0x4101 || k == 0x4201 || k == 0x4301; }
bool IstDatenbausteinOperand(std::uint16_t k) {
  return k == 0x7001 || k == 0x7101 || k == 0x7201 || k == 0x7301;
}

OperandEingabe OperandBereinigen(std::string_view text) {
  std::string t;
  for (char c : text) {
    if (c == ' ') continue;
    t += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  OperandEingabe e;
  // "DB10.DBW4": the operand is what follows the point, the data block what precedes it.
  if (t.size() > 3 && t.compare(0, 2, "DB") == 0 && IstZiffer(t[2])) {
    const auto punkt = t.find('.');
    if (punkt != std::string::npos && punkt + 1 < t.size() && !IstZiffer(t[punkt + 1])) {
      e.dbNummer = t.substr(2, punkt - 2);
      e.operand = t.substr(punkt + 1);
      return e;
    }
  }
  e.operand = t;
  return e;
}

OperandInfo OperandPruefen(std::string_view operand) {
  OperandInfo i;
  std::uint16_t db = 0;
  i.gueltig = !operand.empty() && core::OperandZerlegen(operand, i.kennung, i.nummer, i.byteBreite, db);
  if (!i.gueltig) i.kennung = 0;
  return i;
}

std::optional<int> AnzahlLesen(std::string_view text) {
  text = OhneFuehrendeLeerzeichen(text);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty() || text.size() > 3) return std::nullopt;
  int n = 0;
  for (char c : text) {
    if (!IstZiffer(c)) return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > static_cast<int>(kMaxFensterKurven)) return std::nullopt;
  return n;
}

int SerienLaenge(int gewuenscht, std::uint32_t kurvenAnzahl) {
  if (gewuenscht <= 0 || kurvenAnzahl >= kMaxFensterKurven) return 0;
  const int frei = static_cast<int>(kMaxFensterKurven - kurvenAnzahl);
  return gewuenscht > frei ? frei : gewuenscht;
}

std::vector<std::string> VorschauEintraege(std::string_view operand, std::uint16_t byteBreite, int anzahl,
                                           bool s5Datenbaustein) {
  std::vector<std::string> liste;
  if (operand.empty() || anzahl <= 0) return liste;
  std::size_t ziffer = 0;
  while (ziffer < operand.size() && !IstZiffer(operand[ziffer])) ++ziffer;
  const std::string buchstaben(operand.substr(0, ziffer));
  const std::string_view zahl = operand.substr(ziffer);

  long byte = 0;
  std::size_t i = 0;
  for (; i < zahl.size() && IstZiffer(zahl[i]); ++i) {
    byte = byte * 10 + (zahl[i] - '0');
    if (byte > 0xFFFF) return liste;
  }
  const bool bitReihe = i + 1 < zahl.size() && zahl[i] == '.' && IstZiffer(zahl[i + 1]);
  long bit = bitReihe ? std::atol(std::string(zahl.substr(i + 1)).c_str()) : 0;
  if (bitReihe && bit > 7) return liste;

  long schritt = byteBreite;
  if (s5Datenbaustein && byteBreite > 1) schritt = byteBreite / 2;

  char puffer[64];
  for (int n = 0; n < anzahl; ++n) {
    if (byte > 0xFFFF) break;
    if (bitReihe) {
      std::snprintf(puffer, sizeof puffer, "%s %ld.%ld", buchstaben.c_str(), byte, bit);
      if (++bit > 7) {
        bit = 0;
        ++byte;
      }
    } else {
      std::snprintf(puffer, sizeof puffer, "%s %ld", buchstaben.c_str(), byte);
      byte += schritt;
    }
    liste.emplace_back(puffer);
  }
  return liste;
}

// ---- The checks of the new-signal dialog ------------------------------------------------------

std::vector<VorhandeneKurve> VorhandeneKurven(const FensterDaten& fenster) {
  std::vector<VorhandeneKurve> v;
  for (std::uint32_t i = 0; i < fenster.KurvenAnzahl(); ++i) {
    const GraphClass* k = fenster.Kurve(i);
    v.push_back({k->Operand, k->ConnectionID, k->DBNr});
  }
  return v;
}

NeueKurvePruefung NeueKurvePruefen(const NeueKurveEingabe& e, const std::vector<VorhandeneKurve>& vorhanden) {
  NeueKurvePruefung p;
  auto ablehnen = [&p](int nr, NeueKurveFeld fokus) {
    p.textNr = nr;
    p.fokus = fokus;
    return p;
  };

  // Texts without blanks; the operand parsed.
  const OperandEingabe op = OperandBereinigen(e.operand);
  std::string dbText;
  for (char c : e.dbNummer) {
    if (c != ' ') dbText += c;
  }
  if (dbText.empty()) dbText = op.dbNummer;
  const OperandInfo info = OperandPruefen(op.operand);
  const bool s5 = e.verbindungsweg == kVerbindungswegS5;
  const std::uint16_t k = info.kennung;

  // Operands the connection cannot read.
  if (s5 && (k == 0x3101 || k == 0x3201 || k == 0x3301))
    return ablehnen(kTextPeripherieEingangS5, NeueKurveFeld::Keines);
  if (s5 && (k == 0x7001 || k == 0x7101)) return ablehnen(kTextDbBitByteS5, NeueKurveFeld::Keines);
  if (IstPeripherieAusgang(k)) return ablehnen(kTextPeripherieAusgang, NeueKurveFeld::Keines);
  // An operand that does not parse, or a local one.
  if (!info.gueltig || op.operand.front() == 'L')
    return ablehnen(kTextOperandUngueltig, NeueKurveFeld::Operand);
  // Type and connection.
  const int typ = core::TypNameZuCode(e.typName);
  if (e.typName.empty() || typ == core::TypUnbekannt)
    return ablehnen(kTextKeinDatentyp, NeueKurveFeld::Datentyp);
  if (!e.verbindungGewaehlt) return ablehnen(kTextKeineVerbindung, NeueKurveFeld::Verbindung);
  // The data block of a data-block operand.
  const bool datenbaustein = IstDatenbausteinOperand(k);
  std::uint16_t dbNr = 0;
  if (datenbaustein) {
    const auto nr = ZahlAbErsterZiffer(dbText);
    if (!nr) return ablehnen(kTextKeineDbNummer, NeueKurveFeld::DbNummer);
    dbNr = *nr;
  }
  // The same operand on the same connection (and data block) already in the window.
  for (const VorhandeneKurve& v : vorhanden) {
    if (v.operand == op.operand && v.connectionId == e.connectionId && (!datenbaustein || v.dbNr == dbNr)) {
      p.argument = op.operand;
      return ablehnen(kTextOperandVorhanden, NeueKurveFeld::Operand);
    }
  }
  // A series: a count the window can take.
  std::vector<std::string> operanden;
  if (e.mehrfach) {
    const auto anzahl = AnzahlLesen(e.anzahl);
    if (!anzahl) {
      p.zahlArgument = static_cast<int>(kMaxFensterKurven);
      return ablehnen(kTextAnzahlUngueltig, NeueKurveFeld::Anzahl);
    }
    const int n = SerienLaenge(*anzahl, static_cast<std::uint32_t>(vorhanden.size()));
    if (n == 0) {
      p.zahlArgument = static_cast<int>(kMaxFensterKurven);
      return ablehnen(kTextFensterVoll, NeueKurveFeld::Anzahl);
    }
    for (std::string eintrag : VorschauEintraege(op.operand, info.byteBreite, n, s5 && datenbaustein)) {
      std::erase(eintrag, ' ');
      operanden.push_back(std::move(eintrag));
    }
    // A bit number above 7 gives no series.
    if (operanden.empty()) return ablehnen(kTextOperandUngueltig, NeueKurveFeld::Operand);
  } else {
    operanden.push_back(op.operand);
  }

  // The results.
  NeueKurveErgebnis& r = p.ergebnis;
  r.operanden = std::move(operanden);
  r.operand = op.operand;
  r.kennung = k;
  r.datenTyp = static_cast<std::uint16_t>(typ);
  r.dbNr = dbNr;
  r.connectionId = e.connectionId;
  r.hex = e.hexFreigegeben && e.hex;
  r.klein = e.klein;
  return p;
}

// ---- The properties dialog ---------------------------------------------------------------------

std::string KurvenTitel(const GraphClass& k) {
  std::string t;
  if (!k.Operand.empty() && k.Operand.front() == 'D') t = "DB" + std::to_string(k.DBNr) + ".";
  t += k.Operand;
  if (k.KopieNummer > 1) t += "(" + std::to_string(k.KopieNummer) + ")";
  if (!k.Symbol.empty()) t += ", \"" + k.Symbol + "\"";
  return t;
}

std::string OperandInfoText(const GraphClass& k) {
  return core::SprachTextF(9511, static_cast<unsigned>(k.Kennung), static_cast<int>(k.ByteAdresse),
                          static_cast<int>(k.BitAdresse), static_cast<int>(k.Breite), static_cast<int>(k.DBNr));
}

std::string ZahlText(double wert) { return platform::U_FloatToStr(static_cast<float>(wert)); }

double TextZuZahl(std::string_view text) {
  text = OhneFuehrendeLeerzeichen(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double d = 0.0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), d);
  if (r.ec != std::errc() || !std::isfinite(d)) return 0.0;
  return d;
}

long long TextZuGanzzahl(std::string_view text) {
  text = OhneFuehrendeLeerzeichen(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  long long n = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), n);
  return r.ec == std::errc() ? n : 0;
}

std::string TextKuerzen(std::string_view text, std::size_t laenge) {
  std::size_t zeichen = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (zeichen == laenge) return std::string(text.substr(0, i));
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    ++zeichen;
  }
  return std::string(text);
}

EigenschaftenWerte EigenschaftenLesen(const GraphClass& k) {
  EigenschaftenWerte w;
  w.typName = core::TypCodeZuName(static_cast<int>(k.D));
  w.hex = k.Hex;
  w.hexFreigegeben = HexErlaubt(static_cast<int>(k.D));
  w.farbe = k.Color;
  w.linienStaerke = k.LD < 1 ? 1 : (k.LD > 10 ? 10 : static_cast<int>(k.LD));
  w.messpunkte = k.MP;
  w.bemerkung = k.Description;
  w.einheit = k.Unity;
  w.symbol = k.Symbol;
  w.connectionId = k.ConnectionID;
  w.verbindungGewaehlt = k.ConnectionID != 0;
  w.yAuto = k.YAuto || k.D == core::TypBOOL;
  w.yMin = ZahlText(k.YMin);
  w.yMax = ZahlText(k.YMax);
  w.klein = k.Small;
  w.bitsIgnorieren = k.BitsIgnore >= 1 && k.BitsIgnore <= 4 ? static_cast<int>(k.BitsIgnore) : 0;
  w.links = k.BitsShift < 0;
  if (k.BitsShift != 0) {
    const std::int64_t betrag = k.BitsShift < 0 ? -std::int64_t{k.BitsShift} : std::int64_t{k.BitsShift};
    w.schieben = std::to_string(static_cast<std::uint16_t>(betrag));
  }
  w.addition = k.AddToSignal != 0.0 ? ZahlText(k.AddToSignal) : "0";
  w.untereGrenze = ZahlText(k.UGR);
  w.obereGrenze = ZahlText(k.OGR);
  w.bipolar = k.Bipolar;
  return w;
}

int EigenschaftenPruefen(const EigenschaftenWerte& w) {
  if (w.typName.empty()) return kTextEigenschaftenKeinTyp;
  if (!w.verbindungGewaehlt) return kTextEigenschaftenKeineVerbindung;
  return 0;
}

void EigenschaftenUebernehmen(const EigenschaftenWerte& w, GraphClass& k) {
  // The communication thread reads the conversion and display settings while it stores samples.
  signale::SperrGriff sperre;
  if (k.Fenster() != nullptr) sperre = k.Fenster()->Sperren();
  k.LA = 1;
  k.Hex = w.hexFreigegeben && w.hex;
  const int typ = core::TypNameZuCode(w.typName);
  if (typ != core::TypUnbekannt) k.D = static_cast<std::uint32_t>(typ);
  k.ConnectionID = w.connectionId;
  k.SetKlein(w.klein);
  k.Color = w.farbe;
  k.LD = static_cast<std::uint32_t>(w.linienStaerke < 1 ? 1 : (w.linienStaerke > 10 ? 10 : w.linienStaerke));
  k.MP = w.messpunkte;
  k.Description = TextKuerzen(w.bemerkung, kTextFeldLaenge);
  k.Unity = TextKuerzen(w.einheit, kTextFeldLaenge);
  k.Symbol = TextKuerzen(w.symbol, kTextFeldLaenge);

  k.YAuto = w.yAuto;
  k.YMin = TextZuZahl(w.yMin);
  k.YMax = TextZuZahl(w.yMax);
  if (k.YMin == 0.0 && k.YMax == 0.0) k.YAuto = true;

  k.BitsIgnore =
      static_cast<std::uint32_t>(w.bitsIgnorieren >= 0 && w.bitsIgnorieren <= 4 ? w.bitsIgnorieren : 0);
  long long schieben = TextZuGanzzahl(w.schieben);
  if (schieben < 0) schieben = -schieben;
  if (schieben > 99) schieben = 99;  // the field holds two digits
  k.BitsShift = static_cast<std::int32_t>(w.links ? -schieben : schieben);
  if (k.D == core::TypBOOL) k.BitsShift = 0;
  k.AddToSignal = TextZuZahl(w.addition);
  k.UGR = TextZuZahl(w.untereGrenze);
  k.OGR = TextZuZahl(w.obereGrenze);
  k.Bipolar = w.bipolar;

  core::Globals().LastColor = w.farbe;
}

}  // namespace signale
