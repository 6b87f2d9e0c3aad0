// Variables in single shots, area reads and the OP-protocol read.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "MpiV2Intern.h"

namespace platform {

namespace {

// ---- Variables -----------------------------------------------------------------------------

// The item of a descriptor; false when the descriptor names nothing that can be read or written.
bool ElementAusVariable(const StrukturStatusSteuernVariable& v, Element* e) {
  // operandKennung packs three parts: the low byte must be 0x01, bits 12-15 give the area index
  // and bits 8-11 a width.
  const std::uint16_t code = v.operandKennung;
  if ((code & 0xFF) != 0x01) return false;
  const unsigned bereich = code >> 12;
  const unsigned breite = (code >> 8) & 0x0F;
  // Maps the area index to a transport area; indices 3 and 4 both map to the peripheral area.
  static constexpr std::uint8_t kBereiche[] = {
      komm::kBereichMerker,     komm::kBereichEingaenge, komm::kBereichAusgaenge, komm::kBereichPeripherie,
      komm::kBereichPeripherie, komm::kBereichZeiten,    komm::kBereichZaehler,   komm::kBereichDB};
  if (bereich > 7) return false;
  *e = Element{};
  e->bereich = kBereiche[bereich];
  e->start = v.byteAdresse;
  // Timers (index 5) and counters (index 6) accept only width 4 and always read a single item.
  if (bereich == 5 || bereich == 6) {
    if (breite != 4) return false;
    e->transport = bereich == 5 ? komm::kTransportZeit : komm::kTransportZaehler;
    e->anzahl = 1;
    return true;
  }
  // The other areas need width 0..3; beyond that check the width is not used.
  if (breite > 3) return false;
  if (bereich == 7) {
    // A data block area needs a nonzero block number.
    if (v.dbNummer == 0) return false;
    e->db = v.dbNummer;
  }
  // elementGroesse 0 selects one bit (bitNummer 0..7), and 1, 2 or 4 select that many bytes; any
  // other size is refused. Example: operandKennung 0x7201 with dbNummer 10, byteAdresse 4 and
  // elementGroesse 2 gives two bytes of DB 10 from byte 4.
  switch (v.elementGroesse) {
    case 0:
      if (v.bitNummer > 7) return false;
      e->transport = komm::kTransportBit;
      e->bit = v.bitNummer;
      e->anzahl = 1;
      return true;
    case 1:
    case 2:
    case 4:
      e->transport = komm::kTransportByte;
      e->anzahl = v.elementGroesse;
      return true;
    default:
      return false;
  }
}

// The bytes a descriptor's value takes: bits 1, timers and counters 2, else the item size.

std::uint32_t WertBytes(const Element& e) { return komm::ElementBytes(e); }

// The needed size is summed before anything is written, so a buffer that is too small is left
// untouched. Example: answers of 1 and 2 bytes need 2 + (4+1+1) + (4+2) = 14 bytes.
int LeseAntwortSchreiben(const std::vector<ElementAntwort>& antworten, std::span<std::uint8_t> puffer,
                         int* laenge) {
  std::size_t noetig = 2;
  for (const auto& a : antworten) noetig += 4 + a.daten.size() + (a.daten.size() & 1);
  if (noetig > puffer.size()) return kMpiFehlerPufferZuKlein;
  std::uint8_t* p = puffer.data();
  PutU16(p, static_cast<std::uint16_t>(antworten.size()));
  p += 2;
  for (const auto& a : antworten) {
    // The second header byte of each item is always 0.
    p[0] = a.rueckgabe;
    p[1] = 0;
    PutU16(p + 2, static_cast<std::uint16_t>(a.daten.size()));
    p += 4;
    if (!a.daten.empty()) std::memcpy(p, a.daten.data(), a.daten.size());
    p += a.daten.size();
    if (a.daten.size() & 1) *p++ = 0;
  }
  *laenge = static_cast<int>(noetig);
  return kMpiOk;
}

// ---- Areas ---------------------------------------------------------------------------------

int BereichLesen(int handle, const char* aufruf, std::uint8_t bereich, std::uint16_t db, std::uint32_t start,
                 std::uint32_t anzahl, std::uint8_t* puffer, std::uint16_t* status) {
  // puffer must hold anzahl bytes, or 2*anzahl bytes for timers and counters.
  return MitInstanz(handle, status, [&](Instanz& i) {
    int e = Bereit(i);
    if (e != kMpiOk) return Ende(i, aufruf, e, status);
    if (puffer == nullptr || anzahl == 0 || (bereich == komm::kBereichDB && db == 0)) {
      return Ende(i, aufruf, kMpiFehlerParameter, status);
    }
    const bool zahlen = bereich == komm::kBereichZeiten || bereich == komm::kBereichZaehler;
    // Whole areas are read in slices that a 16-bit item count can carry.
    constexpr std::uint32_t kStueck = 16384;
    std::uint32_t fertig = 0;
    while (fertig < anzahl) {
      // Example: anzahl 40000 is read as 16384, 16384 and 7232 items.
      const std::uint32_t n = std::min(kStueck, anzahl - fertig);
      Element el;
      el.bereich = bereich;
      el.db = db;
      el.start = start + fertig;
      el.anzahl = static_cast<std::uint16_t>(n);
      el.transport = zahlen
                         ? (bereich == komm::kBereichZeiten ? komm::kTransportZeit : komm::kTransportZaehler)
                         : komm::kTransportByte;
      std::vector<ElementAntwort> antworten;
      std::uint16_t s = 0;
      e = i.transport->Lesen(std::span<const Element>(&el, 1), antworten, &s);
      if (e != kMpiOk) return Ende(i, aufruf, e, status, s);
      // An item error ends the call with kMpiOk and status kMpiStatusElementFehler. Slices read
      // before the error stay in puffer.
      if (antworten.size() != 1 || antworten[0].rueckgabe != komm::kElementOk) {
        return Ende(i, aufruf, kMpiOk, status, kMpiStatusElementFehler);
      }
      const std::uint32_t bytes = zahlen ? 2 * n : n;
      // The answer must be exactly the requested size: two bytes per timer or counter, one per
      // byte item.
      if (antworten[0].daten.size() != bytes) return Ende(i, aufruf, kMpiFehlerProtokoll, status);
      // The output offset doubles for timers and counters to match their two bytes each.
      std::memcpy(puffer + (zahlen ? 2 * fertig : fertig), antworten[0].daten.data(), bytes);
      fertig += n;
    }
    return Ende(i, aufruf, kMpiOk, status);
  });
}

}  // namespace

int komm::intern::ElementeBilden(StrukturStatusSteuernVariable** variablen, int anzahl, bool schreiben,
                   std::vector<Element>& elemente, std::vector<StrukturStatusSteuernVariable*>& zu) {
  // The parameter checks cover the whole array, including descriptors that end up not selected.
  if (variablen == nullptr || anzahl < 1 || anzahl > kMpiMaxVariablen) return kMpiFehlerParameter;
  for (int k = 0; k < anzahl; ++k) {
    StrukturStatusSteuernVariable* v = variablen[k];
    if (v == nullptr) return kMpiFehlerParameter;
    // Only descriptors whose read or write flag is exactly 1 are taken; the others are skipped,
    // not refused.
    if ((schreiben ? v->schreiben : v->lesen) != 1) continue;
    Element e;
    if (!ElementAusVariable(*v, &e)) return kMpiFehlerParameter;
    // elemente and zu grow in step, so index k of one matches index k of the other. Both are
    // appended to, not cleared, so callers pass empty vectors.
    elemente.push_back(e);
    zu.push_back(v);
  }
  // A list that selects nothing is a parameter error.
  return elemente.empty() ? kMpiFehlerParameter : kMpiOk;
}

// Answer of a read single shot in the caller's buffer:
//   u16 item count, then per item: return code, 0, u16 byte count, the bytes, a fill byte after
//   an odd count.

std::uint32_t komm::ElementBytes(const Element& e) {
  // A bit item takes one byte whatever its count.
  switch (e.transport) {
    case kTransportBit:
      return 1;
    case kTransportZeit:
    case kTransportZaehler:
      return 2u * e.anzahl;
    default:
      return e.anzahl;
  }
}


// ---- Variables -----------------------------------------------------------------------------

int MPI_V2_MPI_AufrufStatusVarSingleShot(int handle, std::span<std::uint8_t> puffer, int* laenge,
                                         StrukturStatusSteuernVariable** variablen, std::uint16_t* status,
                                         int anzahl) {
  constexpr const char* kAufruf = "MPI_V2_MPI_AufrufStatusVarSingleShot";
  return MitInstanz(handle, status, [&](Instanz& i) {
    std::vector<Element> elemente;
    std::vector<StrukturStatusSteuernVariable*> zu;
    // AntwortBereit runs first, so *laenge is cleared even when the descriptors are invalid.
    int e = AntwortBereit(i, laenge);
    if (e == kMpiOk) e = ElementeBilden(variablen, anzahl, false, elemente, zu);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status);
    std::vector<ElementAntwort> antworten;
    std::uint16_t s = 0;
    e = i.transport->Lesen(elemente, antworten, &s);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status, s);
    // One answer per item is required; otherwise the buffer layout would not line up with the
    // descriptors.
    if (antworten.size() != elemente.size()) return Ende(i, kAufruf, kMpiFehlerProtokoll, status);
    e = LeseAntwortSchreiben(antworten, puffer, laenge);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status);
    bool alleGut = std::all_of(antworten.begin(), antworten.end(),
                               [](const ElementAntwort& a) { return a.rueckgabe == komm::kElementOk; });
    // The call succeeds even when items were refused. The status then carries
    // kMpiStatusElementFehler, and each item's code is in the buffer.
    return Ende(i, kAufruf, kMpiOk, status, alleGut ? 0 : kMpiStatusElementFehler);
  });
}

