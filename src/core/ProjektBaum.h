#pragma once
// The project tree as data: one node per signal-window folder of the project, its signals below
// it, and windows whose folder name begins with a date grouped under year and month nodes. The
// main window mirrors these nodes into its tree view.
#include <cstdint>
#include <string>
#include <vector>

namespace core {

enum class KnotenArt : int { Fenster = 1, Signal = 2, Jahr = 3, Monat = 4 };

struct ProjektbaumEintrag {
  KnotenArt art = KnotenArt::Fenster;
  std::string pfad;   // window: its settings file; signal: its description file; groups: ""
  std::string text;   // the node's caption
  int eltern = -1;    // index of the parent node, -1 at the top level
};

// "yyyy-mm-dd-rest": true with the parts when the first four '-'-separated parts are a year
// 1990..2100, a month 1..12, a day 1..31 and a rest (numbers read as atoi reads them). `jahrText`
// and `monatText` keep the parts as written.
bool FensterNameDatumZerlegen(const std::string& name, int& jahr, int& monat, int& tag, std::string& rest,
                              std::string* jahrText = nullptr, std::string* monatText = nullptr);

// The sort key of a window by the sort order: 0 "000" for all; 2 the ticks; 1 4294967295 minus
// the ticks; both as ten digits so that the order holds for every 32-bit tick.
std::string FensterSortSchluessel(int sortierung, std::uint32_t ticks);

// One signal of a window in display order.
struct KurvenEintrag {
  std::string pfad;  // the description file <window folder><name>.INI
  bool sichtbar = true;
};
// The signals of a window: keys "0".."499" of [ORDER] of its settings file, then every further
// description file of its folder. Files named DB0_DB<digit>... are never listed, and deleted when
// smaller than 50 bytes; names "DB" followed by a non-digit are not signals.
std::vector<KurvenEintrag> KurvenReihenfolgeLesen(const std::string& crvPfad);

class Projektbaum {
 public:
  static constexpr int kMaxEintraege = 5000;

  void Leeren() { eintraege_.clear(); }
  const std::vector<ProjektbaumEintrag>& Eintraege() const { return eintraege_; }
  int Anzahl() const { return static_cast<int>(eintraege_.size()); }

  // Builds the whole tree of a project folder (with trailing '/') in the given sort order.
  void Aufbauen(const std::string& projektOrdner, int sortierung);
  // Adds a window folder (grouped when date-named); returns its node, -1 when the table is full.
  int FensterEinfuegen(const std::string& projektOrdner, const std::string& ordnerName);
  // Adds a signal below its window (the given node, or the window whose settings file is
  // `crvPfad`); nothing for a date-named window. Returns the node or -1.
  int KurveEinfuegen(int fensterKnoten, const std::string& crvPfad, const std::string& iniPfad);
  // Removes the signal node of that description file; true when there was one.
  bool KurveEntfernen(const std::string& iniPfad);
  // The window node of a settings file (case ignored); -1 when none.
  int FensterKnoten(const std::string& crvPfad) const;
  // The node's record when it is a window, else null.
  const ProjektbaumEintrag* FensterPfad(int knoten) const;
  // The window node of a node: itself for a window, its parent for a signal, else -1.
  int FensterVon(int knoten) const;
  // Renames a window node: new caption and settings path.
  void FensterUmbenennen(int knoten, const std::string& ordnerName, const std::string& crvPfad);

 private:
  int Hinzufuegen(ProjektbaumEintrag e);
  std::vector<ProjektbaumEintrag> eintraege_;
};

}  // namespace core
