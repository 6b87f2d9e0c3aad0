#pragma once
// The byte sequences of tests/peers/mpi-captures as a test replays them, in either role: as the
// adapter against our client (the client's messages are checked, the adapter's are sent), or as
// the client against an emulated adapter (the client's messages are sent, the adapter's are
// checked). The format is described in tests/peers/mpi-captures/README.md.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace mitschnitt {

using Bytes = std::vector<std::uint8_t>;

// How a byte of a line is taken.
enum class Art : char {
  Fest = ' ',      // must be this byte
  Frei = '?',      // any byte; this one when sent
  Referenz = '^',  // the S7 reference: taken from the request, the answer carries it back
  Nummer = '@',    // the adapter's connection number: given in the adapter's first message that
                   // holds one (any byte from an emulated adapter, this one from a replayed one),
                   // every later message carries it back
};

struct Zeile {
  bool vomClient = false;  // '>' client to adapter, '<' adapter to client
  Bytes wert;
  std::vector<Art> art;
  int nummer = 0;  // line number in the file, for messages
};

// The lines of a capture file; an empty list (and the reason in *fehler) when the file cannot be
// read or a line is not in the format.
inline std::vector<Zeile> Lesen(const std::string& pfad, std::string* fehler) {
  std::ifstream datei(pfad);
  if (!datei) {
    *fehler = "cannot open " + pfad;
    return {};
  }
  std::vector<Zeile> zeilen;
  std::string text;
  for (int nr = 1; std::getline(datei, text); ++nr) {
    if (const auto p = text.find('#'); p != std::string::npos) text.erase(p);
    std::istringstream s(text);
    std::string wort;
    if (!(s >> wort)) continue;
    if (wort != ">" && wort != "<") {
      *fehler = pfad + ":" + std::to_string(nr) + ": a line starts with > or <";
      return {};
    }
    Zeile z;
    z.vomClient = wort == ">";
    z.nummer = nr;
    while (s >> wort) {
      // HH, HH?, HH^ or HH@, each optionally followed by *n (n times).
      std::size_t anzahl = 1;
      if (const auto stern = wort.find('*'); stern != std::string::npos) {
        anzahl = std::stoul(wort.substr(stern + 1));
        wort.erase(stern);
      }
      Art art = Art::Fest;
      if (!wort.empty() && (wort.back() == '?' || wort.back() == '^' || wort.back() == '@')) {
        art = static_cast<Art>(wort.back());
        wort.pop_back();
      }
      std::size_t ende = 0;
      const unsigned long wert = wort.size() == 2 ? std::stoul(wort, &ende, 16) : 0;
      if (wort.size() != 2 || ende != 2) {
        *fehler = pfad + ":" + std::to_string(nr) + ": not a byte: " + wort;
        return {};
      }
      z.wert.insert(z.wert.end(), anzahl, static_cast<std::uint8_t>(wert));
      z.art.insert(z.art.end(), anzahl, art);
    }
    zeilen.push_back(std::move(z));
  }
  if (zeilen.empty()) *fehler = pfad + " holds no line";
  return zeilen;
}

// The S7 reference of the exchange under way, in the order its bytes come, and the adapter's
// connection number once the adapter has given one.
struct Stand {
  Bytes referenz;
  std::optional<std::uint8_t> nummer;
};

// The bytes of the line as they are sent: the reference bytes from the request (when one was
// taken), the adapter's connection number once given, every other byte as written. Sending a
// request takes its reference; the adapter's first message with a number gives it.
inline Bytes Bauen(const Zeile& z, Stand& stand) {
  Bytes b = z.wert;
  Bytes genommen;
  std::size_t k = 0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (z.art[i] == Art::Nummer) {
      if (stand.nummer) {
        b[i] = *stand.nummer;
      } else if (!z.vomClient) {
        stand.nummer = b[i];
      }
      continue;
    }
    if (z.art[i] != Art::Referenz) continue;
    if (z.vomClient) {
      genommen.push_back(b[i]);
    } else if (k < stand.referenz.size()) {
      b[i] = stand.referenz[k++];
    }
  }
  if (z.vomClient) stand.referenz = genommen;
  return b;
}

// The bytes as hex pairs, for messages.
inline std::string Hex(const Bytes& b) {
  std::string s;
  char t[4];
  for (std::uint8_t x : b) {
    std::snprintf(t, sizeof t, "%02X ", x);
    s += t;
  }
  return s;
}

// Whether `ist` is what the line allows; a request's reference is taken, an answer's must be the
// request's; the adapter's first message with a connection number gives it (any byte), later
// messages must carry it. Otherwise the reason in *warum.
inline bool Passt(const Zeile& z, const Bytes& ist, Stand& stand, std::string* warum) {
  Stand vorher = stand;
  const Bytes soll = Bauen(z, vorher);
  bool gleich = ist.size() == soll.size();
  Bytes genommen;
  std::optional<std::uint8_t> nummer = stand.nummer;
  for (std::size_t i = 0; gleich && i < soll.size(); ++i) {
    if (z.art[i] == Art::Referenz && z.vomClient) {
      genommen.push_back(ist[i]);
    } else if (z.art[i] == Art::Nummer && !nummer && !z.vomClient) {
      nummer = ist[i];
    } else if (z.art[i] == Art::Nummer) {
      gleich = ist[i] == (nummer ? *nummer : soll[i]);
    } else if (z.art[i] != Art::Frei) {
      gleich = ist[i] == soll[i];
    }
  }
  if (!gleich) {
    *warum = "line " + std::to_string(z.nummer) + ": got " + Hex(ist) + ", wanted " + Hex(soll);
    return false;
  }
  if (z.vomClient) stand.referenz = genommen;
  stand.nummer = nummer;
  return true;
}

}  // namespace mitschnitt
