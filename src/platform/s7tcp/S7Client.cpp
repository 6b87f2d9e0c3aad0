#include "S7Client.h"

#include <algorithm>
#include <cstring>

#include "IsoTcpStrecke.h"

namespace platform::s7 {

namespace {

// Most bytes an uploaded block or a status list may grow to.
constexpr std::size_t kMaxBaustein = 4u << 20;
constexpr std::size_t kMaxSzl = 1u << 20;
constexpr int kMaxFragmente = 4096;

bool Transportfehler(Fehler f) {
  return f == Fehler::kZeitueberschreitung || f == Fehler::kVerbindungGeschlossen || f == Fehler::kProtokoll;
}

}  // namespace

S7Client::S7Client() = default;

S7Client::~S7Client() { Trennen(); }

void S7Client::PduWunschSetzen(int pdu) { pduWunsch_ = std::clamp(pdu, kMinPdu, kStandardPdu); }

void S7Client::ZeitlimitSetzen(int leseMs, int schreibMs) {
  leseMs_ = std::max(leseMs, 1);
  schreibMs_ = std::max(schreibMs, 1);
}

void S7Client::Trennen() {
  if (strecke_) strecke_->Schliessen();
  strecke_.reset();
  pdu_ = 0;
}

Ergebnis S7Client::Merken(Ergebnis e) {
  letztes_ = e;
  return e;
}

Ergebnis S7Client::Fehlschlag(Ergebnis e) {
  if (Transportfehler(e.fehler)) Trennen();
  return Merken(e);
}

std::uint16_t S7Client::NaechsteReferenz() {
  if (++referenz_ == 0) referenz_ = 1;
  return referenz_;
}

void S7Client::AnfrageBeginnen() { sende_.clear(); }

Ergebnis S7Client::Verbinden(const std::string& ip, int rack, int slot, int timeoutMs, std::uint16_t port,
                             std::uint8_t verbindungsTyp) {
  Trennen();
  auto iso = std::make_unique<IsoTcpStrecke>();
  if (Ergebnis e = iso->Verbinden(ip, port, rack, slot, verbindungsTyp, timeoutMs); !e.Ok()) {
    anfragen_ = 0;
    return Merken(e);
  }
  return Verbinden(std::move(iso), timeoutMs);
}

Ergebnis S7Client::Verbinden(std::unique_ptr<S7Strecke> strecke, int timeoutMs) {
  Trennen();
  anfragen_ = 0;
  if (!strecke || !strecke->Offen()) return Merken(Schlecht(Fehler::kNichtVerbunden));
  strecke_ = std::move(strecke);
  // Setup communication.
  const int merkLese = leseMs_;
  leseMs_ = std::max(timeoutMs, 1);
  AnfrageBeginnen();
  const std::uint16_t ref = NaechsteReferenz();
  const std::uint16_t gefragt = static_cast<std::uint16_t>(std::clamp(strecke_->PduGrenze(), kMinPdu, pduWunsch_));
  SetupAnfrageBauen(sende_, ref, gefragt);
  std::span<const std::uint8_t> antwort;
  Ergebnis e = Austausch(antwort);
  leseMs_ = merkLese;
  std::uint16_t gewaehrt = 0;
  if (e.Ok()) e = SetupAntwortAuswerten(antwort, ref, gefragt, gewaehrt);
  if (e.Ok() && gewaehrt < kMinPdu) e = Schlecht(Fehler::kPduZuKlein);
  if (!e.Ok()) {
    Trennen();
    return Merken(e);
  }
  pdu_ = gewaehrt;
  return Merken(Gut());
}

Ergebnis S7Client::Austausch(std::span<const std::uint8_t>& antwort) {
  antwort = {};
  if (!Verbunden()) return Schlecht(Fehler::kNichtVerbunden);
  ++anfragen_;
  if (Ergebnis e = strecke_->Senden(sende_, schreibMs_); !e.Ok()) return e;
  return strecke_->Empfangen(antwort, leseMs_);
}

int S7Client::ElementeInEinerLeseAnfrage(std::span<const Variable> vars) const {
  return Verbunden() ? s7::ElementeInEinerLeseAnfrage(vars, pdu_, maxElemente_) : 0;
}

Ergebnis S7Client::Lesen(std::span<const Variable> vars, std::vector<LeseAntwort>& antworten) {
  antworten.resize(vars.size());
  for (std::size_t i = 0; i < vars.size(); ++i) {
    antworten[i].rueckgabe = kElementOk;
    antworten[i].daten.assign(VariableBytes(vars[i]), 0);
  }
  if (!Verbunden()) return Merken(Schlecht(Fehler::kNichtVerbunden));
  if (Ergebnis e = LesenPlanen(vars, pdu_, maxElemente_, plan_); !e.Ok()) return Merken(e);
  Ergebnis elementFehler;
  for (const Teilanfrage& teil : plan_) {
    AnfrageBeginnen();
    const std::uint16_t ref = NaechsteReferenz();
    LeseAnfrageBauen(sende_, ref, teil);
    std::span<const std::uint8_t> antwort;
    Ergebnis e = Austausch(antwort);
    if (e.Ok()) e = LeseAntwortAuswerten(antwort, ref, teil, antworten);
    if (e.fehler == Fehler::kElement) {
      if (elementFehler.Ok()) elementFehler = e;
      continue;
    }
    if (!e.Ok()) return Fehlschlag(e);
  }
  return Merken(elementFehler);
}

Ergebnis S7Client::Schreiben(std::span<const Variable> vars,
                             std::span<const std::span<const std::uint8_t>> daten,
                             std::vector<std::uint8_t>& rueckgaben) {
  rueckgaben.assign(vars.size(), kElementOk);
  if (!Verbunden()) return Merken(Schlecht(Fehler::kNichtVerbunden));
  if (daten.size() != vars.size()) return Merken(Schlecht(Fehler::kParameter));
  for (std::size_t i = 0; i < vars.size(); ++i) {
    if (!VariableGueltig(vars[i]) || daten[i].size() != VariableBytes(vars[i])) {
      return Merken(Schlecht(Fehler::kParameter));
    }
  }
  if (Ergebnis e = SchreibenPlanen(vars, pdu_, maxElemente_, plan_); !e.Ok()) return Merken(e);
  Ergebnis elementFehler;
  for (const Teilanfrage& teil : plan_) {
    AnfrageBeginnen();
    const std::uint16_t ref = NaechsteReferenz();
    SchreibAnfrageBauen(sende_, ref, teil, daten);
    std::span<const std::uint8_t> antwort;
    Ergebnis e = Austausch(antwort);
    if (e.Ok()) e = SchreibAntwortAuswerten(antwort, ref, teil, rueckgaben);
    if (e.fehler == Fehler::kElement) {
      if (elementFehler.Ok()) elementFehler = e;
      continue;
    }
    if (!e.Ok()) return Fehlschlag(e);
  }
  return Merken(elementFehler);
}

namespace {

// A byte range as items of at most 65534 bytes (whole timers and counters).
Ergebnis BereichAlsVariablen(std::uint8_t bereich, std::uint16_t db, std::uint32_t start, std::size_t bytes,
                             std::vector<Variable>& vars) {
  vars.clear();
  const bool tz = bereich == kBereichZeiten || bereich == kBereichZaehler;
  if (bytes == 0 || (tz && bytes % 2 != 0)) return Schlecht(Fehler::kParameter);
  const std::uint8_t transport = bereich == kBereichZeiten    ? kTransportZeit
                                 : bereich == kBereichZaehler ? kTransportZaehler
                                                              : kTransportByte;
  std::size_t fertig = 0;
  while (fertig < bytes) {
    const std::size_t stueck = std::min<std::size_t>(bytes - fertig, 65534);
    Variable v;
    v.bereich = bereich;
    v.db = bereich == kBereichDB ? db : 0;
    v.transport = transport;
    v.start =
        tz ? start + static_cast<std::uint32_t>(fertig / 2) : start + static_cast<std::uint32_t>(fertig);
    v.anzahl = static_cast<std::uint16_t>(tz ? stueck / 2 : stueck);
    if (!VariableGueltig(v)) return Schlecht(Fehler::kParameter);
    vars.push_back(v);
    fertig += stueck;
  }
  return Gut();
}

}  // namespace

Ergebnis S7Client::BereichLesen(std::uint8_t bereich, std::uint16_t db, std::uint32_t start,
                                std::span<std::uint8_t> ziel) {
  std::vector<Variable> vars;
  if (Ergebnis e = BereichAlsVariablen(bereich, db, start, ziel.size(), vars); !e.Ok()) return Merken(e);
  std::vector<LeseAntwort> antworten;
  const Ergebnis e = Lesen(vars, antworten);
  std::size_t pos = 0;
  for (const LeseAntwort& a : antworten) {
    std::copy(a.daten.begin(), a.daten.end(), ziel.begin() + static_cast<std::ptrdiff_t>(pos));
    pos += a.daten.size();
  }
  return e;
}

Ergebnis S7Client::BereichSchreiben(std::uint8_t bereich, std::uint16_t db, std::uint32_t start,
                                    std::span<const std::uint8_t> quelle) {
  std::vector<Variable> vars;
  if (Ergebnis e = BereichAlsVariablen(bereich, db, start, quelle.size(), vars); !e.Ok()) return Merken(e);
  std::vector<std::span<const std::uint8_t>> daten;
  std::size_t pos = 0;
  for (const Variable& v : vars) {
    daten.push_back(quelle.subspan(pos, VariableBytes(v)));
    pos += VariableBytes(v);
  }
  std::vector<std::uint8_t> rueckgaben;
  return Schreiben(vars, daten, rueckgaben);
}

template <typename F>
Ergebnis S7Client::UserDataAlle(std::uint8_t gruppe, std::uint8_t sub, std::span<const std::uint8_t> daten,
                                UserDataAntwort& letzte, F&& sammeln) {
  if (!Verbunden()) return Schlecht(Fehler::kNichtVerbunden);
  AnfrageBeginnen();
  std::uint16_t ref = NaechsteReferenz();
  UserDataAnfrageBauen(sende_, ref, gruppe, sub, daten);
  for (int fragment = 0;; ++fragment) {
    if (fragment >= kMaxFragmente) return Schlecht(Fehler::kProtokoll);
    std::span<const std::uint8_t> antwort;
    if (Ergebnis e = Austausch(antwort); !e.Ok()) return e;
    if (Ergebnis e = UserDataAuswerten(antwort, ref, gruppe, sub, letzte); !e.Ok()) return e;
    if (letzte.fehler != 0 || letzte.rueckgabe != kElementOk) return Gut();  // the caller judges
    if (Ergebnis e = sammeln(letzte.daten, fragment == 0); !e.Ok()) return e;
    if (!letzte.weitere) return Gut();
    AnfrageBeginnen();
    ref = NaechsteReferenz();
    UserDataFolgeBauen(sende_, ref, gruppe, sub, letzte.folge);
  }
}

Ergebnis S7Client::SzlLesen(std::uint16_t id, std::uint16_t index, SzlDaten& szl) {
  szl = {};
  const std::uint8_t anfrage[4] = {static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id),
                                   static_cast<std::uint8_t>(index >> 8), static_cast<std::uint8_t>(index)};
  UserDataAntwort a;
  Ergebnis e = UserDataAlle(kGruppeSzl, kSubSzlLesen, anfrage, a,
                            [&](std::span<const std::uint8_t> stueck, bool erstes) -> Ergebnis {
                              if (erstes) {
                                if (Ergebnis k = SzlKopfLesen(stueck, szl.kopf); !k.Ok()) return k;
                                stueck = stueck.subspan(8);
                              }
                              if (szl.saetze.size() + stueck.size() > kMaxSzl)
                                return Schlecht(Fehler::kProtokoll);
                              szl.saetze.insert(szl.saetze.end(), stueck.begin(), stueck.end());
                              return Gut();
                            });
  if (!e.Ok()) return Fehlschlag(e);
  if (a.fehler != 0) return Merken(Schlecht(Fehler::kS7, a.fehler));
  if (a.rueckgabe != kElementOk) return Merken(Schlecht(Fehler::kElement, a.rueckgabe));
  const std::size_t ganze = szl.kopf.satzLaenge == 0 ? 0 : szl.saetze.size() / szl.kopf.satzLaenge;
  szl.kopf.satzAnzahl = static_cast<std::uint16_t>(std::min<std::size_t>(szl.kopf.satzAnzahl, ganze));
  return Merken(Gut());
}

