#pragma once
// The checks, clamps and conversions of the connection dialogs (manage dialog, new-connection
// wizard, the settings dialogs of every interface kind, routing, node picker, stack viewer and
// password prompt). No widgets: the forms read their controls into these functions and show what
// they answer.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "MpiV2.h"
#include "Verbindungen.h"

namespace plc {

// ---- Numbers and addresses ---------------------------------------------------------------------

// The number at the start of a typed text as the dialogs always read it: leading blanks, an
// optional sign, decimal digits; anything else ends it. No digits give 0. Kept within int64.
std::int64_t ZahlAusText(std::string_view text);

// Splits a dotted IPv4 text into its four decimal parts ("%u" each). Parts are read as decimal
// even with leading zeros ("010" is ten). False, `felder` untouched, when the text is no address
// of four parts 0..255 or is 255.255.255.255.
bool IpAdresseInFelder(std::string_view text, std::array<std::string, 4>& felder);
// The address of four typed fields as the record keeps it: each part as its decimal value, so
// "192.168.001.010" is stored as "192.168.1.10" (never read as octal later).
std::string IpAusFeldern(const std::array<std::string, 4>& felder);
// True when the four fields give an address other than 0.0.0.0 and 255.255.255.255 with every
// part 0..255.
bool IpFelderGueltig(const std::array<std::string, 4>& felder);

// ---- Names ---------------------------------------------------------------------------------

// Blanks (and tabs) removed at both ends.
std::string NameTrimmen(std::string_view name);
// Equal without regard to letter case (also for letters beyond ASCII).
bool NamenGleich(std::string_view a, std::string_view b);
// The index of the first entry other than `ausser` whose description equals `name` without
// regard to case; -1 when none.
int VerbindungMitNamen(std::string_view name, int ausser = -1);

// What the wizard's Next does with the typed name.
enum class AssistentErgebnis {
  Anlegen,        // a new connection is made
  NameLeer,       // text 1329, the wizard stays open
  NameVorhanden,  // text 1330, the wizard closes without a new connection
  TabelleVoll,    // text 1771, the wizard closes without a new connection
};
AssistentErgebnis AssistentPruefen(std::string_view name);

// Makes a new record for the wizard, appends it to the table and returns its index (-1 when the
// table is full). All fields start from the defaults, never from what a deleted record left.
int NeueVerbindungAnlegen(const std::string& name, std::uint8_t typ);
// Saves a new record to a fresh file in the connection folder and keeps the path in the record.
// Shows text 1331 with the path when the file could not be written.
bool NeueVerbindungSpeichern(VerbindungsDaten& satz);

// The kinds the wizard offers, in its order: 1, 2, 7, 5, 8 (only with SIMATIC NET), 6, 4.
std::vector<std::uint8_t> AssistentTypen(bool simaticNet);

// What a rename does.
enum class UmbenennenErgebnis { Umbenannt, Unveraendert, NameVorhanden, Leer, UngueltigerIndex };
// Renames entry `index` to the (trimmed) name: an unchanged name does nothing; a name another
// entry has (without regard to case) is refused; otherwise the description is replaced and the
// record rewritten to its file.
UmbenennenErgebnis VerbindungUmbenennen(int index, std::string_view neuerName);
// Deletes the record's file and removes entry `index`; true when the entry was removed (a file
// that cannot be deleted does not keep the entry).
bool VerbindungLoeschen(int index);

// One row of the manage dialog's grid.
struct VerbindungsZeile {
  std::string nummer;        // i + 1
  std::string beschreibung;  // the item text before its last "("
  std::string typName;       // between that "(" and the next ")"
};
std::vector<VerbindungsZeile> VerbindungsZeilen();

// ---- Serial MPI adapter (kind 1) -------------------------------------------------------------

inline constexpr std::array<std::uint32_t, 4> kSeriellBaudraten{19200, 38400, 57600, 115200};
inline constexpr std::array<std::uint32_t, 4> kSeriellHoechsteAdressen{15, 31, 63, 126};
inline constexpr std::array<std::uint32_t, 2> kMpiBusBaudraten{19200, 187500};
inline constexpr std::uint32_t kSeriellTimeoutMin = 2000;

// The list position of a value; `sonst` when the list does not hold it.
int ListenPosition(std::span<const std::uint32_t> liste, std::uint32_t wert, int sonst);
// The list value at a position; `sonst` outside the list.
std::uint32_t ListenWert(std::span<const std::uint32_t> liste, int position, std::uint32_t sonst);

struct SeriellEingabe {
  int comPosition = 0;  // 0 = COM1
  int baudPosition = 0;
  std::string pcAdresse;
  std::string plcAdresse;
  int hoechstePosition = 1;
  std::string timeout;
};
// Reads the controls into the record: COM, BAUDRATE, MPI-PC, MPI-PLC, MPI-H, TIMEOUT (at least
// 2000 ms).
void SeriellUebernehmen(const SeriellEingabe& e, VerbindungsDaten& satz);
std::uint32_t SeriellTimeout(std::string_view getippt);

// ---- COM ports (serial MPI adapter and S5 link) ----------------------------------------------

inline constexpr std::uint32_t kComAnzahl = 10;  // COM1 .. COM10

// The list entry of COM port `com` with the device it opens: text 9301 ("COM3 (/dev/ttyUSB0)"),
// or text 9302, which says that the device is missing, when it is not there.
std::string ComEintragText(std::uint32_t com, const std::string& geraet);

// The devices of COM1 .. COM10 while a dialog edits them. The dialog changes its own copy; Speichern
// writes the changed ones to the settings key that every user of the COM number reads, and
// Zuruecknehmen puts the settings back as they were when the object was made.
class ComZuordnung {
 public:
  ComZuordnung();  // the devices the settings give now
  // The device of COM `com` (1 .. kComAnzahl); empty outside.
  const std::string& Geraet(std::uint32_t com) const;
  // A typed path, blanks at both ends removed; an empty one gives the default device.
  void Setzen(std::uint32_t com, std::string_view pfad);
  // Writes each device that differs from what the settings give; false when the settings file
  // could not be written (text 9307 names it).
  bool Speichern() const;
  bool Zuruecknehmen() const;

