#include "QS7Comp.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "Cp1252.h"
#include "DateiErsetzen.h"
#include "Mc7Datei.h"
#include "Pfade.h"

namespace platform {

namespace {

std::atomic<stlcomp::Mnemonik> g_tabelle{stlcomp::Mnemonik::Deutsch};
std::atomic<bool> g_lstackIgnorieren{false};

std::mutex g_fehlerSperre;  // guards g_fehler
std::vector<stlcomp::QuellFehler> g_fehler;

void FehlerSetzen(std::vector<stlcomp::QuellFehler> fehler) {
  std::lock_guard<std::mutex> sperre(g_fehlerSperre);
  g_fehler = std::move(fehler);
}

bool DateiLesen(const std::string& pfad, std::string* inhalt) {
  std::ifstream f(PfadFinden(pfad), std::ios::binary);
  if (!f) return false;
  inhalt->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return !f.bad();
}

}  // namespace

void S7C_TabelleAufDeutschEinstellen() { g_tabelle = stlcomp::Mnemonik::Deutsch; }
void S7C_TabelleAufEnglischEinstellen() { g_tabelle = stlcomp::Mnemonik::Englisch; }
stlcomp::Mnemonik S7C_AktuelleTabelle() { return g_tabelle; }
void S7C_LStackGroesseImOB1Ignorieren() { g_lstackIgnorieren = true; }

int S7C_MC7DateiAusAWLDateiErzeugen(int bausteinNummer, const char* pfad, S7C_Kontext* kontext,
                                    int* anzahl, int, int) {
  if (anzahl) *anzahl = 0;
  if (pfad == nullptr) {
    FehlerSetzen({{0, 0, stlcomp::Fehler::Bausteinrahmen}});
    return 0;
  }
  std::string roh;
  if (!DateiLesen(pfad, &roh)) {
    FehlerSetzen({{0, 0, stlcomp::Fehler::Bausteinrahmen}});
    return 0;
  }
  stlcomp::QuellErgebnis r = stlcomp::QuelleUebersetzen(Cp1252ZuUtf8(roh), g_tabelle);
  if (kontext) ++kontext->uebersetzteDateien;
  if (!r.fehler.empty()) {
    FehlerSetzen(std::move(r.fehler));
    return 0;
  }
  std::string ordner(pfad);
  std::size_t schraeg = ordner.find_last_of('/');
  ordner = schraeg == std::string::npos ? std::string() : ordner.substr(0, schraeg + 1);
  int geschrieben = 0;
  for (const stlcomp::Baustein& b : r.bausteine) {
    if (bausteinNummer >= 0 && b.nummer != bausteinNummer) continue;
    const char* art = b.typ == stlcomp::kBausteinOB ? "OB" : b.typ == stlcomp::kBausteinFB ? "FB" : "FC";
    std::string ziel = PfadFinden(ordner + art + std::to_string(b.nummer) + ".MC7");
    std::vector<std::uint8_t> datei = stlcomp::Mc7DateiErzeugen(b);
    if (!DateiErsetzen(ziel, std::string_view(reinterpret_cast<const char*>(datei.data()), datei.size()))) {
      FehlerSetzen({{0, 0, stlcomp::Fehler::Bausteinrahmen}});
      return 0;
    }
    ++geschrieben;
  }
  if (kontext) kontext->geschriebeneBausteine += geschrieben;
  if (anzahl) *anzahl = geschrieben;
  FehlerSetzen({});
  return 1;
}

int S7C_GetFehlerAnzahl() {
  std::lock_guard<std::mutex> sperre(g_fehlerSperre);
  return static_cast<int>(g_fehler.size());
}

bool S7C_bGetFehlerInfoKompiliern(int index, int* spalte, int* zeile) {
  std::lock_guard<std::mutex> sperre(g_fehlerSperre);
  if (index < 0 || index >= static_cast<int>(g_fehler.size())) return false;
  if (spalte) *spalte = g_fehler[static_cast<std::size_t>(index)].spalte;
  if (zeile) *zeile = g_fehler[static_cast<std::size_t>(index)].zeile;
  return true;
}

int S7C_UebersetzeZeile(int, int, int, const char* zeile, char* ausgabe, std::uint16_t* ersterBefehl,
                        int* worte, int* fehlerSpalte, int* fehlerNummer, std::uint16_t*, void*, int,
                        void*, void*, bool) {
  if (zeile == nullptr) return static_cast<int>(stlcomp::Fehler::OperandFehlt);
  stlcomp::ZeilenErgebnis e = stlcomp::ZeileUebersetzen(zeile, g_tabelle);
  int fehler = static_cast<int>(e.fehler);
  if (fehlerSpalte) *fehlerSpalte = e.fehlerSpalte;
  if (fehlerNummer) *fehlerNummer = fehler;
  if (fehler != 0) return fehler;
  if (ausgabe) {
    std::snprintf(ausgabe, kS7CZeilenText, "%s", e.text.c_str());
  }
  if (ersterBefehl) *ersterBefehl = e.code.empty() ? 0 : e.code.front();
  if (worte) *worte = static_cast<int>(e.code.size());
  return 0;
}

int S7C_ObjDateiLesenUndInBufferSchreiben(const char* pfad, std::uint8_t* puffer, int groesse,
                                          int* laenge) {
  if (laenge) *laenge = 0;
  if (pfad == nullptr || puffer == nullptr || groesse <= 0) return 0;
  std::string inhalt;
  if (!DateiLesen(pfad, &inhalt)) return 0;
  if (inhalt.size() > static_cast<std::size_t>(groesse)) return 0;
  std::memcpy(puffer, inhalt.data(), inhalt.size());
  if (laenge) *laenge = static_cast<int>(inhalt.size());
  return 1;
}

}  // namespace platform
