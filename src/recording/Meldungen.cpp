/*
 * Keeps each message list's rows in memory, fills them from plain texts, timed trigger messages or
 * pending user messages, and routes posted window messages to the matching list. Every field is
 * flattened to one line on its way in, and the four fields are joined by ';'. Rows are converted
 * to Windows-1252 on save and back to UTF-8 on load. Saving removes the file for an empty list and
 * skips the write when the file already holds the same bytes. The time helpers parse a row's
 * date-time back into seconds, so rows can be compared with the window's first sample and turned
 * into a jump target.
 */
#include "Meldungen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

#include "AufzeichnungsFenster.h"
#include "Brasko.h"
#include "DateiErsetzen.h"
#include "Cp1252.h"
#include "Dateihilfen.h"
#include "Oberflaeche.h"
#include "Pfade.h"
#include "Zeitstempel.h"

namespace aufzeichnung {

namespace {

constexpr std::size_t kMaxZeile = 498;  // characters of a line that loading takes

// Every field passes through this before it becomes part of a row or a file line, which keeps one
// row on one line of the file.
std::string OhneZeilenumbruch(std::string t) {
  for (char& c : t) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return t;
}

// The year is written with two digits (jahr - 2000, so 2024 gives "24"); MeldungsZeitLesen adds
// 2000 back to any year below 2000.
std::string ZeitText(std::uint32_t sekunden) {
  const core::DatumUhrzeit d = core::SekundenZuDatumRecord(sekunden);
  char b[40];
  std::snprintf(b, sizeof b, "%02d.%02d.%02d %02d:%02d:%02d", d.tag, d.monat, d.jahr - 2000, d.stunde,
                d.minute, d.sekunde);
  return b;
}

}  // namespace

// atoi yields 0 for a text that is not a number, so a loaded row with an unreadable priority
// counts as 0.
int MeldungsZeile::Prioritaet() const { return std::atoi(prioritaet.c_str()); }

Meldungsliste::Meldungsliste(char art, std::string datei) : art_(art), datei_(std::move(datei)) {}

bool Meldungsliste::ZeigenBeiPrioritaet(int prioritaet) const {
  // Only the system list filters: priorities 1..4 pop it up, while the user and trigger lists pop
  // up for any priority, 0 included.
  if (art_ == 's') return prioritaet >= 1 && prioritaet <= 4;
  return true;
}

bool Meldungsliste::Hinzufuegen(int prioritaet, const std::string& text) {
  MeldungsZeile z;
  z.zeit = platform::U_GetAktuellesSystemDatumStr() + " " + platform::U_GetAktuelleSystemZeitStr();
  z.prioritaet = std::to_string(prioritaet);
  z.text = OhneZeilenumbruch(text);
  zeilen_.push_back(std::move(z));
  return ZeigenBeiPrioritaet(prioritaet);
}

// Timed rows skip ZeigenBeiPrioritaet; the caller decides whether to show the list.
void Meldungsliste::MitMsHinzufuegen(std::uint32_t sekunden, std::uint16_t ms, const std::string& text,
                                     std::uint32_t link) {
  MeldungsZeile z;
  char tausendstel[8];
  // The milliseconds are zero-padded to three digits, so 7 ms gives ".007".
  std::snprintf(tausendstel, sizeof tausendstel, ".%03u", static_cast<unsigned>(ms));
  z.zeit = ZeitText(sekunden) + tausendstel;
  z.prioritaet = "0";
  z.text = OhneZeilenumbruch(text);
  z.link = std::to_string(link);
  zeilen_.push_back(std::move(z));
}

// Either callback may be unset and is then skipped; the pending messages are fetched and appended
// between the two calls. Each row's link is the message's ms field as text.
std::size_t Meldungsliste::AnwenderMeldungenUebernehmen(const KritischerAbschnitt& abschnitt) {
  if (abschnitt.betreten) abschnitt.betreten();
  const std::vector<core::AnwenderMeldung> offen = core::VorgemerkteMeldungenAbholen();
  for (const core::AnwenderMeldung& m : offen) {
    zeilen_.push_back(MeldungsZeile{ZeitText(m.zeitstempel), "0", OhneZeilenumbruch(m.text), std::to_string(m.ms)});
  }
  if (abschnitt.verlassen) abschnitt.verlassen();
  return offen.size();
}

// No field is checked for ';' here; decoding depends on date, priority and link not holding one.
std::string MeldungsZeileKodieren(const MeldungsZeile& z) {
  return OhneZeilenumbruch(z.zeit) + ";" + OhneZeilenumbruch(z.prioritaet) + ";" + OhneZeilenumbruch(z.text) +
         ";" + OhneZeilenumbruch(z.link);
}

// For example, "t;0;a;b;12" gives the time "t", the priority "0", the text "a;b" (between the
// second and the last ';') and the link "12". With only three fields the link stays empty, and
// with two only the priority is filled.
MeldungsZeile MeldungsZeileDekodieren(const std::string& zeile) {
  MeldungsZeile z;
  std::string rest = zeile;
  if (!rest.empty() && rest.back() == '\r') rest.pop_back();
  const std::size_t a = rest.find(';');
  if (a == std::string::npos) {
    z.zeit = rest;
    return z;
  }
  z.zeit = rest.substr(0, a);
  const std::size_t b = rest.find(';', a + 1);
  if (b == std::string::npos) {
    z.prioritaet = rest.substr(a + 1);
    return z;
  }
  z.prioritaet = rest.substr(a + 1, b - a - 1);
  const std::size_t c = rest.rfind(';');
  if (c == b) {  // no link field: all of the rest is the text
    z.text = rest.substr(b + 1);
    return z;
  }
  z.text = rest.substr(b + 1, c - b - 1);
  z.link = rest.substr(c + 1);
  return z;
}

// For example, "01.02.24 10:00:00.123" gives the date "01.02.24" (8 characters, 2 dots) and, after
// any extra blanks, the time "10:00:00.123"; the year 24 becomes 2024. Only lengths and separator
// counts are checked here; the numbers themselves come from the core helpers.
bool MeldungsZeitLesen(const std::string& zeit, std::uint32_t& sekunden) {
  const std::size_t blank = zeit.find(' ');
  if (blank == std::string::npos) return false;
  const std::string_view datum = std::string_view(zeit).substr(0, blank);
  std::string_view uhr = std::string_view(zeit).substr(blank + 1);
  while (!uhr.empty() && uhr.front() == ' ') uhr.remove_prefix(1);
  if (datum.size() < 8 || uhr.size() < 7) return false;
  const auto punkte = std::count(datum.begin(), datum.end(), '.');
  const auto doppelpunkte = std::count(uhr.begin(), uhr.end(), ':');
  if (punkte < 2 || doppelpunkte < 2) return false;
  int jahr = core::JahrAusDatumText(datum);
  if (jahr < 2000) jahr += 2000;
  auto u16 = [](int n) { return static_cast<std::uint16_t>(n); };
  sekunden =
      core::DatumZuSekunden(u16(core::TagAusDatumText(datum)), u16(core::MonatAusDatumText(datum)), u16(jahr),
                            u16(core::StundeAusZeitText(uhr)), u16(core::MinuteAusZeitText(uhr)),
                            u16(core::ZahlNachTrennzeichen(uhr, ':', 2)));
  return true;
}

bool ZeileVorAufzeichnungsBeginn(const std::string& zeit, std::uint32_t ersterSekunden) {
  std::uint32_t s = 0;
  return MeldungsZeitLesen(zeit, s) && s < ersterSekunden;
}

// The order matters: a time before the first sample rules out any link; an all-digit link is used
// as it stands; otherwise the time's distance is used, e.g. 5 s after the first sample gives 5000.
std::optional<std::uint32_t> GeheZuZiel(const MeldungsZeile& z, std::uint32_t ersterSekunden) {
  std::uint32_t s = 0;
  const bool mitZeit = MeldungsZeitLesen(z.zeit, s);
  if (mitZeit && s < ersterSekunden) return std::nullopt;
  auto ziffer = [](char c) { return c >= '0' && c <= '9'; };
  if (!z.link.empty() && std::all_of(z.link.begin(), z.link.end(), ziffer)) {
    return static_cast<std::uint32_t>(std::strtoull(z.link.c_str(), nullptr, 10));
  }
  if (!mitZeit) return std::nullopt;
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(s) - ersterSekunden) * 1000u);
}