 private:
  std::array<std::string, kComAnzahl> anfang_;
  std::array<std::string, kComAnzahl> geraet_;
};

// ---- NetLink (kind 2) ------------------------------------------------------------------------

inline constexpr std::array<std::uint32_t, 4> kNetLinkHoechsteAdressen{15, 31, 63, 128};
struct NetLinkEingabe {
  std::array<std::string, 4> ip;
  int plcPosition = 1;  // list "1".."127"
  int hoechstePosition = 0;
};
void NetLinkUebernehmen(const NetLinkEingabe& e, VerbindungsDaten& satz);
// Text 9651 when the four address fields give no address (a number above 255); else nothing.
std::optional<int> NetLinkPruefen(const NetLinkEingabe& e);

// ---- Ethernet (kind 5) -----------------------------------------------------------------------

struct EthernetEingabe {
  std::array<std::string, 4> ip;
  std::string slot;
  bool s71200 = false;
};
void EthernetUebernehmen(const EthernetEingabe& e, VerbindungsDaten& satz);
// Text 9651 when the four address fields give no address (a number above 255), 9652 when the slot
// is no whole number from 0 to 31 (the connect request has five bits for it: slot 34 would
// reach slot 2); else nothing.
std::optional<int> EthernetPruefen(const EthernetEingabe& e);

// ---- S5 serial (kind 6) ----------------------------------------------------------------------

inline constexpr std::uint32_t kS5TimeoutMin = 2500;
// The time-out the dialog shows: 2500, or the record's value when larger.
std::uint32_t S5TimeoutAnzeige(std::uint32_t gespeichert);
// What the dialog stores: 2500, or the number typed when larger.
std::uint32_t S5Timeout(std::string_view getippt);

// ---- NetLink PRO (kind 7) --------------------------------------------------------------------

struct BaudEintrag {
  const char* text;
  std::uint8_t code;
};
// The baud-rate list of a bus profile (0 MPI, 1 DP); empty for any other profile.
std::span<const BaudEintrag> NetLinkProBaudraten(int profil);
// The code of a list position; 2 (MPI) or 4 (DP) for no valid position.
std::uint8_t NetLinkProBaudCode(int profil, int position);
// The list position of a code; -1 when the list does not hold it.
int NetLinkProBaudPosition(int profil, std::uint8_t code);
inline constexpr std::array<std::uint32_t, 4> kNetLinkProHoechsteAdressen{15, 31, 63, 126};
inline constexpr std::uint32_t kNetLinkProTimeoutMinUs = 3000000;

struct NetLinkProEingabe {
  std::array<std::string, 4> ip;
  std::string cpuAdresse;
  std::string pgAdresse;
  std::string timeoutMs;
  int profilPosition = 0;  // 0 MPI, else DP
  bool keineAutoBaudrate = false;
  int baudPosition = -1;
  int hsaPosition = 1;
  bool eigenerPort = false;
  std::string port;
};
// The checked values, ready to be stored.
struct NetLinkProWerte {
  std::string ip;
  std::uint8_t cpuAdresse = 0;
  std::uint8_t pgAdresse = 0;
  std::uint32_t timeoutUs = kNetLinkProTimeoutMinUs;
  std::uint8_t profil = 0;
  std::uint8_t baudCode = 2;
  bool keineAutoBaudrate = false;
  std::uint8_t hsa = 31;
  std::uint16_t port = 0;
};
// Checks the controls in the dialog's order (address, controller address, PG address); the
// failed check's text number (1684, 1685, 1686), or nothing when all are good.
std::optional<int> NetLinkProPruefen(const NetLinkProEingabe& e, NetLinkProWerte& werte);
std::uint32_t NetLinkProTimeoutUs(std::string_view ms);
std::uint16_t NetLinkProPort(bool eigenerPort, std::string_view getippt);
// Stores checked values in the record; with manual bus parameters they are reset to the
// library's standard values of the profile and baud rate first.
void NetLinkProSpeichern(const NetLinkProWerte& werte, platform::NETLINKPRO_BUS_PARAM_STRUCT busParameter,
                         VerbindungsDaten& satz);

// ---- Routing ---------------------------------------------------------------------------------

struct RoutingEingabe {
  bool aktiv = false;
  int rack = 0;
  int slot = 2;
  bool tcpIp = false;  // connection type: position 1 = TCP/IP, else MPI/DP
  int zielAdresse = 2;
  std::array<std::string, 4> ip;
  std::string subnetzHi;
  std::string subnetzLo;
};
// The text number of the first failed check (1763, 1764, 1765, 1766), or nothing. Only an active
// routing is checked.
std::optional<int> RoutingPruefen(const RoutingEingabe& e);
// Writes the controls into the record's routing target and switch (call only after a successful
// check: a failed check leaves the record untouched).
void RoutingUebernehmen(const RoutingEingabe& e, VerbindungsDaten& satz);
// The controls as the record shows them.
RoutingEingabe RoutingAusSatz(const VerbindungsDaten& satz);

// ---- Node picker -----------------------------------------------------------------------------

// The lines of the node list: from address 0 up to the first byte 0xFF, each address with status
// 0x30 as "MPI %d (Direct)" (the directly attached address), "MPI %d (Pg)" (the own address) or
// "MPI %d".
std::vector<std::string> TeilnehmerZeilen(std::span<const std::uint8_t> status, int direkt, int eigene);
// The number of a line from its first digit on; nothing for a line without digits.
std::optional<int> AdresseAusZeile(std::string_view zeile);

// ---- Stack viewer ----------------------------------------------------------------------------

inline constexpr std::size_t kStackSatzGroesse = 540;
struct StackSatz {
  std::string baustein;       // offset 0
  std::string db1Text;        // 10
  std::string db2Text;        // 20
  std::string unterbrechung;  // 30
  std::uint16_t wert40 = 0;
  std::string aufgerufen;  // 42
  std::uint16_t wert52 = 0;
  std::uint16_t db1 = 0;                // 54
  std::uint16_t db2 = 0;                // 56
  std::uint16_t statusWort = 0;         // 58
  std::array<std::uint32_t, 4> akku{};  // 60..72
  std::array<std::uint32_t, 2> ar{};    // 76, 80
  std::uint8_t ebene = 0;               // 84
};
StackSatz StackSatzLesen(std::span<const std::uint8_t, kStackSatzGroesse> daten);
// All whole records of a dump file; a short tail is ignored. Empty when the file cannot be read.
std::vector<StackSatz> StackDateiLesen(const std::string& pfad);
// "P#%s%lu.%lu": with bit 31 set the area of bits 24..26 ("P", "E", "A", "M", "DBX", "DIX", "L",
// "V"), byte address bits 3..18, bit address bits 0..2.
std::string ZeigerText(std::uint32_t wert);
// The detail lines of one record.
std::vector<std::string> StackDetailZeilen(const StackSatz& s);
// The lines of an S5 stack text file (up to 255 characters each, trailing blanks removed).
std::vector<std::string> S5StackZeilen(const std::string& pfad);

// ---- Password --------------------------------------------------------------------------------

// The 8-byte form of a typed password after all blanks are removed; nothing for an empty text or
// a text the library cannot convert.
std::optional<std::array<std::uint8_t, 8>> PasswortAusEingabe(std::string_view text);

// ---- Interfaces that have no transport here --------------------------------------------------

// True when a failed test ended on the library's "interface not available" answer, or the kind
// is SIMATIC NET without the SIMATIC NET software.
bool SchnittstelleNichtVerfuegbar(int typ, int letztesErgebnis, bool simaticNet);

// The routing label: text 1749 (bold) while routing is active, else 1750.
int RoutingLabelText(const VerbindungsDaten& satz);

// ---- SIMATIC NET -----------------------------------------------------------------------------

// True when the device of the access point (upper case) names a NetLink, Ethernet or TCP/IP
// interface, which this connection kind cannot use.
bool SimaticNetGeraetUngeeignet(std::string_view geraet);

}  // namespace plc
