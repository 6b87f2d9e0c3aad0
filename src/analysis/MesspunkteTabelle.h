#pragma once
// The measured-point table of one signal: a stretch of records read straight from its value
// file, each row formatted only when it is asked for (the table shows a few dozen of up to
// 50,000 rows at a time). The rows stay in the file: the table reads the block of rows a cell
// asks for, so a stretch of many millions of records takes no more memory than a few dozen.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Messpunkt.h"

namespace signale {
class GraScanner;
}

namespace analyse {

inline constexpr int kMesspunkteSpalten = 7;
inline constexpr std::int64_t kMesspunkteVorgabeAnzahl = 50000;

// First record and count from the dialog's two fields against the signal's record count: a start
// at or past the end moves to 10 records before it (0 for a shorter file), a count past the end
// is cut to it; negative entries count as 0.
struct TabellenAusschnitt {
  std::uint32_t start = 0;
  std::uint32_t anzahl = 0;
};
TabellenAusschnitt TabellenAusschnittBerechnen(std::int64_t start, std::int64_t anzahl, std::uint32_t satzAnzahl);

// How column 5 shows a value: by the signal's type; a normalised INT counts as FLOAT.
int TabellenWertTyp(int datenTyp, bool normiert);

class MesspunkteTabelle {
 public:
  MesspunkteTabelle();
  ~MesspunkteTabelle();
  MesspunkteTabelle(const MesspunkteTabelle&) = delete;
  MesspunkteTabelle& operator=(const MesspunkteTabelle&) = delete;

  // Takes records [start, start + anzahl) of `graPfad` as the rows. `kurz` tells afterwards
  // whether the file ended before (the rows up to its end stay).
  bool Laden(const std::string& graPfad, TabellenAusschnitt ausschnitt, int wertTyp);

  std::uint32_t Zeilen() const { return zeilen_; }
  bool Kurz() const { return kurz_; }
  // The text of a cell; row and column must exist.
  std::string Zelle(std::uint32_t zeile, int spalte) const;
  // Where the go-to takes the view: ms since the value file's first record; false for a pause
  // marker row.
  bool ZielZeit(std::uint32_t zeile, std::uint32_t& relMs) const;
  // The first row whose value text equals `text`; -1 when none does.
  std::int64_t WertSuchen(const std::string& text) const;

 private:
  static constexpr std::uint32_t kBlockZeilen = 4096;
  // The record of a row, from the block of rows held (read when the row lies outside it); a row
  // the file no longer holds reads as a pause marker.
  signale::GraSatz Satz(std::uint32_t zeile) const;
  // The time of the last non-marker row before `zeile`; kKeine when there is none.
  std::uint32_t VorigeZeit(std::uint32_t zeile) const;

  std::unique_ptr<signale::GraScanner> datei_;
  mutable std::vector<signale::GraSatz> block_;
  mutable std::uint32_t blockErste_ = 0;
  static constexpr std::uint32_t kKeine = 0xFFFFFFFFu;
  std::uint32_t start_ = 0;
  std::uint32_t zeilen_ = 0;
  int wertTyp_ = 0;
  bool kurz_ = false;
  std::uint32_t anfangMs_ = 0;     // time of the first non-marker row
  bool hatDateiAnfang_ = false;
  signale::GraSatz dateiAnfang_;   // the value file's first record that is not a pause marker
};

}  // namespace analyse