Ergebnis S7Client::BetriebszustandLesen(std::uint8_t& zustand) {
  zustand = 0;
  SzlDaten szl;
  if (Ergebnis e = SzlLesen(0x0424, 0x0000, szl); !e.Ok()) return e;
  if (szl.kopf.satzAnzahl < 1 || szl.kopf.satzLaenge < 4) return Merken(Schlecht(Fehler::kProtokoll));
  zustand = szl.saetze[3] & 0x0F;
  return Merken(Gut());
}

Ergebnis S7Client::SchutzstufeLesen(std::uint16_t& stufe) {
  stufe = 0;
  SzlDaten szl;
  if (Ergebnis e = SzlLesen(0x0232, 0x0004, szl); !e.Ok()) return e;
  if (szl.kopf.satzAnzahl < 1 || szl.kopf.satzLaenge < 8) return Merken(Schlecht(Fehler::kProtokoll));
  stufe = static_cast<std::uint16_t>(szl.saetze[6] << 8 | szl.saetze[7]);
  return Merken(Gut());
}

Ergebnis S7Client::PasswortSenden(const std::array<std::uint8_t, 8>& kodiert) {
  UserDataAntwort a;
  Ergebnis e = UserDataAlle(kGruppeSicherheit, kSubPasswort, kodiert, a,
                            [](std::span<const std::uint8_t>, bool) { return Gut(); });
  if (!e.Ok()) return Fehlschlag(e);
  // The error code of the parameters decides; the data part carries nothing of use.
  if (a.fehler != 0) return Merken(Schlecht(Fehler::kS7, a.fehler));
  return Merken(Gut());
}

