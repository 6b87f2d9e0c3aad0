#pragma once
// The trigger soft controller: an S7 controller engine of its own (SteuerungsKern, a separate
// instance from the simulated controller of simulator connections) that runs MC7 blocks.
//
// Blocks are loaded as block files and decoded once into an instruction list; a cycle runs OB1
// over that list without allocating. A cycle copies the peripheral inputs into the input image
// first and the output image to the peripheral outputs last. Timers run on the clock the owner
// sets (the recording's clock); counters and timers 0..255.
//
// Calls pass parameter lists of area-crossing pointers; a called FC reads and writes its
// parameters through them, the V area (0x87) being the caller's local data. Address registers,
// register- and memory-indirect operands, and the system functions READ_CLK (SFC 1, the
// controller clock as DATE_AND_TIME) and TIME_TCK (SFC 64) are there for the recording blocks.
//
// Every memory access is checked against its area: a read past an area gives 0 and a write past
// it writes nothing (both counted in Zugriffsfehler()). UC of a block that is not loaded does
// nothing. The instructions compute what an S7-300 computes (two accumulators, the status word
// as the statement-list manual's tables give it); a programming error such as an invalid BCD
// number stops the controller, as it stops one without an error block. Not locked: one owner
// feeds it (the recording), as the controller library was.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "SteuerungsKern.h"

namespace platform::softsps {

namespace detail {
// A decoded instruction.
enum class Art : std::uint8_t {
  Nop, Bit, BitZeit, BitZaehler, StatusBit, Zuw, Setzen, Ruecksetzen, FP, FN, KlAuf, KlZu, OderOhne,
  Not, Set, Clr, Save, LadenKonst, Laden, Transfer, LadenStw, TransferStw, LadenZeit, LadenZeitBcd,
  LadenZaehler, LadenZaehlerBcd, ZeitStart, ZeitRuecksetzen, ZeitFreigabe, ZaehlerVor, ZaehlerRueck,
  ZaehlerSetzen, ZaehlerRuecksetzen, VglI, VglD, VglR, ArithI, ArithD, ArithR, RealFunktion,
  PlusKonst, WortLogik, Schieben, Wandeln, Bcd, Tak, Push, Pop, Inc, Dec, Sprung, Schleife,
  Sprungliste, BE, BEA, BEB, Aufruf, AufrufBedingt, Auf, AufIndirekt, AdressRegister, Sfc,
  LadenParameterZeiger,
};

// How an operand is addressed: directly, through an address register (area-internal: the area
// from the instruction; area-crossing: from the register), through a pointer in memory, or as a
// parameter of the running FC (through the caller's parameter list).
enum class Modus : std::uint8_t {
  Direkt, Ar1Intern, Ar2Intern, Ar1Bereich, Ar2Bereich, Speicher, Parameter,
};

struct Befehl {
  Art art = Art::Nop;
  std::uint8_t fkt = 0;      // logic function, comparison, arithmetic, timer kind, ...
  std::uint8_t bereich = 0;  // area
  std::uint8_t bit = 0;
  std::uint8_t breite = 0;   // bytes; for a call the number of parameters
  Modus modus = Modus::Direkt;
  std::uint32_t adresse = 0; // byte address, timer/counter number, block key
  std::uint32_t wert = 0;    // constant; the offset of an indirect operand (bits); a call's first parameter
  std::int32_t ziel = -1;    // jump target (instruction index)
};
}  // namespace detail

class SoftSps {
 public:
  using Uhr = std::function<std::uint32_t()>;

  SoftSps();

  // Removes every loaded block and goes to STOP (memory stays).
  void BausteineLoeschen();
  // Loads one block file (with its 'pp' header). A block of the same type and number is
  // replaced. After the controller was started, the first load removes every earlier block:
  // a new program replaces the old one. False (nothing loaded) for a damaged file, a wrong
  // checksum, an unknown instruction or a jump that does not land on an instruction.
  bool BausteinLaden(std::uint8_t typ, std::uint16_t nummer, const std::uint8_t* datei,
                     std::size_t laenge);
  bool BausteinVorhanden(std::uint8_t typ, std::uint16_t nummer) const;

  void Starten();
  void Stoppen();
  bool ImRun() const { return kern_.ImRun(); }

  // One cycle: input image from the peripheral inputs, OB1, output image to the peripheral
  // outputs. Nothing while in STOP. A cycle that runs more than a million instructions (an endless
  // loop) is cut off and the controller goes to STOP, as a cycle-time watchdog would.
  void Zyklus();

  void UhrSetzen(Uhr uhr);  // empty: platform::TickMs
  // The controller's date and time for READ_CLK, in milliseconds since 1970-01-01 00:00 as the
  // controller shows it (no time zone). Empty: the PC's local time.
  using Datumsuhr = std::function<std::int64_t()>;
  void DatumsuhrSetzen(Datumsuhr uhr) { datumsuhr_ = std::move(uhr); }
  // The PC's local date and time in that form.
  static std::int64_t PcDatumsuhrMs();

  simulator::SteuerungsKern& Kern() { return kern_; }
  std::uint64_t Zugriffsfehler() const { return zugriffsFehler_; }

  // The soft controller's state of timer/counter `nummer` (for tests and the information call).
  bool ZeitLaeuft(std::uint16_t nummer) const;

  // The address registers.
  std::uint32_t Ar1() const { return ar1_; }
  std::uint32_t Ar2() const { return ar2_; }

