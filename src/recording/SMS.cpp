#include "SMS.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "Brasko.h"
#include "Cp1252.h"
#include "Einstellungen.h"
#include "Pfade.h"
#include "Profil.h"

namespace aufzeichnung {

namespace {

constexpr std::uint32_t kLeseScheibeMs = 100;     // one wait of the port for a byte
constexpr std::uint32_t kLeerPauseMs = 2000;      // the pause after an empty answer
constexpr std::uint32_t kLangesWartenMs = 30000;  // the wait for the answer to a send
constexpr int kModem21Versuche = 20;              // reads of the final answer of modem 21
constexpr std::uint8_t kStrgZ = 0x1A;

bool IstZiffer(char c) { return c >= '0' && c <= '9'; }

std::string Getrimmt(std::string s) {
  platform::U_LeerzeichenAmAnfangUndEndeEntfernen(s);
  return s;
}

// The message as it may reach the modem: line ends removed, other control characters blank.
std::string NachrichtBereinigen(std::string s) {
  ZeilenendenEntfernen(s);
  for (char& c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = ' ';
  }
  return s;
}

struct Schritt {
  std::string befehl;
  std::string antwort;  // "*": any answer that is not empty
  bool langesWarten = false;
};

bool Abbruch(const SmsDialogUmgebung& u) { return u.abbrechen && u.abbrechen(); }

void Protokoll(const SmsDialogUmgebung& u, const std::string& zeile) {
  if (u.protokoll) u.protokoll(zeile);
}

bool StringSenden(SmsDialogUmgebung& u, const std::string& text, bool cr) {
  // Byte by byte, as the devices take their commands.
  for (char c : text) {
    const auto b = static_cast<std::uint8_t>(c);
    if (!u.port->Schreiben(&b, 1)) return false;
  }
  if (cr) {
    const std::uint8_t b = 13;
    if (!u.port->Schreiben(&b, 1)) return false;
  }
  return true;
}

// Milliseconds left of a wait of `maxMs` that began at `start` (0 when it is over).
std::uint32_t Rest(ModemUhr& uhr, std::uint32_t start, std::uint32_t maxMs) {
  const std::uint32_t vergangen = uhr.JetztMs() - start;
  return vergangen < maxMs ? maxMs - vergangen : 0;
}

// One byte within `ms` (read in slices); false when none came or the dialogue is to give up.
bool ByteLesenMitTimeout(platform::SeriellerPort& port, ModemUhr& uhr, std::uint8_t& b, std::uint32_t ms,
                         const std::function<bool()>& abbrechen) {
  const std::uint32_t start = uhr.JetztMs();
  for (;;) {
    if (abbrechen && abbrechen()) return false;
    const std::uint32_t rest = Rest(uhr, start, ms);
    if (rest == 0) return false;
    const std::uint32_t scheibe = std::min(kLeseScheibeMs, rest);
    if (port.ByteLesen(b, uhr.LeseScheibe(scheibe))) return true;
    uhr.LeseScheibeVerstrichen(scheibe);
  }
}

// One answer without CR and LF, as text (the devices answer in Windows-1252).
std::string Antwort(SmsDialogUmgebung& u, std::uint32_t maxMs = kAntwortMaxMs) {
  std::string a = AntwortLesen(*u.port, *u.uhr, u.abbrechen, maxMs);
  ZeilenendenEntfernen(a);
  return platform::Cp1252ZuUtf8(a);
}

// Answers until one is not empty, with a pause after each empty one; the whole wait ends at most
// `maxMs` after it began (a modem that keeps talking cannot stretch it).
std::string AntwortAbwarten(SmsDialogUmgebung& u, std::uint32_t maxMs) {
  const std::uint32_t start = u.uhr->JetztMs();
  for (;;) {
    std::string a = Antwort(u, std::min(kAntwortMaxMs, Rest(*u.uhr, start, maxMs)));
    if (!a.empty() || Abbruch(u)) return a;
    const std::uint32_t rest = Rest(*u.uhr, start, maxMs);
    if (rest == 0) return {};
    u.uhr->Schlafen(std::min(kLeerPauseMs, rest));
    if (Rest(*u.uhr, start, maxMs) == 0 || Abbruch(u)) return {};
  }
}

// The device's commands, each followed by its expected answer.
std::vector<Schritt> Befehlsliste(int modem, int dienst, const std::string& land, const std::string& ort,
                                  const std::string& eigene, const std::string& ziel, const std::string& nachricht) {
  const std::string dienstCode = std::to_string(dienst + 1);
  switch (modem) {
    case kModemComtime336:
      return {{"AT*AS", "*"}, {ziel + ";" + nachricht + static_cast<char>(kStrgZ), "SEND SMS...", true}};
    case kModemComtimeEco:
      return {{"AT*ECountryCode=" + land, "OK"},
              {"AT*EAreaCode=" + ort, "OK"},
              {"AT*EOwnNumber=" + eigene, "OK"},
              {"AT*A" + ziel + " " + nachricht, "OK", true}};
    default:
      return {{"AT*M" + dienstCode, "OK"},
              {"AT&Z1=" + SmsZentrale(dienst), "OK"},
              {"AT&Z3=" + ziel, "OK"},
              {"AT**MSN=" + eigene, "OK"},
              {"AT*V", "NEW ALARM TEXT: "},
              {nachricht, "*"},
              {"AT&W", "OK"},
              {"AT*X", "OK"}};
  }
}

// The list after the "ATE" step; false as soon as a step fails.
bool ListeAbarbeiten(SmsDialogUmgebung& u, int modem, const std::vector<Schritt>& liste) {
  for (const Schritt& s : liste) {
    if (Abbruch(u)) return false;
    if (!StringSenden(u, platform::Utf8ZuCp1252(s.befehl), true)) return false;
    Protokoll(u, s.befehl);
    const std::string a = s.langesWarten ? AntwortAbwarten(u, kLangesWartenMs) : Antwort(u);
    if (a.empty()) return false;
    Protokoll(u, a);
    if (s.antwort != "*" && !platform::U_StringVergleichrossKlein(a, s.antwort)) return false;
    if (s.langesWarten && a != (modem == kModemComtime336 ? "SEND SMS..." : "OK")) return false;
  }
  return true;
}

// The target as the device gets it: modem 20 drops a leading '0' unless the provider is D2.
std::string ModemZiel(int modem, int dienst, std::string nummer) {
  if (modem == kModemComtimeEco && !nummer.empty() && nummer[0] == '0' && dienst != 1) nummer.erase(0, 1);
  return nummer;
}

}  // namespace

void ZeilenendenEntfernen(std::string& text) { platform::U_NewLineEntfernen(text); }

std::size_t SmsNachrichtLaenge(const std::string& nachricht) {
  return platform::Utf8ZuCp1252(NachrichtBereinigen(Getrimmt(nachricht))).size();
}

std::size_t SmsNachrichtPlatz(int modem, int dienst, const std::string& ziel) {
  const std::size_t nummer = platform::Utf8ZuCp1252(ModemZiel(modem, dienst, Getrimmt(ziel))).size();
  std::size_t rahmen = 0;  // the characters of the command beside the message
  switch (modem) {
    case kModemComtime336: rahmen = nummer + 2; break;  // "<target>;<message>" Ctrl-Z
    case kModemComtimeEco: rahmen = nummer + 5; break;  // "AT*A<target> <message>"
    default: break;                                      // the message alone
  }
  return rahmen < kSmsBefehlMax ? kSmsBefehlMax - rahmen : 0;
}

bool RufnummerZeichenGueltig(const std::string& nummer) {
  for (char c : nummer) {
    if (!IstZiffer(c) && c != '+' && c != '*' && c != '#') return false;
  }
  return true;
}

std::string ZielnummerBereinigen(const std::string& nummer) {
  std::string r;
  for (char c : nummer) {
    if (c != ' ' && c != '\t' && c != '(' && c != ')' && c != '-') r += c;
  }
  return r;
}

bool SMSAuftragAuswerten(const std::string& text, std::string& nummer, std::string& nachricht) {
  nummer.clear();
  nachricht.clear();
  auto teil = [&text](const char* schluessel, std::string& ziel) {
    const std::size_t p = text.find(schluessel);
    if (p == std::string::npos) return false;
    const std::size_t a = p + std::char_traits<char>::length(schluessel);
    const std::size_t e = text.find_first_of(",;", a);
    ziel = text.substr(a, e == std::string::npos ? std::string::npos : e - a);
    return true;
  };
  std::string roh;
  if (!teil("Target=", roh)) return false;
  roh = platform::U_strcpyOhneLeerzeichen(roh);
  for (char c : roh) {
    if (!IstZiffer(c) && c != '*' && c != '+' && c != '(' && c != ')' && c != '-' && c != '#') return false;
  }
  std::string m;
  if (!teil("Message=", m)) return false;
  nummer = ZielnummerBereinigen(roh);
  nachricht = std::move(m);
  return true;
}

SmsEinstellungen SmsEinstellungenLesen() {
  SmsEinstellungen e;
  std::string w;
  auto zahl = [&w](const char* schluessel, int& ziel, auto gueltig) {
    if (!core::ProjektEinstellungLesen(schluessel, w)) return;
    try {
      const int n = std::stoi(w);
      if (gueltig(n)) ziel = n;
    } catch (...) {
    }
  };
  auto text = [&w](const char* schluessel, std::string& ziel) {
    if (core::ProjektEinstellungLesen(schluessel, w)) ziel = w;
  };
  text("SMS_Zielrufnummer", e.zielrufnummer);
  zahl("SMS_Dienst", e.dienst, [](int n) { return n >= 0 && n <= 2; });
  zahl("SMS_Typ", e.typ, [](int n) { return n == 0 || n == 1; });
  text("SMS_Nachricht", e.nachricht);
  text("SMS_Land", e.land);
  text("SMS_Ort", e.ort);
  text("SMS_EigeneNummer", e.eigeneNummer);
  zahl("SMS_ModemTyp", e.modem,
       [](int n) { return n == kModemInsysTA || n == kModemComtimeEco || n == kModemComtime336; });
  return e;
}

bool SmsEinstellungenSchreiben(const SmsEinstellungen& e) {
  const std::string datei = core::ProjektDateiPfad();
  if (datei.empty()) return true;
  // One replacement of the project file: the settings are stored all together or not at all, and
  // a failure leaves its reason in errno.
  platform::ProfilStapel stapel(datei);
  auto schreiben = [&](const char* schluessel, const std::string& wert) {
    stapel.Schreiben(core::kLetzteEinstellungen, schluessel, wert.c_str());
  };
  schreiben("SMS_Zielrufnummer", e.zielrufnummer);
  schreiben("SMS_Dienst", std::to_string(e.dienst));
  schreiben("SMS_Typ", std::to_string(e.typ));
  schreiben("SMS_Nachricht", e.nachricht);
  schreiben("SMS_Land", e.land);
  schreiben("SMS_Ort", e.ort);
  schreiben("SMS_EigeneNummer", e.eigeneNummer);
  schreiben("SMS_ModemTyp", std::to_string(e.modem));
  return stapel.Ausfuehren();
}

std::string SmsZentrale(int dienst) {
  static const char* const kSchluessel[3] = {"ServiceCentreD1", "ServiceCentreD2", "ServiceCentreEPLUS"};
  // The providers' published service-centre numbers.
  static const char* const kVorgabe[3] = {"+491710760000", "+491722270333", "+491770610000"};
  const int i = dienst >= 0 && dienst <= 2 ? dienst : 1;
  std::string n = Getrimmt(core::IniLesen("SMS", kSchluessel[i], core::EinstellungsDateiPfad()));
  return n.empty() ? kVorgabe[i] : n;
}

int SmsNummernPruefen(const SmsEinstellungen& e, std::string* feld, bool mitZiel) {
  const std::string ziel = mitZiel ? ZielnummerBereinigen(Getrimmt(e.zielrufnummer)) : std::string();
  if (mitZiel && ziel.empty()) return 9151;
  for (const std::string& n : {ziel, Getrimmt(e.land), Getrimmt(e.ort), Getrimmt(e.eigeneNummer)}) {
    if (!RufnummerZeichenGueltig(n)) {
      if (feld) *feld = n;
      return 9150;
    }
  }
  return 0;
}

std::string AntwortLesen(platform::SeriellerPort& port, ModemUhr& uhr, const std::function<bool()>& abbrechen,
                         std::uint32_t maxMs) {
  std::string a;
  const std::uint32_t start = uhr.JetztMs();
  std::uint8_t b = 0;
  while (a.size() < kAntwortMaxBytes) {
    const std::uint32_t rest = Rest(uhr, start, maxMs);
    if (rest == 0 || !ByteLesenMitTimeout(port, uhr, b, rest, abbrechen)) break;
    if (b == 0) break;
    a += static_cast<char>(b);
    if (a.size() >= 4 && a.compare(a.size() - 4, 4, "OK\r\n") == 0) break;
  }
  return a;
}

int SMSSenden(SmsDialogUmgebung& u, int modem, int dienst, const std::string& land, const std::string& ort,
              const std::string& eigeneNummer, const std::string& ziel, const std::string& nachricht) {
  const std::string text = NachrichtBereinigen(Getrimmt(nachricht));
  std::string nummer = Getrimmt(ziel);
  if (Getrimmt(text).empty()) return kSmsLeer;
  // Nothing but digits, '+', '*' and '#' goes into a number of a command.
  const std::string l = Getrimmt(land), o = Getrimmt(ort), e = Getrimmt(eigeneNummer);
  for (const std::string* n : {static_cast<const std::string*>(&nummer), &l, &o, &e}) {
    if (!RufnummerZeichenGueltig(*n)) {
      Protokoll(u, "?? " + *n);
      return kSmsDialogFehler;
    }
  }
  const std::string zentrale = SmsZentrale(dienst);
  if (nummer.empty() || (modem == kModemInsysTA && !RufnummerZeichenGueltig(zentrale))) return kSmsDialogFehler;
  // A message too long for the command that carries it never fits, however often it is tried.
  if (SmsNachrichtLaenge(text) > SmsNachrichtPlatz(modem, dienst, nummer)) {
    Protokoll(u, "?? " + std::to_string(SmsNachrichtLaenge(text)));
    return kSmsZuLang;
  }
  nummer = ModemZiel(modem, dienst, nummer);
  const std::vector<Schritt> liste = Befehlsliste(modem, dienst, l, o, e, nummer, text);
  // Every other command fits the device's command buffer too (the numbers of the settings); a
  // longer one is refused before anything is sent.
  for (const Schritt& s : liste) {
    if (platform::Utf8ZuCp1252(s.befehl).size() > kSmsBefehlMax) {
      if (u.hinweis) u.hinweis(9152);
      return kSmsDialogFehler;
    }
  }
  if (u.port == nullptr || u.uhr == nullptr || !u.port->Oeffnen(u.portPfad, u.baud)) return kSmsPortFehler;

  bool gesendet = false;
  bool ok = StringSenden(u, "ATE", true);
  if (ok) {
    Protokoll(u, "ATE");
    const std::string a = Antwort(u);
    if (!a.empty()) Protokoll(u, a);
    ok = platform::U_StringVergleichrossKlein(a, "OK") || platform::U_StringVergleichrossKlein(a, "ATEOK");
    if (!ok && u.hinweis && !Abbruch(u)) u.hinweis(1561);
  }
  if (ok) ok = ListeAbarbeiten(u, modem, liste);
  if (ok && modem == kModemComtimeEco) {
    gesendet = true;
    // The device confirms the delivery later; the SMS counts as sent either way.
    const std::uint32_t start = u.uhr->JetztMs();
    for (std::uint32_t rest; !Abbruch(u) && (rest = Rest(*u.uhr, start, kLangesWartenMs)) > 0;) {
      const std::string a = Antwort(u, std::min(kAntwortMaxMs, rest));
      if (!a.empty()) {
        Protokoll(u, a);
        if (a.find("SMS OK") != std::string::npos) break;
      } else if ((rest = Rest(*u.uhr, start, kLangesWartenMs)) > 0) {
        u.uhr->Schlafen(std::min(kLeerPauseMs, rest));
      }
    }
  } else if (ok && modem == kModemComtime336) {
    // Only a list that went through and a final "OK" count as sent.
    for (int i = 0; i < kModem21Versuche && !Abbruch(u); ++i) {
      const std::string a = Antwort(u);
      if (!a.empty()) {
        Protokoll(u, a);
        gesendet = a == "OK";
        break;
      }
      u.uhr->Schlafen(kLeerPauseMs);
    }
  } else if (ok) {
    gesendet = true;
  }
  u.port->Schliessen();
  return gesendet ? kSmsGesendet : kSmsDialogFehler;
}

// ---- The real clock ---------------------------------------------------------------------------

namespace {

class EchteModemUhr : public ModemUhr {
 public:
  std::uint32_t JetztMs() override { return platform::TickMs(); }
  void Schlafen(std::uint32_t ms) override {
    std::unique_lock<std::mutex> l(sperre_);
    wecker_.wait_for(l, std::chrono::milliseconds(ms), [this] { return geweckt_; });
  }
  void Wecken() override {
    {
      std::lock_guard<std::mutex> l(sperre_);
      geweckt_ = true;
    }
    wecker_.notify_all();
  }

 private:
  std::mutex sperre_;  // guards geweckt_
  std::condition_variable wecker_;
  bool geweckt_ = false;
};

}  // namespace

std::unique_ptr<ModemUhr> EchteModemUhrAnlegen() { return std::make_unique<EchteModemUhr>(); }

}  // namespace aufzeichnung
