#pragma once
// The three message lists of a signal window (system, user and trigger messages) as data, with
// their files in the window folder, and the routing of the posted message numbers into them. The
// list widget shows a Meldungsliste; it keeps no rows of its own.
//
// A message file holds one line per row, "date-time;priority;text;link" in Windows-1252. Date,
// priority and link never hold ';', so a line is read as its first two fields, its last field, and
// everything between them as the text: a ';' inside a text survives the round trip. A line break
// inside a text is written as a blank. Saving writes a new file beside the old one and then
// replaces it, so a failed save never leaves half a list behind.
//
// Threads: the GUI thread owns the lists. The pending user messages (core::MeldungVormerken) are
// taken over inside the main window's critical section (see AnwenderMeldungenUebernehmen).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace aufzeichnung {

struct FensterNachricht;

struct MeldungsZeile {
  std::string zeit;        // date-time text
  std::string prioritaet;  // "0".."3" (or as loaded)
  std::string text;
  std::string link;  // ms since the window's first sample, or empty
  int Prioritaet() const;
};

// Entering and leaving the main window's critical section.
struct KritischerAbschnitt {
  std::function<void()> betreten;
  std::function<void()> verlassen;
};

class Meldungsliste {
 public:
  // `art`: 's' system, 'u' user, 't' trigger; `datei` the full path of the list's file.
  Meldungsliste(char art, std::string datei);

  char Art() const { return art_; }
  const std::string& Datei() const { return datei_; }
  const std::vector<MeldungsZeile>& Zeilen() const { return zeilen_; }
  std::size_t Anzahl() const { return zeilen_.size(); }

  // A row with the PC's date and time now ("dd.mm.yyyy hh:mm:ss"). Returns whether the list
  // wants to be shown (system list: priority 1..4; the others: always).
  bool Hinzufuegen(int prioritaet, const std::string& text);
  // A row with a given time: "dd.mm.yy hh:mm:ss.ms" (ms unpadded), priority 0, `link` as its link.
  void MitMsHinzufuegen(std::uint32_t sekunden, std::uint16_t ms, const std::string& text,
                        std::uint32_t link);
  // Takes over every pending user message (in order) inside the critical section:
  // "dd.mm.yy hh:mm:ss", priority 0, the text, the link. Returns the number taken.
  std::size_t AnwenderMeldungenUebernehmen(const KritischerAbschnitt& abschnitt);

  void Leeren() { zeilen_.clear(); }
  // Writes the list (an empty list deletes the file); false when the file could not be written.
  bool Speichern() const;
  // Replaces the rows by the file's (a missing file gives an empty list).
  bool Laden();

  // Whether a new message of this priority pops the list up (see Hinzufuegen).
  bool ZeigenBeiPrioritaet(int prioritaet) const;

 private:
  char art_;
  std::string datei_;
  std::vector<MeldungsZeile> zeilen_;
};

// One line of a message file and back.
std::string MeldungsZeileKodieren(const MeldungsZeile& z);
MeldungsZeile MeldungsZeileDekodieren(const std::string& zeile);

// The date and time of a row as a stamp: the date "day.month.year" (at least 8 characters; a year
// below 2000 gets 2000 added), a blank, the time "hours:minutes:seconds" (at least 7 characters;
// anything after the seconds, such as milliseconds, is ignored). False when the text has no such
// date and time.
bool MeldungsZeitLesen(const std::string& zeit, std::uint32_t& sekunden);
// Whether a row's time lies before the window's first sample (false when the text holds no time).
bool ZeileVorAufzeichnungsBeginn(const std::string& zeit, std::uint32_t ersterSekunden);
// Where "go to signal" leads for a row, in ms since the window's first sample: nothing when the
// row's time lies before the first sample; otherwise the row's link when it has one, else the
// distance of its time from the first sample. Nothing either when neither can be read.
std::optional<std::uint32_t> GeheZuZiel(const MeldungsZeile& z, std::uint32_t ersterSekunden);
// The name of the stack file a message text refers to: what follows "Time=" up to ')' or a blank
// (or the end); empty when the text has no "Time=".
std::string StackDateiName(const std::string& text);
// "<window folder>USTACK/<name>.bstack", spelled as on disk when the file exists.
std::string StackDateiPfad(const std::string& fensterOrdner, const std::string& name);
// One line of the text shown in the editor: the number left-aligned in 5 characters, the
// date-time in at least 15, two blanks, the priority in 3, a blank and the text.
std::string EditorZeile(const std::string& nummer, const std::string& zeit, const std::string& prioritaet,
                        const std::string& text);
// The whole editor text: the header line (an EditorZeile of the column titles) and one line per
// row, numbered from 1, each ended by '\n'.
std::string EditorText(const Meldungsliste& liste, const std::string& kopfZeile);

// The file of a window folder's system message list.
std::string SystemMeldungsDatei(const std::string& ordner);

// The three lists of a window folder ("System_Messages.txt", "User_Messages.txt",
// "Trigger_Messages.txt"); loaded by the constructor.
struct FensterMeldungen {
  explicit FensterMeldungen(const std::string& ordner);
  Meldungsliste system;
  Meldungsliste anwender;
  Meldungsliste trigger;
  // Writes all three; a list that could not be written is told to the user (9165).
  bool AlleSpeichern() const;
};

// Routes a posted message into the lists (GUI thread): WM_ANWENDERMELDUNG with the text "user"
// takes over the pending user messages, with another text adds it; WM_SYSTEMMELDUNG and
// WM_TRIGGERMELDUNG add their text with their priority (a trigger message that carries its time
// is added with that time and `link`). Returns the list that got a row and wants to be shown, or
// null. Other message numbers do nothing here.
Meldungsliste* NachrichtVerteilen(const FensterNachricht& n, FensterMeldungen& listen,
                                  const KritischerAbschnitt& abschnitt, std::uint32_t link = 0);

}  // namespace aufzeichnung
