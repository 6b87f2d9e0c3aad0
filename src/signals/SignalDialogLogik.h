#pragma once
// What the new-signal dialog and the signal properties dialog decide, without widgets: which
// controls a data type enables, the preview of a series of operands, the checks of the new-signal
// dialog in their order, and the conversion between a signal's settings and the texts and flags
// of the properties dialog. The forms read their controls into these functions and show what
// they answer.
//
// Nothing here knows the connection table: the forms pass in the connection id and kind they
// looked up.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace signale {

class FensterDaten;
class GraphClass;

// Most foreground signals in one window.
inline constexpr std::uint32_t kMaxFensterKurven = 99;
// The connection kind of an S5 controller (its data blocks count in words).
inline constexpr int kVerbindungswegS5 = 6;

// Texts of the checks that the two dialogs show.
inline constexpr int kTextPeripherieEingangS5 = 1631;
inline constexpr int kTextDbBitByteS5 = 1632;
inline constexpr int kTextPeripherieAusgang = 1419;
inline constexpr int kTextOperandUngueltig = 1420;
inline constexpr int kTextKeinDatentyp = 1421;
inline constexpr int kTextKeineVerbindung = 1422;
inline constexpr int kTextKeineDbNummer = 1423;
inline constexpr int kTextOperandVorhanden = 1424;  // %s operand
inline constexpr int kTextAnzahlUngueltig = 9950;   // %d most signals of a series
inline constexpr int kTextFensterVoll = 9951;       // %d most signals of a window
inline constexpr int kTextEigenschaftenKeinTyp = 1217;
inline constexpr int kTextEigenschaftenKeineVerbindung = 1218;

// ---- Enable rules by data type ------------------------------------------------------------------

// The hexadecimal display exists for BYTE, WORD and DWORD only.
bool HexErlaubt(int typ);

// The controls of the arithmetic page that a type leaves enabled.
struct ArithmetikFreigabe {
  bool bitsIgnorieren = false;  // the five radio buttons
  bool schieben = false;        // count and direction
  bool addition = false;
  bool normierung = false;  // limits and polarity
  bool operator==(const ArithmetikFreigabe&) const = default;
};
// Bits, shift and addition for every integer type, scaling for INT only; BOOL none of them;
// FLOAT only the addition. While the window records, nothing.
ArithmetikFreigabe ArithmetikFreigabeFuer(int typ, bool aufzeichnend);

// What the window's recording locks in the properties dialog besides the arithmetic: the type,
// the connection with its edit button, the display size and the measured-point table.
struct EigenschaftenFreigabe {
  bool datentyp = true;
  bool verbindung = true;
  bool darstellung = true;
  bool messwerte = true;
  bool yAutomatik = true;  // the automatic y axis box (a BOOL signal always scales itself)
};
EigenschaftenFreigabe EigenschaftenFreigabeFuer(int typ, bool aufzeichnend);

// ---- Operands of the new-signal dialog ----------------------------------------------------------

bool IstPeripherieAusgang(std::uint16_t kennung);     // 0x4101, 0x4201, 0x4301
bool IstDatenbausteinOperand(std::uint16_t kennung);  // 0x7001 .. 0x7301

// An operand as the user typed it: blanks removed, upper case, and the form "DBm.DBWn" split into
// the operand "DBWn" and the data-block number text "m".
struct OperandEingabe {
  std::string operand;
  std::string dbNummer;  // only from the "DBm." form; empty otherwise
};
OperandEingabe OperandBereinigen(std::string_view text);

// The operand parsed as the dialog needs it.
struct OperandInfo {
  bool gueltig = false;
  std::uint16_t kennung = 0;
  std::uint16_t nummer = 0;
  std::uint16_t byteBreite = 0;
};
OperandInfo OperandPruefen(std::string_view operand);

// The number of a series field: digits only, 1..kMaxFensterKurven; nothing for any other text
// (also for numbers too large to hold).
std::optional<int> AnzahlLesen(std::string_view text);

// How many entries a series of `gewuenscht` gets in a window that holds `kurvenAnzahl` signals:
// the window never goes past kMaxFensterKurven.
int SerienLaenge(int gewuenscht, std::uint32_t kurvenAnzahl);

