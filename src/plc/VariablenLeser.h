#pragma once
// The batched operand reader: the variable descriptors of a connection group (at most 200), the
// rule that cuts them into single shots that fit the 240-byte PDU, the split of a table into runs
// of one single shot each, and the functions that take a signal's value out of a fetched
// descriptor.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "MpiV2.h"

namespace plc {

using platform::StrukturStatusSteuernVariable;

inline constexpr int kMaxVariablenJeGruppe = 200;
inline constexpr int kPduGrenze = 240;
// The model of a single shot: the request takes 58 bytes and 6 per variable, the answer 42 bytes
// and per variable 4 plus its item size (at least 2).
inline constexpr int kAnfrageKopf = 58;
inline constexpr int kAnfrageJeVariable = 6;
inline constexpr int kAntwortKopf = 42;
inline constexpr int kAntwortJeVariable = 4;

// The descriptors of one connection group. It owns them; Zeiger() is the pointer table that the
// communication library takes (a run of it is `Zeiger() + start`).
class VariablenTabelle {
 public:
  VariablenTabelle() = default;
  VariablenTabelle(const VariablenTabelle&) = delete;
  VariablenTabelle& operator=(const VariablenTabelle&) = delete;

  StrukturStatusSteuernVariable** Zeiger() { return zeiger_.data(); }
  StrukturStatusSteuernVariable* const* Zeiger() const { return zeiger_.data(); }
  StrukturStatusSteuernVariable& operator[](int i) { return *zeiger_[i]; }
  const StrukturStatusSteuernVariable& operator[](int i) const { return *zeiger_[i]; }
  int Anzahl() const { return anzahl_; }
  // Frees every descriptor; the count becomes 0.
  void Freigeben();

 private:
  friend bool VariableAnlegen(VariablenTabelle& tabelle);
  std::array<StrukturStatusSteuernVariable*, kMaxVariablenJeGruppe> zeiger_{};
  std::array<std::unique_ptr<StrukturStatusSteuernVariable>, kMaxVariablenJeGruppe> besitz_;
  int anzahl_ = 0;
};

// Appends a new, initialised descriptor; false when the table holds 200 already or the memory
// cannot be had.
bool VariableAnlegen(VariablenTabelle& tabelle);
// Operand text empty; code, addresses, bit, values, flags and item size 0; the fields at 36, 44,
// 48, 52 and 56 set to 1, -1, 1, 0 and 0. The data buffer stays.
void VariableInitialisieren(StrukturStatusSteuernVariable& v);

// Bits of an operand code: 1, 8, 16 or 32; 0 for codes without a width (peripheral outputs,
// the peripheral-input bit, anything unknown).
int OperandBitBreite(std::uint16_t code);
// Item size of descriptor `index` from its code: bit 0, byte 1, word 2, double word 4; else -1.
int OperandByteAnzahl(StrukturStatusSteuernVariable* const* tabelle, int index);

// Walks the descriptors with request number `anfrage` and read flag 1 and adds up the modelled
// request and answer; *letzte becomes the index before the descriptor that makes either reach 240
// bytes, or -1 when all of them fit.
void PDUGrenzeErmitteln(StrukturStatusSteuernVariable* const* tabelle, int anzahl, int anfrage, int* letzte);
// Items one request carries at most until a connection tells otherwise (many controllers and the
// Snap7 server take no more).
inline constexpr int kElementeJeAnfrage = 20;

// Numbers the requests of the descriptors [0, anzahl) so that every run of equal numbers goes out
// as one request: `passen(erster, rest)` gives how many of the `rest` descriptors from index
// `erster` on one request carries (at least 1 is taken). Numbers count from `ersteNummer`; the
// result is the number after the last one used.
int AnfragenNummerieren(StrukturStatusSteuernVariable* const* tabelle, int anzahl, int ersteNummer,
                        const std::function<int(int erster, int rest)>& passen);
// Before a connection exists: how many of the `rest` descriptors from `erster` on fit one request
// by the 240-byte model of PDUGrenzeErmitteln and the item limit.
int ModellAnfrageElemente(StrukturStatusSteuernVariable* const* tabelle, int erster, int rest);

// Splits the table into runs of consecutive descriptors with equal request number: *laeufe runs,
// starts[k] the first index and anzahlen[k] the length of run k (arrays of at least `anzahl`).
bool VariablenGruppieren(StrukturStatusSteuernVariable* const* tabelle, int anzahl, int* starts,
                         int* anzahlen, int* laeufe);

// A signal's address.
struct OperandAdresse {
  std::uint16_t bit = 0;
  std::uint16_t byte = 0;
};
// A signal's value out of a fetched descriptor (see the reader's rules); false when the
// descriptor does not hold it.
bool DWordWertHolen(const StrukturStatusSteuernVariable& v, OperandAdresse a, std::uint32_t* wert);
bool WordWertHolen(const StrukturStatusSteuernVariable& v, OperandAdresse a, std::uint32_t* wert);
bool ByteWertHolen(const StrukturStatusSteuernVariable& v, OperandAdresse a, std::uint32_t* wert);
bool BitWertHolen(const StrukturStatusSteuernVariable& v, OperandAdresse a, std::uint32_t* wert);

}  // namespace plc
