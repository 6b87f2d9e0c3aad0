#pragma once
// Helpers for folders and files (listing, deleting, copying and moving folders, choosing a folder,
// a window's settings file), system information for the logs (operating system, free disk space),
// IP addresses, and the table of user messages that the communication thread leaves for the
// message window.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace core {

// A folder listing: the entries of one folder whose extension matches, in the order the file
// system returns them.
class TTarvoDirectorySearch {
 public:
  static constexpr int kMaxEintraege = 10000;  // further matching names are not listed

  // `ordner` is a folder, or the path of a file in it (then that file's folder is listed); a
  // missing trailing '/' is added. `endung` is the extension without '.', matched without regard
  // to case; "*" lists every entry, "" the names without an extension.
  TTarvoDirectorySearch(const std::string& ordner, const std::string& endung);

  // Lists the folder anew. Names that begin with '.' are skipped. A missing folder lists nothing.
  void Suchen();
  void Leeren();

  int Anzahl() const { return static_cast<int>(eintraege_.size()); }
  const std::string& Ordner() const { return ordner_; }
  // The name of entry i; " " when there is no entry i.
  std::string GetName(int i) const;
  // Folder and name of entry i; " " when there is no entry i.
  std::string GetPfad(int i) const;
  // True when entry i is a folder; false when there is no entry i.
  bool IstVerzeichnis(int i) const;

 private:
  struct Eintrag {
    std::string name;
    bool verzeichnis = false;
  };
  bool Gueltig(int i) const { return i >= 0 && i < Anzahl(); }

  std::string ordner_;  // always ends in '/'
  std::string endung_;
  std::vector<Eintrag> eintraege_;
};

// Deletes a file, or a folder with all its content (symbolic links are removed, never followed).
// One trailing '/' of the path is removed first. With `bestaetigen` the user is asked first and a
// No deletes nothing. True when the path existed and is gone.
bool VerzeichnisLoeschen(const std::string& pfad, bool bestaetigen);
// Creates the folder `ziel` and copies the content of `quelle` into it. False, with nothing
// copied, when `ziel` exists already, `quelle` is no folder or `ziel` lies inside `quelle`.
// Symbolic links are copied as links, never followed. A copy that fails half-way, or that gives up
// when its work is asked to (platform::AbbruchAngefordert, looked at every 64 MB), removes the
// folder it created again.
bool VerzeichnisKopieren(const std::string& quelle, const std::string& ziel);
// The same, moving the content; the (then empty) source folder stays.
bool VerzeichnisVerschieben(const std::string& quelle, const std::string& ziel);
// The folder-browse dialog, starting at `ordner` when it holds a folder; true and the chosen
// folder in `ordner` (without a trailing '/', as the dialog gives it) when the user chose one.
bool VerzeichnisWaehlen(std::string& ordner);

// Folder + name of the first file with the extension CRV (any case) in `ordner`; "" when none.
std::string ErsteKurvenfensterDatei(const std::string& ordner);
// Removes one trailing '/'.
void BackslashEntfernen(std::string& pfad);

// The free space of the file system that holds `pfad` as a text (language texts 1556 in GiB from
// 1 GiB on, else 1557 in MiB) and in `bytes`. A network path ("//..." or "\\...") gives "HD-???",
// bytes 0 and false; so does a path whose file system cannot be asked.
bool FreierSpeicherText(const std::string& pfad, std::string& text, std::uint64_t& bytes);

// The Windows version code of the program's tables; 0 on every other system.
int WindowsVersion();
// The name of the operating system ("Debian GNU/Linux 12 (bookworm)").
std::string WindowsVersionName();

// Appends the IPv4 addresses of this computer's running interfaces in dotted form (the loopback
// address only when there is no other); false when no interface has an IPv4 address.
bool LokaleIpAdressen(std::vector<std::string>& liste);
// Rewrites "a.b.c.d" as the decimal values of its four parts ("192.168.001.010" ->
// "192.168.1.10"). False, text unchanged, unless there are exactly four parts.
bool IpAdresseNormieren(std::string& text);
// Starts the NetLink configuration tool. The tool exists for Windows only: nothing happens here
// and the result is false.
bool NetLinkKonfigStarten();

// ---- Pending user messages ---------------------------------------------------------------------

struct AnwenderMeldung {
  std::uint32_t zeitstempel = 0;  // SekundenZeitstempel of the signal's newest sample
  std::uint32_t ms = 0;           // that sample's milliseconds since the signal's first sample
  std::string text;               // at most kAnwenderMeldungZeichen characters
};
inline constexpr std::size_t kMaxAnwenderMeldungen = 254;
inline constexpr std::size_t kAnwenderMeldungZeichen = 255;

// Appends a message for the message window (communication thread); a longer text is cut after
// 255 characters, never inside a character. Returns the entry, or nothing when 254 are pending.
std::optional<AnwenderMeldung> MeldungVormerken(std::uint32_t zeitstempel, std::uint32_t ms,
                                                const std::string& text);
// Takes all pending messages in the order they came (GUI thread) and empties the table.
std::vector<AnwenderMeldung> VorgemerkteMeldungenAbholen();
std::size_t VorgemerkteMeldungenAnzahl();

}  // namespace core