int MPI_V2_MPI_StatusVarDatenVomAGAuswerten(int handle, std::span<const std::uint8_t> antwort,
                                            StrukturStatusSteuernVariable** variablen, int anzahl) {
  // There is no status pointer: the result is 1 or 0, and errors show only in the trace through
  // Ende.
  return MitInstanz(handle, nullptr, [&](Instanz& i) -> int {
    std::vector<Element> elemente;
    std::vector<StrukturStatusSteuernVariable*> zu;
    // The element list is rebuilt from the same descriptors, so the k-th answer item matches the
    // k-th selected descriptor. The leading count word must equal the number of selected
    // descriptors.
    if (ElementeBilden(variablen, anzahl, false, elemente, zu) != kMpiOk || antwort.size() < 2 ||
        U16(antwort.data()) != elemente.size()) {
      Ende(i, "MPI_V2_MPI_StatusVarDatenVomAGAuswerten", kMpiFehlerParameter, nullptr);
      return 0;
    }
    bool alle = true;
    std::size_t pos = 2;
    for (std::size_t k = 0; k < elemente.size(); ++k) {
      // Running past the end of the answer stops the walk and marks the result as failed.
      if (pos + 4 > antwort.size()) {
        alle = false;
        break;
      }
      const std::uint8_t code = antwort[pos];
      const std::size_t n = U16(antwort.data() + pos + 2);
      pos += 4;
      if (pos + n > antwort.size()) {
        alle = false;
        break;
      }
      std::span<const std::uint8_t> daten = antwort.subspan(pos, n);
      // An odd length is followed by one fill byte, which is skipped here.
      pos += n + (n & 1);
      // A refused item, a size other than WertBytes, or more than 4 bytes leaves that descriptor
      // unchanged, and the walk continues with the next item.
      if (code != komm::kElementOk || n != WertBytes(elemente[k]) || n > 4) {
        alle = false;
        continue;
      }
      StrukturStatusSteuernVariable& v = *zu[k];
      // The value is read big-endian into wertGelesen and also copied raw into datenPuffer.
      v.wertGelesen = GrossEndian(daten);
      std::copy(daten.begin(), daten.end(), v.datenPuffer.begin());
    }
    Ende(i, "MPI_V2_MPI_StatusVarDatenVomAGAuswerten", alle ? kMpiOk : kMpiFehlerProtokoll, nullptr,
         alle ? 0 : kMpiStatusElementFehler);
    return alle ? 1 : 0;
  });
}

