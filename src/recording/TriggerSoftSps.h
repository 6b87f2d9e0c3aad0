#pragma once
// The trigger soft controller as the recording uses it: the soft-controller library bound by name
// at start, the OB1 that calls the window's conditions, compiling OB1 and the conditions
// (FC1..FC12.AWL of the window folder) with the statement-list compiler, loading and starting
// them, and per sample: the recorded value into the controller's memory and one cycle.
//
// Threads. Binding, compiling and loading run in the GUI thread while no recording runs; values
// and cycles come from the communication thread (or the GUI thread during an offline fetch). One
// recording at a time feeds the controller, so it has no lock; only the binding itself is an
// atomic, so that a thread that asks never sees half a binding.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace aufzeichnung {

// What the soft controller needs of the active signal window: its folder, its recording mode and
// the condition part of its trigger settings. The window fills it from its trigger settings.
struct SoftSpsFenster {
  std::string ordner;                    // the window folder (a missing trailing '/' is added)
  std::uint32_t aufzeichnungsModus = 0;  // 0 scan-exact, 1..3 cycle-exact
  bool englischeSyntax = false;          // conditions in English mnemonics (A I 0.0)
  // Per event row (index = row - 1; rows 11 and 12 are hidden ones): the watched condition
  // (0 none, k = FCk) and the event type (0 none).
  std::array<std::uint8_t, 12> bedingungsWahl{};
  std::array<std::uint8_t, 12> ereignisTyp{};
  bool startB = false;     // statement-list recording trigger
  std::int32_t stopB = 0;  // stop condition number (the dialog writes -1)

  bool Abtastgenau() const { return aufzeichnungsModus == 0; }
};

inline constexpr int kAnzahlBedingungen = 12;

// Whether condition FC n (1..12) is used by the window.
bool BedingungVerwendet(const SoftSpsFenster& fenster, int n);

// "<folder>FC<n>.AWL", "<folder>FC<n>.MC7", "<folder>OB1.AWL", "<folder>OB1.MC7".
std::string BedingungsQuelle(const SoftSpsFenster& fenster, int n);
std::string BedingungsBaustein(const SoftSpsFenster& fenster, int n);
std::string Ob1Quelle(const SoftSpsFenster& fenster);
std::string Ob1Baustein(const SoftSpsFenster& fenster);

// ---- Binding
// Binds all fifteen functions of the library; when one is missing (or the library cannot be
// loaded) nothing stays bound and the result is false, without a message. True at once when
// already bound.
bool KelvoS7AG_DLLLaden();
void KelvoS7AG_DLLFreigeben();
bool KelvoS7AG_Gebunden();

// ---- Preparing a recording (GUI thread)
// Writes OB1.AWL with one call per used condition whose source exists; without any call, OB1.AWL
// and OB1.MC7 are deleted. False only when OB1.AWL cannot be written.
bool KelvoS7AG_OB1Erzeugen(const SoftSpsFenster& fenster);
// Compiles OB1 and the used conditions (FC12 whenever its source exists) after deleting every
// earlier block file. A failure shows its message (1562, 1563, 1564) and gives false.
bool KelvoS7AG_BausteineUebersetzen(const SoftSpsFenster& fenster);
// Loads OB1 and the conditions whose events are active (and FC11) into the soft controller and
// starts it. Nothing to load: true, not started. False without a message when not bound; a
// refused block (1565) or a controller that does not run after the start (1566) show their
// message and give false.
bool KelvoS7AG_BausteineUebertragen(const SoftSpsFenster& fenster);

// ---- During a recording
// One recorded value (code = OperandKennung, width in bits 1/8/16/32) into the controller: flags
// into the flag area, inputs into the peripheral inputs (the cycle copies them into the input
// image), outputs into the output image. Other areas, an address past the area, or no binding:
// nothing is written.
void KelvoS7AG_OperandSchreiben(std::uint16_t code, std::uint16_t breite, std::uint16_t byte,
                                std::uint16_t bit, std::uint32_t wert);
// The operating-system part of a cycle, when it is due.
void KelvoS7AG_BSRoutine();
// One cycle (operating-system part, then OB1 when due); nothing when not bound.
void KelvoS7AG_Zyklus();
// 'E' the input image, 'A' the output image, 'M' the flag area; null for any other letter and
// whenever the library is not bound.
std::uint8_t* KelvoS7AG_BereichsZeiger(char bereich);
bool KelvoS7AG_Starten();
bool KelvoS7AG_CPULaeuft();

// The controller information (name, memory and thirteen sizes) for the simulator connection:
// forwarded to the library when bound, else nothing is touched.
void KelvoS7AG_GetAGInfoDaten(char* name, std::uint32_t* arbeitsspeicher, std::uint16_t* w1,
                              std::uint16_t* w2, std::uint16_t* w3, std::uint16_t* w4, std::uint16_t* w5,
                              std::uint16_t* w6, std::uint16_t* w7, std::uint16_t* w8, std::uint16_t* w9,
                              std::uint16_t* w10, std::uint16_t* w11, std::uint16_t* w12, std::uint16_t* w13);

// The clock of the controller's timers: the recording sets its own (milliseconds of the recorded
// samples), so that timers follow the recorded time and not the PC's. Empty: the millisecond
// tick. Set it only while no recording runs.
void KelvoS7AG_UhrSetzen(std::function<std::uint32_t()> uhr);

// The pause after each of the three cycles that follow the start (10 ms; tests shorten it).
void KelvoS7AG_StartPauseSetzen(std::uint32_t ms);

}  // namespace aufzeichnung