Ergebnis S7Client::BausteinlisteLesen(std::uint8_t typ, std::vector<std::uint16_t>& nummern) {
  nummern.clear();
  if (!BausteinTypGueltig(typ)) return Merken(Schlecht(Fehler::kParameter));
  const std::string name = BausteinName(typ, 0);
  const std::uint8_t anfrage[2] = {static_cast<std::uint8_t>(name[0]), static_cast<std::uint8_t>(name[1])};
  UserDataAntwort a;
  Ergebnis e = UserDataAlle(kGruppeBausteine, kSubBausteinlisteTyp, anfrage, a,
                            [&](std::span<const std::uint8_t> stueck, bool) -> Ergebnis {
                              if (stueck.size() % 4 != 0 || nummern.size() + stueck.size() / 4 > 65536) {
                                return Schlecht(Fehler::kProtokoll);
                              }
                              for (std::size_t i = 0; i < stueck.size(); i += 4) {
                                nummern.push_back(static_cast<std::uint16_t>(stueck[i] << 8 | stueck[i + 1]));
                              }
                              return Gut();
                            });
  if (!e.Ok()) return Fehlschlag(e);
  // No block of that type: error 0xD20E with "object does not exist" (0x0A).
  if (a.fehler == 0xD20E || a.rueckgabe == 0x0A) return Merken(Gut());
  if (a.fehler != 0) return Merken(Schlecht(Fehler::kS7, a.fehler));
  if (a.rueckgabe != kElementOk) return Merken(Schlecht(Fehler::kElement, a.rueckgabe));
  return Merken(Gut());
}