// Works on the answer alone, without a handle or lock. It pairs answer items with the descriptors
// whose lesen flag is 1, in array order, and reports each refused item by its index in `variablen`
// together with its code.
std::vector<AbgewieseneVariable> MPI_V2_AbgewieseneVariablen(std::span<const std::uint8_t> antwort,
                                                              StrukturStatusSteuernVariable* const* variablen,
                                                              int anzahl) {
  std::vector<AbgewieseneVariable> ergebnis;
  if (variablen == nullptr || antwort.size() < 2) return ergebnis;
  const std::size_t elemente = U16(antwort.data());
  std::size_t pos = 2, element = 0;
  for (int k = 0; k < anzahl && element < elemente; ++k) {
    // Null descriptors are skipped here, whereas ElementeBilden refuses them.
    if (variablen[k] == nullptr || variablen[k]->lesen != 1) continue;
    if (pos + 4 > antwort.size()) break;
    const std::uint8_t code = antwort[pos];
    const std::size_t n = U16(antwort.data() + pos + 2);
    // Skips the item header, its data and any fill byte; for example, a 3-byte item advances pos
    // by 8.
    pos += 4 + n + (n & 1);
    ++element;
    if (code != komm::kElementOk) ergebnis.push_back({k, code});
  }
  return ergebnis;
}

