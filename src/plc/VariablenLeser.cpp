#include "VariablenLeser.h"

#include <algorithm>
#include <new>

#include "Datentypen.h"

namespace plc {

void VariablenTabelle::Freigeben() {
  for (int i = 0; i < anzahl_; ++i) {
    besitz_[i].reset();
    zeiger_[i] = nullptr;
  }
  anzahl_ = 0;
}

bool VariableAnlegen(VariablenTabelle& tabelle) {
  if (tabelle.anzahl_ >= kMaxVariablenJeGruppe) return false;
  std::unique_ptr<StrukturStatusSteuernVariable> v(new (std::nothrow) StrukturStatusSteuernVariable);
  if (!v) return false;
  VariableInitialisieren(*v);
  tabelle.zeiger_[tabelle.anzahl_] = v.get();
  tabelle.besitz_[tabelle.anzahl_] = std::move(v);
  ++tabelle.anzahl_;
  return true;
}

void VariableInitialisieren(StrukturStatusSteuernVariable& v) {
  v.operandText.fill('\0');
  v.operandKennung = 0;
  v.byteAdresse = 0;
  v.dbNummer = 0;
  v.bitNummer = 0;
  v.wertGelesen = 0;
  v.wertSchreiben = 0;
  v.geloescht = {0, 0};
  v.schreiben = 0;
  v.lesen = 0;
  v.elementGroesse = 0;
  v.reserve36 = 1;
  v.reserve44 = -1;
  v.reserve48 = 1;
  v.reserve52 = 0;
  v.anfrageNummer = 0;
}

int OperandBitBreite(std::uint16_t code) { return core::KennungBitBreite(code); }

int OperandByteAnzahl(StrukturStatusSteuernVariable* const* tabelle, int index) {
  switch (OperandBitBreite(tabelle[index]->operandKennung)) {
    case 1:
      return 0;
    case 8:
      return 1;
    case 16:
      return 2;
    case 32:
      return 4;
    default:
      return -1;
  }
}

void PDUGrenzeErmitteln(StrukturStatusSteuernVariable* const* tabelle, int anzahl, int anfrage, int* letzte) {
  *letzte = -1;
  int anfrageBytes = kAnfrageKopf;
  int antwortBytes = kAntwortKopf;
  for (int i = 0; i < anzahl; ++i) {
    const StrukturStatusSteuernVariable& v = *tabelle[i];
    if (v.anfrageNummer != anfrage || v.lesen != 1) continue;
    anfrageBytes += kAnfrageJeVariable;
    antwortBytes += kAntwortJeVariable + std::max<int>(v.elementGroesse, 2);
    if (anfrageBytes >= kPduGrenze || antwortBytes >= kPduGrenze) {
      *letzte = i - 1;
      return;
    }
  }
}

int AnfragenNummerieren(StrukturStatusSteuernVariable* const* tabelle, int anzahl, int ersteNummer,
                        const std::function<int(int erster, int rest)>& passen) {
  int nummer = ersteNummer;
  for (int i = 0; i < anzahl; ++nummer) {
    const int n = std::clamp(passen(i, anzahl - i), 1, anzahl - i);
    for (int k = i; k < i + n; ++k) tabelle[k]->anfrageNummer = nummer;
    i += n;
  }
  return nummer;
}

int ModellAnfrageElemente(StrukturStatusSteuernVariable* const* tabelle, int erster, int rest) {
  int anfrageBytes = kAnfrageKopf;
  int antwortBytes = kAntwortKopf;
  int n = 0;
  for (; n < rest && n < kElementeJeAnfrage; ++n) {
    const StrukturStatusSteuernVariable& v = *tabelle[erster + n];
    anfrageBytes += kAnfrageJeVariable;
    antwortBytes += kAntwortJeVariable + std::max<int>(v.elementGroesse, 2);
    if (anfrageBytes >= kPduGrenze || antwortBytes >= kPduGrenze) break;
  }
  return n;
}

bool VariablenGruppieren(StrukturStatusSteuernVariable* const* tabelle, int anzahl, int* starts,
                         int* anzahlen, int* laeufe) {
  *laeufe = 0;
  for (int i = 0; i < anzahl; ++i) {
    if (i == 0 || tabelle[i]->anfrageNummer != tabelle[i - 1]->anfrageNummer) {
      starts[*laeufe] = i;
      anzahlen[*laeufe] = 0;
      ++*laeufe;
    }
    ++anzahlen[*laeufe - 1];
  }
  return true;
}

bool DWordWertHolen(const StrukturStatusSteuernVariable& v, OperandAdresse a, std::uint32_t* wert) {
  if (v.elementGroesse != 4 || a.byte != v.byteAdresse) return false;
  *wert = v.wertGelesen;
  return true;
}

bool WordWertHolen(const StrukturStatusSteuernVariable& v, OperandAdresse a, std::uint32_t* wert) {
  const std::uint32_t w = v.wertGelesen;
  const int versatz = static_cast<int>(a.byte) - static_cast<int>(v.byteAdresse);
  if (v.elementGroesse == 2 && versatz == 0) {
    *wert = w & 0xFFFF;
    return true;
  }
  if (v.elementGroesse != 4) return false;
  switch (versatz) {
    case 0:
      *wert = w >> 16;
      return true;
    case 1:
      *wert = ((w >> 16) & 0xFF) << 8 | (w & 0xFFFF) >> 8;
      return true;
    case 2:
      *wert = w & 0xFFFF;
      return true;
    default:
      return false;
  }
}

bool ByteWertHolen(const StrukturStatusSteuernVariable& v, OperandAdresse a, std::uint32_t* wert) {
  const std::uint32_t w = v.wertGelesen;
  const int versatz = static_cast<int>(a.byte) - static_cast<int>(v.byteAdresse);
  switch (v.elementGroesse) {
    case 1:
      if (versatz != 0) return false;
      *wert = w & 0xFF;
      return true;
    case 2:
      if (versatz < 0 || versatz > 1) return false;
      *wert = versatz == 0 ? (w & 0xFFFF) >> 8 : w & 0xFF;
      return true;
    case 4:
      if (versatz < 0 || versatz > 3) return false;
      *wert = (w >> (8 * (3 - versatz))) & 0xFF;
      return true;
    default:
      return false;
  }
}

bool BitWertHolen(const StrukturStatusSteuernVariable& v, OperandAdresse a, std::uint32_t* wert) {
  if (v.elementGroesse == 0) {
    if (a.byte != v.byteAdresse || a.bit != v.bitNummer) return false;
    *wert = v.wertGelesen;
    return true;
  }
  std::uint32_t byte = 0;
  if (a.bit > 7 || !ByteWertHolen(v, a, &byte)) return false;
  *wert = (byte >> a.bit) & 1;
  return true;
}

}  // namespace plc
