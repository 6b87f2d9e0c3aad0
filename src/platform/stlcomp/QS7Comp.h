#pragma once
// The statement-list compiler library as the program calls it: mnemonic table switched for the
// whole process, compiling a source file to block files beside it, error count and position,
// checking one line for the editor, and reading a block file into a buffer.
//
// Thread safety: the mnemonic choice and the flags are atomics; the error list of the last
// compilation is guarded by a lock of its own.
#include <cstdint>

#include "AwlUebersetzer.h"

namespace platform {

// The compiler context the caller keeps for the whole process (counts what was compiled).
struct S7C_Kontext {
  int uebersetzteDateien = 0;
  int geschriebeneBausteine = 0;
};

inline constexpr int kS7CZeilenText = 256;  // size of the output buffer of S7C_UebersetzeZeile

void S7C_TabelleAufDeutschEinstellen();
void S7C_TabelleAufEnglischEinstellen();
stlcomp::Mnemonik S7C_AktuelleTabelle();

// OB1's local data are not checked against the controller's local stack.
void S7C_LStackGroesseImOB1Ignorieren();

// Compiles the source file `pfad` (every block in it; `bausteinNummer` -1) and writes each block
// as "<TYPE><number>.MC7" into the source's folder. *anzahl receives the number of blocks
// written. Result 1 when done; 0 when the file cannot be read, the source has errors (nothing
// is written then) or a block file cannot be written.
int S7C_MC7DateiAusAWLDateiErzeugen(int bausteinNummer, const char* pfad, S7C_Kontext* kontext,
                                    int* anzahl, int reserve1, int reserve2);

// Errors of the last compilation.
int S7C_GetFehlerAnzahl();
// Position of error `index`: *spalte (1-based, 0 = the whole line) and *zeile (1-based).
// False when there is no such error.
bool S7C_bGetFehlerInfoKompiliern(int index, int* spalte, int* zeile);

// Checks one statement line in the current table. 0 when it is valid: `ausgabe` (at least
// kS7CZeilenText bytes) then holds the line as the compiler writes it, *ersterBefehl its first
// MC7 word and *worte the number of words. Otherwise the error number (stlcomp::Fehler) and
// *fehlerSpalte the column. `ausgabe` may be null; all out pointers may be null.
int S7C_UebersetzeZeile(int modus, int bausteinTyp, int bausteinNummer, const char* zeile,
                        char* ausgabe, std::uint16_t* ersterBefehl, int* worte, int* fehlerSpalte,
                        int* fehlerNummer, std::uint16_t* reserve1, void* reserve2, int reserve3,
                        void* reserve4, void* reserve5, bool nurPruefen);

// Reads the block file `pfad` into `puffer` (`groesse` bytes). 1 when the whole file fitted
// (*laenge = its size); 0 when it cannot be read or is larger than the buffer (*laenge = 0).
int S7C_ObjDateiLesenUndInBufferSchreiben(const char* pfad, std::uint8_t* puffer, int groesse,
                                          int* laenge);

}  // namespace platform