int MPI_V2_MPI_AufrufSteuernVarSingleShot(int handle, std::span<std::uint8_t> puffer, int* laenge,
                                          StrukturStatusSteuernVariable** variablen, std::uint16_t* status,
                                          int anzahl) {
  constexpr const char* kAufruf = "MPI_V2_MPI_AufrufSteuernVarSingleShot";
  return MitInstanz(handle, status, [&](Instanz& i) {
    std::vector<Element> elemente;
    std::vector<StrukturStatusSteuernVariable*> zu;
    int e = AntwortBereit(i, laenge);
    if (e == kMpiOk) e = ElementeBilden(variablen, anzahl, true, elemente, zu);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status);
    // The answer takes a count word plus one return byte per item, and this is checked before
    // anything is sent.
    if (puffer.size() < 2 + elemente.size()) return Ende(i, kAufruf, kMpiFehlerPufferZuKlein, status);
    std::vector<std::vector<std::uint8_t>> daten;
    for (std::size_t k = 0; k < elemente.size(); ++k) {
      const std::uint32_t n = WertBytes(elemente[k]);
      const std::uint32_t w = zu[k]->wertSchreiben;
      std::vector<std::uint8_t> d(n);
      // A bit item sends 1 for any nonzero value. Other items send the low n bytes of
      // wertSchreiben big-endian, so 0x12345678 with n = 2 sends 0x56 0x78.
      if (elemente[k].transport == komm::kTransportBit) {
        d[0] = w != 0 ? 1 : 0;
      } else {
        for (std::uint32_t j = 0; j < n; ++j) d[j] = static_cast<std::uint8_t>(w >> (8 * (n - 1 - j)));
      }
      daten.push_back(std::move(d));
    }
    std::vector<std::uint8_t> rueckgaben;
    std::uint16_t s = 0;
    e = i.transport->Schreiben(elemente, daten, rueckgaben, &s);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status, s);
    if (rueckgaben.size() != elemente.size()) return Ende(i, kAufruf, kMpiFehlerProtokoll, status);
    // Answer layout: the item count, then each item's return byte in order.
    PutU16(puffer.data(), static_cast<std::uint16_t>(rueckgaben.size()));
    std::copy(rueckgaben.begin(), rueckgaben.end(), puffer.begin() + 2);
    *laenge = static_cast<int>(2 + rueckgaben.size());
    bool alleGut = std::all_of(rueckgaben.begin(), rueckgaben.end(),
                               [](std::uint8_t r) { return r == komm::kElementOk; });
    return Ende(i, kAufruf, kMpiOk, status, alleGut ? 0 : kMpiStatusElementFehler);
  });
}