// For example, "stack (Time=abc) x" gives "abc"; a text ending in "Time=" gives an empty name.
std::string StackDateiName(const std::string& text) {
  const std::size_t p = text.find("Time=");
  if (p == std::string::npos) return {};
  const std::size_t anfang = p + 5;
  const std::size_t ende = text.find_first_of(") ", anfang);
  return text.substr(anfang, ende == std::string::npos ? std::string::npos : ende - anfang);
}

std::string StackDateiPfad(const std::string& fensterOrdner, const std::string& name) {
  return platform::PfadFinden(fensterOrdner + "USTACK/" + name + ".bstack");
}

std::string EditorZeile(const std::string& nummer, const std::string& zeit, const std::string& prioritaet,
                        const std::string& text) {
  // Widths count characters, not the bytes of their UTF-8 form.
  auto links = [](const std::string& s, std::size_t breite) {
    // UTF-8 continuation bytes (10xxxxxx) are not counted, so "ä" (two bytes) counts as one
    // character; a longer string is not cut.
    auto folgeByte = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    const auto zeichen = s.size() - static_cast<std::size_t>(std::count_if(s.begin(), s.end(), folgeByte));
    return zeichen >= breite ? s : s + std::string(breite - zeichen, ' ');
  };
  return links(nummer, 5) + links(zeit, 15) + "  " + links(prioritaet, 3) + " " + text;
}