Ergebnis S7Client::BausteinInfoLesen(std::uint8_t typ, std::uint16_t nummer, BausteinInfo& info) {
  info = {};
  if (!BausteinTypGueltig(typ)) return Merken(Schlecht(Fehler::kParameter));
  std::string name = BausteinName(typ, nummer) + "A";
  const std::span<const std::uint8_t> anfrage(reinterpret_cast<const std::uint8_t*>(name.data()),
                                              name.size());
  UserDataAntwort a;
  Ergebnis e = UserDataAlle(kGruppeBausteine, kSubBausteinInfo, anfrage, a,
                            [&](std::span<const std::uint8_t> stueck, bool erstes) -> Ergebnis {
                              return erstes ? BausteinInfoAuswerten(stueck, info) : Gut();
                            });
  if (!e.Ok()) return Fehlschlag(e);
  if (a.fehler == 0xD209 || a.fehler == 0xD20E || a.rueckgabe == 0x0A) {
    info = {};
    return Merken(Gut());
  }
  if (a.fehler != 0) return Merken(Schlecht(Fehler::kS7, a.fehler));
  if (a.rueckgabe != kElementOk) return Merken(Schlecht(Fehler::kElement, a.rueckgabe));
  return Merken(Gut());
}

Ergebnis S7Client::BausteinHochladen(std::uint8_t typ, std::uint16_t nummer,
                                     std::vector<std::uint8_t>& block, std::uint32_t* angekuendigt) {
  block.clear();
  if (angekuendigt != nullptr) *angekuendigt = 0;
  if (!Verbunden()) return Merken(Schlecht(Fehler::kNichtVerbunden));
  if (!BausteinTypGueltig(typ)) return Merken(Schlecht(Fehler::kParameter));
  AnfrageBeginnen();
  std::uint16_t ref = NaechsteReferenz();
  UploadStartBauen(sende_, ref, typ, nummer);
  std::span<const std::uint8_t> antwort;
  Ergebnis e = Austausch(antwort);
  std::uint32_t id = 0, laenge = 0;
  if (e.Ok()) e = UploadStartAuswerten(antwort, ref, id, laenge);
  if (!e.Ok()) return Fehlschlag(e);
  if (angekuendigt != nullptr) *angekuendigt = laenge;
  bool weitere = true;
  for (int n = 0; weitere && e.Ok(); ++n) {
    if (n >= kMaxFragmente) {
      e = Schlecht(Fehler::kProtokoll);
      break;
    }
    AnfrageBeginnen();
    ref = NaechsteReferenz();
    UploadBauen(sende_, ref, kFunktionUpload, id);
    e = Austausch(antwort);
    std::span<const std::uint8_t> stueck;
    if (e.Ok()) e = UploadAuswerten(antwort, ref, stueck, weitere);
    if (e.Ok() && block.size() + stueck.size() > kMaxBaustein) e = Schlecht(Fehler::kProtokoll);
    if (e.Ok()) block.insert(block.end(), stueck.begin(), stueck.end());
  }
  if (!e.Ok()) {
    block.clear();
    if (Transportfehler(e.fehler)) return Fehlschlag(e);
  }
  // The end is sent after a refusal too, so that the controller frees the upload.
  AnfrageBeginnen();
  ref = NaechsteReferenz();
  UploadBauen(sende_, ref, kFunktionUploadEnde, id);
  S7Kopf k;
  Ergebnis ende = Austausch(antwort);
  if (ende.Ok()) ende = AntwortPruefen(antwort, ref, kFunktionUploadEnde, k);
  if (!e.Ok()) return Merken(e);
  if (!ende.Ok()) {
    block.clear();
    return Fehlschlag(ende);
  }
  return Merken(Gut());
}