// The preview of a series: "MW 10", "MW 12", ... or for bits "M 1.6", "M 1.7", "M 2.0", ...
// `byteBreite` from the operand's parse; `s5Datenbaustein` for a data-block operand of an S5
// connection (word addresses). Addresses beyond 65535 end the series.
std::vector<std::string> VorschauEintraege(std::string_view operand, std::uint16_t byteBreite, int anzahl,
                                           bool s5Datenbaustein);

// ---- The checks of the new-signal dialog --------------------------------------------------------

// A signal that already exists in the window, for the duplicate check.
struct VorhandeneKurve {
  std::string operand;
  std::uint32_t connectionId = 0;
  std::uint16_t dbNr = 0;
};
std::vector<VorhandeneKurve> VorhandeneKurven(const FensterDaten& fenster);

// What the dialog's controls hold when OK is pressed.
struct NeueKurveEingabe {
  std::string operand;
  std::string dbNummer;
  std::string typName;  // empty: no type selected
  bool verbindungGewaehlt = false;
  std::uint32_t connectionId = 0;
  int verbindungsweg = -1;  // the selected connection's kind
  bool hexFreigegeben = false;
  bool hex = false;
  bool klein = false;
  bool mehrfach = false;
  std::string anzahl;  // the series count text
};

// What the caller gets.
struct NeueKurveErgebnis {
  std::uint32_t connectionId = 0;
  std::uint16_t dbNr = 0;
  std::uint16_t datenTyp = 0;
  bool hex = false;
  std::uint16_t kennung = 0;
  bool klein = false;
  std::string operand;
  std::vector<std::string> operanden;  // blanks removed, e.g. "MW10", "M1.7"
};

// Which control gets the focus after a refused entry.
enum class NeueKurveFeld { Keines, Operand, Datentyp, Verbindung, DbNummer, Anzahl };

struct NeueKurvePruefung {
  int textNr = 0;  // 0: accepted
  NeueKurveFeld fokus = NeueKurveFeld::Keines;
  std::string argument;  // the text's argument where it has one
  int zahlArgument = 0;
  NeueKurveErgebnis ergebnis;  // filled when accepted
};

// The checks in their order; the first that fails decides.
NeueKurvePruefung NeueKurvePruefen(const NeueKurveEingabe& e, const std::vector<VorhandeneKurve>& vorhanden);

// ---- The properties dialog ----------------------------------------------------------------------

// The title line: "DB10.DBW4", "MW10(2)", "MW10, \"Pumpe\"".
std::string KurvenTitel(const GraphClass& k);
// "OpKennung=0x..\nByteAdr=.., Bit=.., Breite=.., DB-Nr=.."
std::string OperandInfoText(const GraphClass& k);

// A number as the dialog shows it: the value rounded to a 32-bit float, shortest text.
std::string ZahlText(double wert);
// A number as the dialog reads it: the leading number of the text (blanks before it allowed);
// 0 when there is none.
double TextZuZahl(std::string_view text);
long long TextZuGanzzahl(std::string_view text);
// `text` cut to `laenge` characters (UTF-8 characters, never inside one).
std::string TextKuerzen(std::string_view text, std::size_t laenge);

// The contents of the dialog's controls.
struct EigenschaftenWerte {
  std::string typName;  // empty: none selected
  bool hex = false;
  bool hexFreigegeben = false;
  std::uint32_t farbe = 0;
  int linienStaerke = 2;
  bool messpunkte = true;
  std::string bemerkung, einheit, symbol;
  bool verbindungGewaehlt = false;
  std::uint32_t connectionId = 0;
  bool yAuto = true;
  std::string yMin, yMax;
  bool klein = false;
  int bitsIgnorieren = 0;  // 0..4
  std::string schieben;    // count text
  bool links = false;
  std::string addition, untereGrenze, obereGrenze;
  bool bipolar = false;
};

// What the dialog shows when it opens.
EigenschaftenWerte EigenschaftenLesen(const GraphClass& k);
// The check on OK: 0, or the text to show (no type 1217, no connection 1218).
int EigenschaftenPruefen(const EigenschaftenWerte& w);
// Writes the values into the signal (after a passed check). Also makes the colour the next new
// signal's colour.
void EigenschaftenUebernehmen(const EigenschaftenWerte& w, GraphClass& k);

}  // namespace signale
