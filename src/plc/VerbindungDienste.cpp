// The services of a connected VerbindungClass: variables, memory, blocks, operating state, LEDs,
// start and stop, cycle data, stacks, bus nodes and the controller password.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include "AS511.h"
#include "Abbruch.h"
#include "Brasko.h"
#include "HintergrundArbeit.h"
#include "Oberflaeche.h"
#include "Protokoll.h"
#include "S7AGZugriff.h"
#include "VerbindungClass.h"
#include "VerbindungIntern.h"

namespace plc {

using namespace platform;
using intern::Format;
using intern::Komu;
using intern::Sanduhr;

namespace {

// Numbers of the language texts that the error boxes show through core::FehlerMeldungNr and
// core::SprachTextF. The last two format the upload mismatch text that is kept in
// uploadAbweichung_.
constexpr int kTextBausteinFehler = 1585;
constexpr int kTextBausteinFehlt = 1586;
constexpr int kTextBausteinLesen = 1587;
constexpr int kTextBausteinLoeschen = 1588;
constexpr int kTextDownloadVerweigert = 1924;
constexpr int kTextKeinPasswort = 1946;
constexpr int kTextPasswortFehler = 1947;
constexpr int kTextPasswortFalsch = 1948;
constexpr int kTextUploadLaenge = 9070;
constexpr int kTextUploadFremd = 9071;

// A library call counts as successful only when the result is kMpiOk and the status word is 0. A
// good result with a non-zero status is still a failure.
bool Gut(int ergebnis, std::uint16_t status) { return ergebnis == kMpiOk && status == 0; }

}  // namespace

// ---- Password --------------------------------------------------------------------------------

bool VerbindungClass::PasswortPruefen(char zugriff, VerbindungsDaten* satz, bool bImmer) {
  // Once accepted, the flag stays set for this object, so every later protected service skips both
  // the query and the prompt. Nothing in these services clears it.
  if (passwortAkzeptiert_) return true;
  if (satz == nullptr) satz = satz_;
  Sanduhr sanduhr;
  // With bImmer the controller is not asked whether protection applies, and the password is sent
  // anyway. AGKomprimieren uses this when SDB99 exists.
  if (!bImmer) {
    int notwendig = 0;
    std::uint16_t status = 0;
    letztesErgebnis_ = MPI_V2_MPI_IstPasswortAbfrageNotwendig(handle_, &notwendig, zugriff, &status);
    Komu("MPI_V2_MPI_IstPasswortAbfrageNotwendig");
    if (!Gut(letztesErgebnis_, status)) {
      passwortAkzeptiert_ = true;  // a controller that cannot tell is taken as unprotected
      return true;
    }
    // When no password is needed, the call returns true without setting passwortAkzeptiert_, so
    // the next protected service asks the controller again.
    if (notwendig == 0) return true;
  }
  // An empty password (first byte 0) goes to the prompt seam if one is set. With the default (no
  // prompt) or a cancelled prompt, it stays empty and the check below shows kTextKeinPasswort.
  if (satz->passwort[0] == 0) {
    if (auto abfrage = dienste::PasswortAbfrage()) abfrage(*satz);
  }
  if (satz->passwort[0] == 0) {
    core::FehlerMeldungNr(kTextKeinPasswort);
    return false;
  }
  int akzeptiert = 0;
  std::uint16_t status = 0;
  letztesErgebnis_ = MPI_V2_MPI_PasswortUebergeben(handle_, satz->passwort.data(), &akzeptiert, &status);
  // The password itself never goes into a log.
  Komu("MPI_V2_MPI_PasswortUebergeben (password not shown)");
  // A failed call and a rejected password are told apart: the first shows kTextPasswortFehler, the
  // second kTextPasswortFalsch. In both cases the stored password is zeroed, so the next check
  // prompts again instead of resending it.
  if (!Gut(letztesErgebnis_, status) || akzeptiert == 0) {
    core::FehlerMeldungNr(!Gut(letztesErgebnis_, status) ? kTextPasswortFehler : kTextPasswortFalsch);
    satz->passwort.fill(0);
    return false;
  }
  passwortAkzeptiert_ = true;
  return true;
}

// ---- Variables and memory --------------------------------------------------------------------

bool VerbindungClass::VariablenSteuern(StrukturStatusSteuernVariable** tabelle, int anzahl) {
  if (Typ() == WegS5RS232 || Typ() == WegS7Simulator) return true;  // nothing to write to
  if (!verbunden_) return false;
  Sanduhr sanduhr;
  int laenge = 0;
  std::uint16_t status = 0;
  // The single-shot request leaves the controller's answer in puffer_ and its length in laenge.
  // Evaluating that answer fills the table's entries.
  letztesErgebnis_ = MPI_V2_MPI_AufrufSteuernVarSingleShot(handle_, puffer_, &laenge, tabelle, &status, anzahl);
  Komu("MPI_V2_MPI_AufrufSteuernVarSingleShot");
  // The length is checked against puffer_ before the span is built, so evaluation never reads past
  // the buffer. A negative or oversized length counts as failure.
  bool ok = Gut(letztesErgebnis_, status) && laenge >= 0 && laenge <= static_cast<int>(puffer_.size());
  if (ok) {
    ok = MPI_V2_MPI_SteuernVarDatenVomAGAuswerten(
             handle_, std::span(puffer_.data(), static_cast<std::size_t>(laenge)), tabelle, anzahl) != 0;
    Komu("MPI_V2_MPI_SteuernVarDatenVomAGAuswerten");
  }
  // The logged code is always the request's, so a failure in evaluation alone logs a good result
  // and status 0.
  if (!ok) {
    Fehler("Error set var.", letztesErgebnis_, status);
  }
  return ok;
}

bool VerbindungClass::SpeicherAngabenLesen(std::uint32_t* arbeitFrei, std::uint32_t* ladeFrei,
                                           std::uint32_t* arbeitGesamt, std::uint32_t* ladeGesamt) {
  // The simulator and the kinds that are not S7 give false with the output values untouched.
  if (Typ() == WegS7Simulator || !verbunden_ || !IstS7()) return false;
  Sanduhr sanduhr;
  int laenge = 0;
  std::uint16_t status = 0;
  letztesErgebnis_ = MPI_V2_MPI_InfoUeberAGAbfragen(handle_, puffer_, 0x0013, 0, &laenge, &status);
  Komu("MPI_V2_MPI_InfoUeberAGAbfragen_0013_0000_Speicher");
  MpiSpeicherSatz s[5];
  if (!Gut(letztesErgebnis_, status) || laenge <= 0 ||
      !MPI_V2_MPI_Auswerten_SZL_0013_0000(std::span(puffer_.data(), static_cast<std::size_t>(laenge)), s)) {
    Fehler("Error get mem info.", letztesErgebnis_, status);
    return false;
  }
  *arbeitFrei = s[0].groesse >= s[0].belegt ? s[0].groesse - s[0].belegt : 0;
  if (arbeitGesamt != nullptr) *arbeitGesamt = s[0].groesse;
  // The load memories are records 2 (integrated) and 3 (plugged); records 4 and 5 tell the
  // largest card that fits and the backup memory, neither of which holds the blocks.
  const MpiSpeicherSatz* lade = nullptr;
  // Takes the larger of records 2 and 3 among those present, so an integrated 64 KiB and a plugged
  // 512 KiB give the plugged one. With neither present, both load values are 0 and the call still
  // returns true.
  for (int k = 1; k <= 2; ++k) {
    if (s[k].vorhanden && (lade == nullptr || s[k].groesse > lade->groesse)) lade = &s[k];
  }
  *ladeFrei = lade != nullptr && lade->groesse >= lade->belegt ? lade->groesse - lade->belegt : 0;
  if (ladeGesamt != nullptr) *ladeGesamt = lade != nullptr ? lade->groesse : 0;
  return true;
}

// ---- Blocks ----------------------------------------------------------------------------------

bool VerbindungClass::BausteinverzeichnisLesen(std::span<std::pair<std::uint8_t, std::uint16_t>> paare,
                                               int* anzahl) {
  *anzahl = 0;
  if (Typ() == WegS7Simulator || !verbunden_ || !IstS7()) return false;
  Sanduhr sanduhr;
  auto v = std::make_unique<BausteinverzeichnisStruct>();
  std::uint16_t status = 0;
  letztesErgebnis_ = MPI_V2_MPI_GetBausteinverzeichnis_AG(handle_, v.get(), &status);
  Komu("MPI_V2_MPI_GetBausteinverzeichnis_AG");
  if (!Gut(letztesErgebnis_, status)) {
    Fehler("Error block list.", letztesErgebnis_, status);
    return false;
  }
  // This table fixes the output order and the type code written with each number.
  const std::pair<std::uint8_t, const BausteinListe*> listen[] = {
      {kBausteinOB, &v->ob}, {kBausteinFB, &v->fb},   {kBausteinFC, &v->fc},  {kBausteinDB, &v->db},
      {kBausteinSDB, &v->sdb}, {kBausteinSFC, &v->sfc}, {kBausteinSFB, &v->sfb}};
  std::size_t gesamt = 0;
  for (const auto& [typ, liste] : listen) {
    // A count above the capacity of the numbers array is treated as a protocol error before
    // anything is copied.
    if (liste->anzahl > liste->nummern.size()) {
      Fehler("Error block list.", kMpiFehlerProtokoll, 0);
      return false;
    }
    gesamt += liste->anzahl;
  }
  // A list cut to the buffer would hide blocks that the controller holds: fail instead.
  if (gesamt > paare.size()) {
    Fehler(Format("Error block list: %u blocks, room for %u.", static_cast<unsigned>(gesamt),
                  static_cast<unsigned>(paare.size())),
           kMpiFehlerPufferZuKlein, 0);
    return false;
  }
  // Pairs are written only after every count was checked and the total fits. For example, 3 OBs,
  // 10 FCs and 5 DBs need a span of at least 18.
  int n = 0;
  for (const auto& [typ, liste] : listen) {
    for (std::size_t k = 0; k < liste->anzahl; ++k) paare[n++] = {typ, liste->nummern[k]};
  }
  *anzahl = n;
  return true;
}

bool VerbindungClass::BausteinVorhanden(bool* vorhanden, const std::string& name) {
  *vorhanden = false;
  if (!IstS7() || !verbunden_) return false;
  Sanduhr sanduhr;
  std::uint16_t status = 0;
  std::uint32_t laengen[2] = {};
  letztesErgebnis_ = MPI_V2_MPI_BausteinVorhanden(handle_, name.c_str(), &status, laengen);
  Komu(" MPI_V2_MPI_BausteinVorhanden " + name);
  // Only the status word decides failure here. The library's result is itself the answer: non-zero
  // means the block exists.
  if (status != 0) {
    Fehler("Error block available.", 0, status);
    return false;
  }
  *vorhanden = letztesErgebnis_ != 0;
  return true;
}

bool VerbindungClass::BausteinLaengeLesen(std::uint32_t* laenge, const std::string& name) {
  *laenge = 0;
  if (!IstS7() || !verbunden_) return false;
  Sanduhr sanduhr;
  char sieben[8] = {};
  std::uint8_t drei[3] = {};
  // The block name is turned into both identifier forms. Only the three-byte one is used for the
  // query, and any failure here returns false without an error protocol entry.
  if (MPI_V2_MPI_GetBausteinAsciiSiebenByteKennung(handle_, name.c_str(), sieben) == 0) return false;
  if (MPI_V2_MPI_GetBausteinDreiByteKennung(handle_, name.c_str(), drei) == 0) return false;
  std::uint16_t werte[3] = {};
  std::uint16_t status = 0;
  letztesErgebnis_ = MPI_V2_MPI_BausteinDatenImAGAbfragen(handle_, drei, werte, &status);
  Komu("MPI_V2_MPI_BausteinDatenImAGAbfragen " + name);
  if (!Gut(letztesErgebnis_, status)) return false;
  *laenge = werte[2];
  return true;
}

bool VerbindungClass::BausteinInAGUebertragen(const std::string& pfad) {
  if (!IstS7() || !verbunden_) return false;
  // Writing needs write access ('W'), so the password is checked before the file is even read.
  if (!PasswortPruefen('W', satz_, false)) return false;
  std::string name = U_GetFilenameVonPfad(pfad);
  // Up to two trailing extensions are cut: "OB1.mc7.bak" becomes "OB1.mc7", then "OB1".
  for (int k = 0; k < 2; ++k) {
    if (const auto p = name.rfind('.'); p != std::string::npos) name.erase(p);
  }
  if (!U_DateiVorhanden(pfad)) return false;
  const std::int64_t groesse = U_GetFileSizeBytes(pfad);
  std::vector<std::uint8_t> mc7;
  {
    std::ifstream f(pfad, std::ios::binary);
    mc7.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  // The block header's type and number must be there to be read.
  if (static_cast<std::int64_t>(mc7.size()) != groesse || mc7.size() < 8) return false;
  // Header byte 5 is taken as the block type. SFCs and SFBs are not sent and are reported as
  // transferred.
  const std::uint8_t typ = mc7[5];
  if (typ == kBausteinSFC || typ == kBausteinSFB) return true;
  Sanduhr sanduhr;
  // Long time-outs cover the transfer and its retries. No return lies between here and the reset
  // below, so standard time-outs always come back.
  TimeoutZeitenAufLangSetzen();
  std::uint16_t status = 0;
  letztesErgebnis_ = MPI_V2_MPI_BausteinInAGUebertragen(handle_, mc7, name.c_str(), &status);
  Komu("MPI_V2_MPI_BausteinInAGUebertragen " + name);
  if (!Gut(letztesErgebnis_, status)) {
    // After a failure, the call waits 500 ms, then makes up to two more tries 1 s apart. It stops
    // at success or at the refusal status, so there are at most three transfers in all.
    dienste::Warten(500);
    for (int versuch = 2; versuch <= 3 && status != kMpiStatusDownloadVerweigert && !Gut(letztesErgebnis_, status);
         ++versuch) {
      dienste::Warten(1000);
      letztesErgebnis_ = MPI_V2_MPI_BausteinInAGUebertragen(handle_, mc7, name.c_str(), &status);
      Komu(Format("MPI_V2_MPI_BausteinInAGUebertragen %d. Versuch", versuch));
    }
  }
  TimeoutZeitenAufStandardSetzen();
  // A good transfer is confirmed by asking for the block. If that query fails or finds nothing,
  // the block is reported as missing and the result is false.
  if (Gut(letztesErgebnis_, status)) {
    bool da = false;
    if (!BausteinVorhanden(&da, name) || !da) {
      core::FehlerMeldungNr(kTextBausteinFehlt, name);
      return false;
    }
    return true;
  }
  Fehler(Format("Error upload %s.", name.c_str()), letztesErgebnis_, status);
  // A refusal gets its own box. Any other failure shows the general text with the result and
  // status appended.
  if (status == kMpiStatusDownloadVerweigert) {
    core::FehlerMeldungNr(kTextDownloadVerweigert, name);
  } else {
    core::FehlerMeldung(core::SprachTextF(kTextBausteinFehler, name) +
                        Format("\n(Error=%d,%u)", letztesErgebnis_, unsigned{status}));
  }
  return false;
}

bool VerbindungClass::BausteinEmpfangen(std::uint8_t typ, std::uint16_t nummer, std::uint8_t* puffer,
                                        std::uint32_t groesse, std::uint32_t* laenge) {
  *laenge = 0;
  uploadAbweichung_.clear();
  if (!IstS7() || !verbunden_) return false;
  if (!PasswortPruefen('R', satz_, false)) return false;
  const std::string name = U_GetBausteinStrTypNr(typ, nummer, false);
  // kopf is the upload link header length for this connection kind (0 when the kind has no entry).
  // The block is received behind it, at puffer + kopf, with groesse - kopf bytes of room.
  const MpiArtEintrag* art = MpiArtZumVerbindungsTyp(Typ());
  const std::uint32_t kopf = art != nullptr ? static_cast<std::uint32_t>(MpiUploadLinkKopf(art->art)) : 0;
  constexpr std::uint32_t kWeg = kMpiUploadVorspann;  // the header bytes and the library's transfer header
  Sanduhr sanduhr;
  char kennung[8] = {};
  std::uint32_t empfangen = 0;
  std::uint16_t status = 0;
  // groesse must exceed kopf to leave room to receive; otherwise the call ends as a plain failure.
  bool ok = groesse > kopf && MPI_V2_MPI_GetBausteinAsciiSiebenByteKennung(handle_, name.c_str(), kennung) != 0;
  if (ok) {
    letztesErgebnis_ = MPI_V2_MPI_BausteinEmpfangen(handle_, kennung, puffer + kopf, &empfangen, groesse - kopf, &status);
    Komu("MPI_V2_MPI_BausteinEmpfangen " + name);
    // A failed first try is repeated once, right away, with the same identifier.
    if (!Gut(letztesErgebnis_, status)) {
      letztesErgebnis_ =
          MPI_V2_MPI_BausteinEmpfangen(handle_, kennung, puffer + kopf, &empfangen, groesse - kopf, &status);
      Komu("MPI_V2_MPI_BausteinEmpfangen 2. Versuch");
    }
    ok = Gut(letztesErgebnis_, status);
    // A mismatch is described from the library's findings. Another type or number names the block
    // that came (kTextUploadFremd); otherwise the received and announced byte counts are shown
    // (kTextUploadLaenge). Returning here shows only that text, not kTextBausteinLesen.
    if (letztesErgebnis_ == kMpiFehlerUploadAbweichung) {
      MpiUploadBefund b;
      MPI_V2_MPI_UploadBefund(handle_, &b);
      uploadAbweichung_ = b.typ != typ || b.nummer != nummer
                              ? core::SprachTextF(kTextUploadFremd, name, U_GetBausteinStrTypNr(b.typ, b.nummer, false))
                              : core::SprachTextF(kTextUploadLaenge, name, static_cast<int>(b.erhalten),
                                                  static_cast<int>(b.angekuendigt));
      Fehler(Format("Error download %s: %s", name.c_str(), uploadAbweichung_.c_str()), letztesErgebnis_, status);
      if (abweichungMelden_) core::FehlerMeldung(uploadAbweichung_);
      return false;
    }
    if (!ok) {
      Fehler(Format("Error download %s.", name.c_str()), letztesErgebnis_, status);
    }
  }
  // kopf is added only to a non-empty answer, so empfangen then counts from the start of puffer.
  if (ok && empfangen != 0) empfangen += kopf;
  // An answer shorter than the headers has no block in it: no wrapped length, no move.
  if (ok && (empfangen < kWeg || empfangen > groesse)) {
    Fehler(Format("Error download %s: %u bytes.", name.c_str(), static_cast<unsigned>(empfangen)),
           kMpiFehlerProtokoll, 0);
    ok = false;
  }
  if (!ok) {
    // An upload that a stop (the user's, or the end of the program) cut short did not fail: the
    // stop says itself what it could not do.
    if (!platform::AbbruchAngefordert()) core::FehlerMeldungNr(kTextBausteinLesen, name);
    return false;
  }
  // Source and target overlap, so memmove is used. With n bytes from the library, the block kept
  // is n + kopf - kWeg bytes long.
  std::memmove(puffer, puffer + kWeg, empfangen - kWeg);
  *laenge = empfangen - kWeg;
  return true;
}

bool VerbindungClass::BausteinLoeschen(const std::string& name) {
  if (!IstS7() || !verbunden_) return false;
  if (!PasswortPruefen('W', satz_, false)) return false;
  bool da = false;
  // When presence cannot be read, deletion is tried anyway. A block known to be absent counts as
  // deleted without a library call.
  const bool bekannt = BausteinVorhanden(&da, name);
  if (bekannt && !da) return true;
  Sanduhr sanduhr;
  std::uint16_t status = 0;
  letztesErgebnis_ = MPI_V2_MPI_BausteinLoeschen(handle_, name.c_str(), &status);
  Komu("MPI_V2_MPI_BausteinLoeschen " + name);
  if (!Gut(letztesErgebnis_, status)) {
    Fehler(Format("Error del %s.", name.c_str()), letztesErgebnis_, status);
    core::FehlerMeldungNr(kTextBausteinLoeschen, name);
    return false;
  }
  return true;
}

// Once connected, the call always returns true, even when the password check or compressing fails.
// Kinds that are not S7 do nothing.
bool VerbindungClass::AGKomprimieren() {
  if (!verbunden_) return false;
  if (!IstS7()) return true;
  bool sdb99 = false;
  // If SDB99's presence cannot be read, compressing is skipped.
  if (!BausteinVorhanden(&sdb99, "SDB99")) return true;
  // Without SDB99 the usual write check applies. With SDB99 the password is sent unconditionally,
  // then SDB99 must still exist and upload into puffer_ before compressing. Any failure on this
  // path skips compressing.
  if (!sdb99) {
    if (!PasswortPruefen('W', satz_, false)) return true;
  } else {
    if (!PasswortPruefen('W', satz_, true)) return true;
    bool da = false;
    std::uint32_t laenge = 0;
    if (!BausteinVorhanden(&da, "SDB99") || !BausteinEmpfangen(kBausteinSDB, 99, puffer_.data(),
                                                                 static_cast<std::uint32_t>(puffer_.size()), &laenge)) {
      return true;
    }
  }
  Sanduhr sanduhr;
  TimeoutZeitenAufLangSetzen();
  // Up to four tries, ending at the first success. The retry status logs the try and waits 2 s.
  // Other failures go through Fehler only on tries 1 and 2, but the loop still goes on.
  for (int versuch = 1; versuch <= 4; ++versuch) {
    std::uint16_t status = 0;
    letztesErgebnis_ = MPI_V2_MPI_AGKomprimieren(handle_, &status);
    Komu("MPI_V2_MPI_AGKomprimieren");
    if (Gut(letztesErgebnis_, status)) break;
    // The library reports the controller's refusal with a result of its own; the status decides.
    if (status == kMpiStatusKomprimierenNochmal) {
      core::FehlerProtokoll(Format("%d. try: Error compress. Errorcode=%d, %u", versuch, 0, unsigned{status}));
      dienste::Warten(2000);
    } else if (versuch <= 2) {
      Fehler("Error compress.", letztesErgebnis_, status);
    }
  }
  // Standard time-outs come back whatever the outcome of the tries.
  TimeoutZeitenAufStandardSetzen();
  return true;
}

// ---- Operating state, LEDs, start/stop, cycle -------------------------------------------------

bool VerbindungClass::BetriebszustandLesen(bool* run, bool* unbekannt) {
  if (unbekannt != nullptr) *unbekannt = false;
  // The simulator asks the soft controller and S5 goes to the AS511 back end. Neither path looks
  // at verbunden_.
  if (Typ() == WegS7Simulator) {
    *run = S7AGZugriff_CPUInRun();
    return true;
  }
  if (Typ() == WegS5RS232) return iAS511_bBetriebszustand(run);
  if (!IstS7() || !verbunden_) return false;
  Sanduhr sanduhr;
  int laenge = 0;
  std::uint16_t status = 0;
  letztesErgebnis_ = MPI_V2_MPI_InfoUeberAGAbfragen(handle_, puffer_, 0x0424, 0, &laenge, &status);
  Komu("MPI_V2_MPI_InfoUeberAGAbfragen_0424_0000_BETRIEBSZUSTAND");
  std::uint8_t z = 0;
  if (!Gut(letztesErgebnis_, status) || laenge <= 0 ||
      !MPI_V2_MPI_Auswerten_SZL_0424_0000(std::span(puffer_.data(), static_cast<std::size_t>(laenge)), &z)) {
    Fehler("Error SZL 0424 0000 info.", letztesErgebnis_, status);
    return false;
  }
  // The low half is the current mode (the high half may carry the previous one).
  switch (z & 0x0F) {
    // Code 8 is run and the listed codes are not run. Any other code is taken as run and flagged
    // unknown: z = 0x48 gives run, while z = 0x4B gives run with *unbekannt set.
    case 8: *run = true; break;
    case 1: case 2: case 3: case 4: case 6: case 7: case 10: case 13: *run = false; break;
    default:
      *run = true;
      if (unbekannt != nullptr) *unbekannt = true;
      break;
  }
  return true;
}

bool VerbindungClass::FehlerLEDsLesen(bool* run, LED* sf, LED* bf1, LED* bf2) {
  *run = false;
  // All three LED pointers must be non-null. Each LED is reset to off with value 1 before anything
  // can fail.
  LED* leds[3] = {sf, bf1, bf2};
  for (LED* l : leds) *l = LED{};
  if (Typ() == WegS7Simulator) return BetriebszustandLesen(run);
  if (!IstS7() || !verbunden_) return false;
  // The run state is read first, and its failure fails the whole call.
  if (!BetriebszustandLesen(run)) return false;
  Sanduhr sanduhr;
  int laenge = 0;
  std::uint16_t status = 0;
  letztesErgebnis_ = MPI_V2_MPI_GetCPUFehlerLEDsSZL(handle_, std::span(puffer_.data(), 2000), &laenge, &status);
  Komu("MPI_V2_MPI_GetCPUFehlerLEDsSZL");
  bool an[3] = {};
  std::uint32_t wert[3] = {};
  // An unsupported or unreadable LED list is only a warning. The call returns true with the LEDs
  // still at their reset values.
  if (!Gut(letztesErgebnis_, status) || laenge <= 0 || laenge > 2000 ||
      !MPI_V2_MPI_Auswerten_SZL_0019_0000(std::span(puffer_.data(), static_cast<std::size_t>(laenge)), an, wert)) {
    core::FehlerProtokoll(Format("Warning GetFehlerLEDs is not supported. Errorcode=%d, %u", letztesErgebnis_,
                                 unsigned{status}));
    return true;
  }
  for (int k = 0; k < 3; ++k) *leds[k] = {an[k], wert[k]};
  return true;
}

namespace {
// Start or stop: the service `dienst` (logged as `name`); a failure is logged as "Error PLC <was>".
bool StartStop(int handle, int& ergebnis, int (*dienst)(int, std::uint16_t*), const char* name, const char* was) {
  Sanduhr sanduhr;
  std::uint16_t status = 0;
  ergebnis = dienst(handle, &status);
  Komu(name);
  // A failure goes to the error protocol only, with no box. ergebnis is the caller's
  // letztesErgebnis_, so it holds this call's result.
  if (Gut(ergebnis, status)) return true;
  core::FehlerProtokoll(Format("Error PLC %s. Errorcode=%d, %u", was, ergebnis, unsigned{status}));
  return false;
}
}  // namespace

bool VerbindungClass::AGNeustart() {
  if (!IstS7() || !verbunden_) return false;
  return StartStop(handle_, letztesErgebnis_, MPI_V2_MPI_Neustart, "MPI_V2_MPI_Neustart", "Start");
}

bool VerbindungClass::AGStop() {
  if (!IstS7() || !verbunden_) return false;
  return StartStop(handle_, letztesErgebnis_, MPI_V2_MPI_Stop, "MPI_V2_MPI_Stop", "Stop");
}

bool VerbindungClass::ZyklusDatenLesen(std::uint32_t* erster, std::uint32_t* zweiter) {
  *erster = 0;
  *zweiter = 0;
  // The outputs are zeroed first, so any false return leaves 0 in both.
  if (Typ() == WegS5RS232 || Typ() == WegS7Simulator || !verbunden_) return false;
  Sanduhr sanduhr;
  std::uint16_t werte[5] = {};
  std::uint16_t status = 0;
  letztesErgebnis_ = MPI_V2_MPI_GetZyklusDaten(handle_, werte, &status);
  Komu("MPI_V2_MPI_GetZyklusDaten");
  // Only this status triggers a second read. Any other failure is final.
  if (status == kMpiStatusZyklusNochmal) {
    letztesErgebnis_ = MPI_V2_MPI_GetZyklusDaten(handle_, werte, &status);
    Komu("MPI_V2_MPI_GetZyklusDaten 2. Versuch");
  }
  if (!Gut(letztesErgebnis_, status)) {
    Fehler("Error get cyclic time.", letztesErgebnis_, status);
    return false;
  }
  *erster = werte[3];
  *zweiter = werte[1];
  return true;
}

// ---- Stacks and nodes ------------------------------------------------------------------------

bool VerbindungClass::UStackLesen(std::uint8_t ebene, std::span<std::uint8_t> ausgabe) {
  if (!IstS7() || !verbunden_) return false;
  Sanduhr sanduhr;
  std::uint16_t status = 0;
  letztesErgebnis_ = MPI_V2_MPI_GetUStackDatenVomAG(handle_, ebene, ausgabe.data(), ausgabe.size(), &status);
  Komu("MPI_V2_MPI_GetUStackDatenVomAG");
  if (Gut(letztesErgebnis_, status)) return true;
  Fehler("Error I Stack.", letztesErgebnis_, status);
  return false;
}

bool VerbindungClass::BStackLesen(std::span<std::uint8_t> eintraege, short* anzahl) {
  *anzahl = 0;
  if (!IstS7() || !verbunden_) return false;
  Sanduhr sanduhr;
  std::uint16_t status = 0;
  letztesErgebnis_ = MPI_V2_MPI_GetBStackDatenVomAG(handle_, eintraege.data(), eintraege.size(), anzahl, &status);
  Komu("MPI_V2_MPI_GetBStackDatenVomAG");
  if (Gut(letztesErgebnis_, status)) return true;
  Fehler("Error B Stack.", letztesErgebnis_, status);
  return false;
}

bool VerbindungClass::ErreichbareTeilnehmerLesen(std::uint8_t* knoten, int* direkt) {
  const int typ = Typ();
  // These kinds give false before *direkt is touched. From here on, *direkt is 255 unless the
  // direct CPU is read.
  if (typ == WegS7Simulator || typ == WegS7Ethernet || typ == WegS5RS232 || !IstS7()) return false;
  *direkt = 255;
  if (!verbunden_) return false;
  Sanduhr sanduhr;
  // The bus scan waits on the adapter: never on the GUI thread.
  int adresse = 255;
  bool gelesen = false;
  // The scan and, for RS232 only, the direct CPU query run in one background job. The query runs
  // only after a good scan, and the job's results are read after it ends.
  core::ImHintergrund([&] {
    letztesErgebnis_ = MPI_V2_MPI_ErreichbareTeilnehmer(handle_, puffer_.data(), 0);
    if (letztesErgebnis_ != kMpiOk || typ != WegS7RS232) return;
    gelesen = MPI_V2_MPI_GetDirektAngeschlosseneCPU(handle_, &adresse) == kMpiOk;
  });
  Komu("MPI_V2_MPI_ErreichbareTeilnehmer");
  if (letztesErgebnis_ != 0) return false;
  // The copy depends on the kind: RS232 and NetLinkPro copy 128 bytes from offset 6, NetLink 127
  // from offset 1, and others 126 from offset 0. knoten must take at least 128 bytes.
  switch (typ) {
    case WegS7RS232:
    case WegS7NetLinkPro: std::memcpy(knoten, puffer_.data() + 6, 128); break;
    case WegS7NetLink: std::memcpy(knoten, puffer_.data() + 1, 127); break;
    default: std::memcpy(knoten, puffer_.data(), 126); break;
  }
  if (typ == WegS7RS232) {
    Komu("MPI_V2_MPI_GetDirektAngeschlosseneCPU");
    // On RS232, a failed direct CPU read fails the whole call even though knoten was already
    // filled.
    if (!gelesen) return false;
    *direkt = adresse;
  }
  return true;
}

}  // namespace plc