int MPI_V2_MPI_SteuernVarDatenVomAGAuswerten(int handle, std::span<const std::uint8_t> antwort,
                                             StrukturStatusSteuernVariable** variablen, int anzahl) {
  return MitInstanz(handle, nullptr, [&](Instanz& i) -> int {
    std::vector<Element> elemente;
    std::vector<StrukturStatusSteuernVariable*> zu;
    // Checks the count word and that one return byte exists per item. Any byte other than
    // kElementOk makes the result 0.
    bool alle = ElementeBilden(variablen, anzahl, true, elemente, zu) == kMpiOk && antwort.size() >= 2 &&
                U16(antwort.data()) == elemente.size() && antwort.size() >= 2 + elemente.size();
    if (alle) {
      for (std::size_t k = 0; k < elemente.size(); ++k) {
        if (antwort[2 + k] != komm::kElementOk) alle = false;
      }
    }
    Ende(i, "MPI_V2_MPI_SteuernVarDatenVomAGAuswerten", alle ? kMpiOk : kMpiFehlerProtokoll, nullptr,
         alle ? 0 : kMpiStatusElementFehler);
    return alle ? 1 : 0;
  });
}

// ---- Area reads ----------------------------------------------------------------------------

int MPI_V2_ReadDBByte(int handle, std::uint32_t start, std::uint32_t anzahl, std::uint8_t* puffer,
                      std::uint16_t db, std::uint16_t* status) {
  // BereichLesen refuses DB number 0 for this area.
  return BereichLesen(handle, "MPI_V2_ReadDBByte", komm::kBereichDB, db, start, anzahl, puffer, status);
}
int MPI_ANA_ReadMerkerByte(int handle, std::uint32_t start, std::uint32_t anzahl, std::uint8_t* puffer,
                           std::uint16_t* status) {
  return BereichLesen(handle, "MPI_ANA_ReadMerkerByte", komm::kBereichMerker, 0, start, anzahl, puffer,
                      status);
}
int MPI_ANA_ReadEingangsByte(int handle, std::uint32_t start, std::uint32_t anzahl, std::uint8_t* puffer,
                             std::uint16_t* status) {
  return BereichLesen(handle, "MPI_ANA_ReadEingangsByte", komm::kBereichEingaenge, 0, start, anzahl, puffer,
                      status);
}
int MPI_ANA_ReadAusgangsByte(int handle, std::uint32_t start, std::uint32_t anzahl, std::uint8_t* puffer,
                             std::uint16_t* status) {
  return BereichLesen(handle, "MPI_ANA_ReadAusgangsByte", komm::kBereichAusgaenge, 0, start, anzahl, puffer,
                      status);
}
int MPI_ANA_ReadPeripherieEingangsByte(int handle, std::uint32_t start, std::uint32_t anzahl,
                                       std::uint8_t* puffer, std::uint16_t* status) {
  // Uses the same peripheral area code that ElementAusVariable gives area indices 3 and 4.
  return BereichLesen(handle, "MPI_ANA_ReadPeripherieEingangsByte", komm::kBereichPeripherie, 0, start,
                      anzahl, puffer, status);
}
int MPI_ANA_ReadTimer(int handle, std::uint32_t start, std::uint32_t anzahl, std::uint8_t* puffer,
                      std::uint16_t* status) {
  // Timers and counters return two bytes per item, so puffer needs 2*anzahl bytes here and in the
  // counter read.
  return BereichLesen(handle, "MPI_ANA_ReadTimer", komm::kBereichZeiten, 0, start, anzahl, puffer, status);
}
int MPI_ANA_ReadCounter(int handle, std::uint32_t start, std::uint32_t anzahl, std::uint8_t* puffer,
                        std::uint16_t* status) {
  return BereichLesen(handle, "MPI_ANA_ReadCounter", komm::kBereichZaehler, 0, start, anzahl, puffer, status);
}