Ergebnis S7Client::BausteinLaden(std::uint8_t typ, std::uint16_t nummer,
                                 std::span<const std::uint8_t> block) {
  if (!Verbunden()) return Merken(Schlecht(Fehler::kNichtVerbunden));
  if (!BausteinTypGueltig(typ) || block.size() < 36 || block.size() > 999999) {
    return Merken(Schlecht(Fehler::kParameter));
  }
  const std::uint32_t mc7 = static_cast<std::uint32_t>(block[34] << 8 | block[35]);
  AnfrageBeginnen();
  const std::uint16_t ref = NaechsteReferenz();
  DownloadAnforderungBauen(sende_, ref, typ, nummer, static_cast<std::uint32_t>(block.size()), mc7);
  std::span<const std::uint8_t> antwort;
  S7Kopf k;
  Ergebnis e = Austausch(antwort);
  if (e.Ok()) e = AntwortPruefen(antwort, ref, kFunktionDownloadAnfordern, k);
  if (!e.Ok()) return Fehlschlag(e);

  // The controller now asks for the block slice by slice and then ends the download.
  const std::size_t maxStueck = static_cast<std::size_t>(pdu_ - kAntwortKopf - 2 - 4);
  std::size_t gesendet = 0;
  for (int n = 0;; ++n) {
    if (n > static_cast<int>(block.size() / maxStueck) + 2) return Fehlschlag(Schlecht(Fehler::kProtokoll));
    std::span<const std::uint8_t> job;
    if (Ergebnis r = strecke_->Empfangen(job, leseMs_); !r.Ok()) return Fehlschlag(r);
    std::uint8_t funktion = 0;
    std::uint16_t jobRef = 0;
    if (Ergebnis r = DownloadJobPruefen(job, funktion, jobRef); !r.Ok()) return Fehlschlag(r);
    AnfrageBeginnen();
    if (funktion == kFunktionDownloadEnde) {
      DownloadEndeAntwortBauen(sende_, jobRef);
      if (Ergebnis r = strecke_->Senden(sende_, schreibMs_); !r.Ok()) return Fehlschlag(r);
      if (gesendet != block.size()) return Merken(Schlecht(Fehler::kProtokoll));
      break;
    }
    if (gesendet >= block.size()) return Fehlschlag(Schlecht(Fehler::kProtokoll));
    const std::size_t stueck = std::min(maxStueck, block.size() - gesendet);
    DownloadBlockAntwortBauen(sende_, jobRef, block.subspan(gesendet, stueck),
                              gesendet + stueck < block.size());
    if (Ergebnis r = strecke_->Senden(sende_, schreibMs_); !r.Ok()) return Fehlschlag(r);
    gesendet += stueck;
  }
  const std::vector<std::uint8_t> arg = BausteinArgumente(typ, nummer, 'P');
  return PiDienst("_INSE", arg);
}