std::string EditorText(const Meldungsliste& liste, const std::string& kopfZeile) {
  std::string aus = kopfZeile + "\n";
  std::size_t nr = 0;
  for (const MeldungsZeile& z : liste.Zeilen()) {
    aus += EditorZeile(std::to_string(++nr), z.zeit, z.prioritaet, z.text) + "\n";
  }
  return aus;
}

// For an empty list, remove with an error code reports no error when the file is already missing,
// so this returns true.
bool Meldungsliste::Speichern() const {
  std::error_code fehler;
  const std::string ziel = platform::PfadFinden(datei_);
  if (zeilen_.empty()) {
    std::filesystem::remove(ziel, fehler);
    return !fehler;
  }
  std::string bytes;
  for (const MeldungsZeile& z : zeilen_) bytes += platform::Utf8ZuCp1252(MeldungsZeileKodieren(z)) + '\n';
  // A list saved as it stands (the stop saved it, the window's close saves it again) leaves the
  // file alone: no replacement, no sync.
  if (std::ifstream alt{ziel, std::ios::binary}) {
    std::string stand((std::istreambuf_iterator<char>(alt)), std::istreambuf_iterator<char>());
    if (stand == bytes) return true;
  }
  return platform::DateiErsetzen(ziel, bytes);
}

// Always returns true; an unreadable or missing file just leaves the list empty.
bool Meldungsliste::Laden() {
  zeilen_.clear();
  std::ifstream ein(platform::PfadFinden(datei_), std::ios::binary);
  if (!ein) return true;
  std::string zeile;
  while (std::getline(ein, zeile)) {
    // A longer line is cut before decoding, which can lose its link or the end of its text.
    if (zeile.size() > kMaxZeile) zeile.resize(kMaxZeile);
    if (zeile.empty() || zeile == "\r") continue;
    zeilen_.push_back(MeldungsZeileDekodieren(platform::Cp1252ZuUtf8(zeile)));
  }
  return true;
}

std::string SystemMeldungsDatei(const std::string& ordner) { return ordner + "System_Messages.txt"; }

// The folder is joined to the file names as it stands, so it must end in a separator.
FensterMeldungen::FensterMeldungen(const std::string& ordner)
    : system('s', SystemMeldungsDatei(ordner)),
      anwender('u', ordner + "User_Messages.txt"),
      trigger('t', ordner + "Trigger_Messages.txt") {
  system.Laden();
  anwender.Laden();
  trigger.Laden();
}

bool FensterMeldungen::AlleSpeichern() const {
  bool alle = true;
  for (const Meldungsliste* l : {&system, &anwender, &trigger}) {
    // `alle` stands after `&&`, so every list is still saved after an earlier one failed.
    alle = core::SpeichernOderMelden(l->Datei(), [l] { return l->Speichern(); }) && alle;
  }
  return alle;
}

Meldungsliste* NachrichtVerteilen(const FensterNachricht& n, FensterMeldungen& listen,
                                  const KritischerAbschnitt& abschnitt, std::uint32_t link) {
  // For every message number, wParam carries the priority.
  const int prio = static_cast<int>(n.wParam);
  switch (n.nummer) {
    case WM_ANWENDERMELDUNG:
      if (n.text == "user") {
        return listen.anwender.AnwenderMeldungenUebernehmen(abschnitt) > 0 ? &listen.anwender : nullptr;
      }
      return listen.anwender.Hinzufuegen(prio, n.text) ? &listen.anwender : nullptr;
    case WM_SYSTEMMELDUNG:
      return listen.system.Hinzufuegen(prio, n.text) ? &listen.system : nullptr;
    case WM_TRIGGERMELDUNG:
      // A timed trigger message is added under the critical section and always returns the trigger
      // list, whatever its priority.
      if (n.mitZeit) {
        if (abschnitt.betreten) abschnitt.betreten();
        listen.trigger.MitMsHinzufuegen(n.sekunden, n.millisekunden, n.text, link);
        if (abschnitt.verlassen) abschnitt.verlassen();
        return &listen.trigger;
      }
      return listen.trigger.Hinzufuegen(prio, n.text) ? &listen.trigger : nullptr;
    default:
      return nullptr;
  }
}

}  // namespace aufzeichnung