int MPI_V2_OP_Protokoll_Daten_Lesen(int handle, const std::uint8_t* elemente, int anzahl,
                                    std::span<std::uint8_t> antwort, int* antwortLaenge,
                                    std::uint16_t* status) {
  constexpr const char* kAufruf = "MPI_V2_OP_Protokoll_Daten_Lesen";
  return MitInstanz(handle, status, [&](Instanz& i) {
    int e = AntwortBereit(i, antwortLaenge);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status);
    // At most 255 request items are accepted.
    if (elemente == nullptr || anzahl < 1 || anzahl > 255) {
      return Ende(i, kAufruf, kMpiFehlerParameter, status);
    }
    std::vector<Element> liste;
    for (int k = 0; k < anzahl; ++k) {
      // Each request item is 10 bytes: byte 0 must be 0x10, byte 1 is the transport, bytes 2-3 the
      // count, 4-5 the DB, 6 the area and 7-9 a 24-bit address.
      const std::uint8_t* a = elemente + 10 * k;
      Element el;
      el.transport = a[1];
      el.anzahl = U16(a + 2);
      el.db = U16(a + 4);
      el.bereich = a[6];
      const std::uint32_t adresse = static_cast<std::uint32_t>(a[7]) << 16 | U16(a + 8);
      const bool zahlen = el.transport == komm::kTransportZeit || el.transport == komm::kTransportZaehler;
      // Only byte, timer and counter transports are accepted, and a timer or counter item must
      // give an area equal to its transport code.
      if (a[0] != 0x10 || el.anzahl == 0 || !(el.transport == komm::kTransportByte || zahlen) ||
          (zahlen && el.bereich != el.transport)) {
        return Ende(i, kAufruf, kMpiFehlerParameter, status);
      }
      // For bytes the address is a bit address and is turned into a byte start, so 0x000040 gives
      // byte 8. Timers and counters use the address as an item number.
      el.start = zahlen ? adresse : adresse >> 3;
      liste.push_back(el);
    }
    std::vector<ElementAntwort> antworten;
    std::uint16_t s = 0;
    e = i.transport->Lesen(liste, antworten, &s);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status, s);
    if (antworten.size() != liste.size()) return Ende(i, kAufruf, kMpiFehlerProtokoll, status);
    std::size_t pos = 0;
    for (std::size_t k = 0; k < liste.size(); ++k) {
      const auto& a = antworten[k];
      const bool gut = a.rueckgabe == komm::kElementOk;
      // A refused item carries no data bytes.
      const std::size_t n = gut ? a.daten.size() : 0;
      const bool zahlen = liste[k].transport != komm::kTransportByte;
      // The size is checked before each item is written, so a buffer that is too small can fail
      // after earlier items were already written.
      if (pos + 4 + n + (n & 1) > antwort.size()) {
        return Ende(i, kAufruf, kMpiFehlerPufferZuKlein, status);
      }
      antwort[pos] = a.rueckgabe;
      // The second byte is 0x09 for timer or counter data, 0x04 for byte data and 0 for a refused
      // item.
      antwort[pos + 1] = gut ? (zahlen ? 0x09 : 0x04) : 0x00;
      // Byte data gives its length in bits, while timers and counters give it in bytes. Example: 3
      // data bytes give length 24 and take 4 + 3 + 1 = 8 bytes including the fill byte.
      PutU16(antwort.data() + pos + 2, static_cast<std::uint16_t>(zahlen ? n : 8 * n));
      if (n > 0) std::memcpy(antwort.data() + pos + 4, a.daten.data(), n);
      pos += 4 + n;
      if (n & 1) antwort[pos++] = 0;
    }
    *antwortLaenge = static_cast<int>(pos);
    return Ende(i, kAufruf, kMpiOk, status);
  });
}


}  // namespace platform