Ergebnis S7Client::PiDienst(std::string_view dienst, std::span<const std::uint8_t> argumente) {
  if (!Verbunden()) return Merken(Schlecht(Fehler::kNichtVerbunden));
  AnfrageBeginnen();
  const std::uint16_t ref = NaechsteReferenz();
  PiDienstBauen(sende_, ref, dienst, argumente);
  std::span<const std::uint8_t> antwort;
  S7Kopf k;
  Ergebnis e = Austausch(antwort);
  if (e.Ok()) e = AntwortPruefen(antwort, ref, kFunktionPiDienst, k);
  return e.Ok() ? Merken(e) : Fehlschlag(e);
}

Ergebnis S7Client::BausteinLoeschen(std::uint8_t typ, std::uint16_t nummer) {
  if (!BausteinTypGueltig(typ)) return Merken(Schlecht(Fehler::kParameter));
  const std::vector<std::uint8_t> arg = BausteinArgumente(typ, nummer, 'B');
  return PiDienst("_DELE", arg);
}

Ergebnis S7Client::Komprimieren() { return PiDienst("_GARB", {}); }

Ergebnis S7Client::Neustart() { return PiDienst("P_PROGRAM", {}); }

Ergebnis S7Client::Stoppen() {
  if (!Verbunden()) return Merken(Schlecht(Fehler::kNichtVerbunden));
  AnfrageBeginnen();
  const std::uint16_t ref = NaechsteReferenz();
  StopBauen(sende_, ref);
  std::span<const std::uint8_t> antwort;
  S7Kopf k;
  Ergebnis e = Austausch(antwort);
  if (e.Ok()) e = AntwortPruefen(antwort, ref, kFunktionStop, k);
  return e.Ok() ? Merken(e) : Fehlschlag(e);
}

}  // namespace platform::s7
