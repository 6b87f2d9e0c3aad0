#pragma once
// The text export of a signal window: one line per record of the window's first signal with the
// date, the time and the raw value of every chosen signal, read straight from the value files.
// The file is `Zantro-Analyzer_EXPORT.CSV` in the window folder (Windows-1252, CR LF).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace analyse {

inline constexpr const char* kExportDateiName = "Zantro-Analyzer_EXPORT.CSV";

// One chosen signal.
struct ExportSignal {
  std::string graPfad;
  int datenTyp = 0;      // DatenTyp; a normalised INT is exported by its raw value as INT
  std::string name;      // the header's name (ExportSignalName)
};

// The header's name of a signal: the operand, "DB<n>.<operand>" for a data-block operand, with a
// symbol "<name> '<symbol>'".
std::string ExportSignalName(const std::string& operand, std::uint16_t dbNr, const std::string& symbol);
// The list's entry of a signal: the operand ("DB<n>.<operand>" likewise), ", <symbol>" with one.
std::string ExportListenName(const std::string& operand, std::uint16_t dbNr, const std::string& symbol);

// Replaces every `von` in `text` by `nach`.
void ZeichenErsetzen(std::string& text, char von, char nach);

// Delimiter and separator from the dialog's two fields: a single blank delimiter means none, an
// empty separator means ';'. Only the first character of each counts. The fields are UTF-8; the
// export file is Windows-1252, so each character is kept as its Windows-1252 byte ("§" as 0xA7,
// not as the first byte of its UTF-8 form).
struct ExportZeichen {
  std::string begrenzung;  // empty or one Windows-1252 byte
  char trennung = ';';     // a Windows-1252 byte
};
ExportZeichen ExportZeichenAus(const std::string& feldBegrenzung, const std::string& feldTrennung);
// False when the field's first character has no Windows-1252 form ("→", "✓"): the export would
// write '?' in its place.
bool ExportZeichenSchreibbar(const std::string& feld);

// The value text of a raw recorded value by type: BOOL, BYTE, WORD, DINT "%d"; DWORD "%u"; INT
// the low 16 bits as signed; FLOAT "%f" of the bits with ',' for '.'. Appended to `aus`.
void ExportWertAnhaengen(std::string& aus, int datenTyp, std::uint32_t roh);

enum class ExportErgebnis {
  Fertig,             // every line written and the file closed without an error
  Leer,               // the first signal has no records: the header only
  Abgebrochen,        // Esc
  DateiNichtAngelegt, // the export file cannot be created
  NichtGeoeffnet,     // a value file that exists cannot be opened
  ZuKurz,             // a value file ends before the first signal's record count
  Schreibfehler,      // the export file could not be written completely (disk full)
};

// Of the bytes one write wants to put into the export file, how many the disk takes; fewer fail
// the write, as a full disk does (tests).
using ExportSchreibGrenze = std::function<std::size_t(std::size_t bytes)>;

// A chosen signal that never recorded a sample (its value file is missing or holds no record: a
// window that went on without an operand the controller could not deliver) is exported as an
// empty column. Date and time come from the first chosen signal that has records, else from
// `zeitGraPfad` (the window's first signal); without either, the two fields stay empty.
struct ExportAuftrag {
  std::string zielPfad;
  std::vector<ExportSignal> signale;  // in list order
  std::string zeitGraPfad;
  ExportZeichen zeichen;
  bool deutsch = false;               // date form "dd.mm.yyyy", else "yyyy-mm-dd"
  std::string kopfDatum, kopfZeit;    // the header's two column titles (UTF-8)
  std::uint64_t satzAnzahl = 0;       // R: the record count of the window's first signal
  ExportSchreibGrenze schreibGrenze;  // empty: the disk takes what it can
};

struct ExportBericht {
  ExportErgebnis ergebnis = ExportErgebnis::DateiNichtAngelegt;
  // Record lines whose every byte reached the file (the header not counted); lines formatted
  // but lost with a failed write do not count.
  std::uint64_t zeilen = 0;
  int signal = -1;           // the signal (index in ExportAuftrag::signale) a value file failure concerns
};

// The header's column titles (texts 1655 and 1249) and the date form of the language in force.
void ExportSpracheUebernehmen(ExportAuftrag& auftrag);

// Writes the export. `fortschritt` gets 0..100 whenever the figure changes and is asked about
// Esc regularly: it returns false to cancel. Whatever was written stays in the file.
ExportBericht AsciiExportSchreiben(const ExportAuftrag& auftrag,
                                   const std::function<bool(int prozent)>& fortschritt);

}  // namespace analyse