  // The accumulators and the status word (bit 0 /FC, 1 RLO, 2 STA, 3 OR, 4 OS, 5 OV, 6 CC 0,
  // 7 CC 1, 8 BR) as they stand now.
  struct Register {
    std::uint32_t akku1 = 0, akku2 = 0;
    std::uint16_t statuswort = 0;
  };
  Register Zustand() const;
  // Called after every instruction a cycle runs, with the block (type << 16 | number), the index
  // of the instruction in it and the registers after it. Empty: none (the cycle then runs
  // without the check).
  using Beobachter = std::function<void(std::uint32_t baustein, std::size_t befehl, const Register&)>;
  void BeobachterSetzen(Beobachter b) { beobachter_ = std::move(b); }

  // One entry of the block stack: the block (type << 16 | number), the data blocks open in it and
  // the index of the instruction it stands at (for a caller: its call).
  struct StapelEintrag {
    std::uint32_t baustein = 0;
    std::uint16_t db = 0, di = 0;
    std::uint32_t befehl = 0;
  };
  // What a fault that stopped the controller in a cycle (the watchdog, a programming error) left:
  // the block stack from OB1 to the block that ran, and the registers then. Empty when the
  // controller was stopped from outside; a start clears it.
  struct StopBild {
    std::vector<StapelEintrag> stapel;
    Register register_;
  };
  const StopBild& LetzterStop() const { return stopBild_; }

  using Befehl = detail::Befehl;
  struct Klammer {
    bool vke, er, oder;
    std::uint8_t art;
  };

 private:
  struct Programm {
    std::vector<Befehl> befehle;
    std::vector<std::uint32_t> parameter;  // the pointers of every call's parameter list
    std::uint16_t lokaldaten = 0;  // bytes of local data (header bytes 32-33)
  };
  struct Zeit {
    std::uint32_t start = 0, dauer = 0;
    std::uint16_t s5 = 0;
    std::uint8_t art = 0;
    bool laeuft = false, q = false, flanke = false, frFlanke = false, freigabe = false;
  };
  struct Zaehler {
    std::uint16_t wert = 0;
    bool fZv = false, fZr = false, fS = false;
  };

  template <bool kBeobachtet>
  void Ausfuehren(const Programm& p, std::uint32_t baustein, int tiefe);
  void Programmfehler();
  std::uint8_t* Bereich(std::uint8_t bereich, std::uint32_t adresse, std::uint32_t anzahl);
  // The memory an indirect or parameter operand reaches: false (counted as an access fault) when
  // the pointer leads nowhere or a byte access is not on a byte boundary.
  bool Adressieren(const Befehl& b, bool schreiben, std::uint8_t* bereich, std::uint32_t* adresse,
                   std::uint8_t* bit);
  // An area-crossing pointer as area and bit address (false: no area in it).
  bool ZeigerAufloesen(std::uint32_t zeiger, bool schreiben, std::uint8_t* bereich, std::uint32_t* bitAdresse) const;
  void SystemfunktionAusfuehren(const Befehl& b, const std::uint32_t* parameter);
  bool ParameterZeiger(std::uint32_t wortVersatz, std::uint32_t* zeiger) const;
  std::uint32_t Lesen(std::uint8_t bereich, std::uint32_t adresse, std::uint32_t anzahl);
  void Schreiben(std::uint8_t bereich, std::uint32_t adresse, std::uint32_t anzahl, std::uint32_t wert);
  bool BitLesen(std::uint8_t bereich, std::uint32_t adresse, std::uint8_t bit);
  void BitSchreiben(std::uint8_t bereich, std::uint32_t adresse, std::uint8_t bit, bool wert);
  void ZeitAktualisieren(Zeit& z);

  simulator::SteuerungsKern kern_;
  std::map<std::uint32_t, Programm> bausteine_;  // key: type << 16 | number
  // The data-block registers (DB and DI; 0 none open) and the local data of the running block
  // inside the local stack; a call gets its own local data behind the caller's, and the caller's
  // registers and local data are back when it returns.
  std::uint16_t dbRegister_ = 0, diRegister_ = 0;
  std::vector<std::uint8_t> lokalStapel_ = std::vector<std::uint8_t>(65536, 0);
  std::uint32_t lokalBasis_ = 0, lokalGroesse_ = 0;
  // The caller's local data (the V area of the running block) and the parameter list of the call
  // that started it (none in OB1).
  std::uint32_t vorBasis_ = 0, vorGroesse_ = 0;
  const std::uint32_t* parameter_ = nullptr;
  std::size_t parameterAnzahl_ = 0;
  std::uint32_t ar1_ = 0, ar2_ = 0;
  Datumsuhr datumsuhr_;
  bool nachStartGeladen_ = false;
  std::array<Zeit, 256> zeiten_{};
  std::array<Zaehler, 256> zaehler_{};
  Uhr uhr_;
  std::uint32_t jetzt_ = 0;
  std::uint64_t zugriffsFehler_ = 0;
  std::uint32_t schritte_ = 0;  // instructions run in this cycle (watchdog)
  // status word and accumulators
  // er_ is /FC, the first-check bit: false at the start of a logic string.
  bool vke_ = false, er_ = false, sta_ = false, oder_ = false, ov_ = false, os_ = false, cc0_ = false,
       cc1_ = false, br_ = false;
  std::uint32_t akku1_ = 0, akku2_ = 0;
  Beobachter beobachter_;
  std::vector<StapelEintrag> aufrufe_;  // the blocks running now, OB1 first
  StopBild stopBild_;
  void StopFesthalten();
};

}  // namespace platform::softsps
