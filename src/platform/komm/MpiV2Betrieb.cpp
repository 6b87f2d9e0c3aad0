// The operating state: start and stop, the cycle data and the stacks of a controller in STOP.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "MpiV2Intern.h"

namespace platform {

// Through Dienst the instance must be ready first. The transport's Starten result and its status
// then go to Ende, which fills the caller's status and traces the call.
int MPI_V2_MPI_Neustart(int handle, std::uint16_t* status) {
  return Dienst(handle, "MPI_V2_MPI_Neustart", status,
                [](KommTransport& t, std::uint16_t* s) { return t.Starten(s); });
}

// Same path as the restart, with the transport's Stoppen in place of Starten.
int MPI_V2_MPI_Stop(int handle, std::uint16_t* status) {
  return Dienst(handle, "MPI_V2_MPI_Stop", status,
                [](KommTransport& t, std::uint16_t* s) { return t.Stoppen(s); });
}

int MPI_V2_MPI_GetZyklusDaten(int handle, std::uint16_t werte[5], std::uint16_t* status) {
  constexpr const char* kAufruf = "MPI_V2_MPI_GetZyklusDaten";
  return MitInstanz(handle, status, [&](Instanz& i) {
    int e = Bereit(i);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status);
    if (werte == nullptr) return Ende(i, kAufruf, kMpiFehlerParameter, status);
    // All five values are cleared before the list is read, so the caller sees zeros on any
    // failure. werte[2] and werte[4] are never set afterwards and stay 0 even on success.
    for (int k = 0; k < 5; ++k) werte[k] = 0;
    // Interrupt status list 0x0222 of OB1: its start information holds the last, shortest and
    // longest cycle time (ms) at bytes 6, 8 and 10.
    std::vector<std::uint8_t> daten;
    SzlAnsicht a;
    std::uint16_t s = 0;
    // A minimum record length of 12 covers the word at bytes 10-11. With einSatz, an answer
    // without a record becomes kMpiFehlerProtokoll. `daten` owns the bytes that a.saetze points
    // into, so it must stay alive until the values are taken.
    e = SzlLesenPruefen(i, 0x0222, 0x0001, 12, true, daten, &a, &s);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status, s);
    // These are big-endian words from the first record. The last cycle time lands in werte[3], the
    // shortest in werte[0] and the longest in werte[1].
    werte[3] = U16(a.saetze + 6);
    werte[0] = U16(a.saetze + 8);
    werte[1] = U16(a.saetze + 10);
    return Ende(i, kAufruf, kMpiOk, status);
  });
}

namespace {
// "OB1", "FC5", ... of a block type and number as the lists give them; empty for type 0.
std::string StapelBausteinName(std::uint8_t typ, std::uint16_t nummer) {
  const char* art = nullptr;
  switch (typ) {
    case 0x08: art = "OB"; break;
    case 0x0A: art = "DB"; break;
    case 0x0B: art = "SDB"; break;
    case 0x0C: art = "FC"; break;
    case 0x0D: art = "SFC"; break;
    case 0x0E: art = "FB"; break;
    case 0x0F: art = "SFB"; break;
    default: break;
  }
  // A known type gives, for example, type 0x0C with number 5 as "FC5". An unknown nonzero type
  // gives "?5", and type 0 gives an empty name.
  if (art == nullptr) return typ == 0 ? std::string() : "?" + std::to_string(nummer);
  return art + std::to_string(nummer);
}
void StapelText(std::uint8_t* ziel, const std::string& text) {
  // Always writes exactly 10 bytes: at most 9 characters, then zeros. The field therefore stays
  // NUL-terminated even when the name is longer.
  std::memset(ziel, 0, 10);
  std::memcpy(ziel, text.data(), std::min<std::size_t>(text.size(), 9));
}
// Unlike PutU16, which writes big-endian, these copy the value in host byte order.
void HostU16(std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, 2); }
void HostU32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }
}  // namespace

int MPI_V2_MPI_GetUStackDatenVomAG(int handle, std::uint8_t ebene, std::uint8_t* ausgabe, std::size_t groesse,
                                   std::uint16_t* status) {
  constexpr const char* kAufruf = "MPI_V2_MPI_GetUStackDatenVomAG";
  return MitInstanz(handle, status, [&](Instanz& i) {
    int e = Bereit(i);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status);
    // ausgabe must hold kMpiUStackGroesse bytes; the layout below writes up to byte 54.
    if (ausgabe == nullptr || groesse < kMpiUStackGroesse) return Ende(i, kAufruf, kMpiFehlerParameter, status);
    std::vector<std::uint8_t> daten;
    SzlAnsicht a;
    std::uint16_t s = 0;
    // The level `ebene` is passed as the list index. Each record must have at least
    // kSzlUnterbrechungsStapelSatz bytes, and the reads below reach r[42].
    e = SzlLesenPruefen(i, kSzlUnterbrechungsStapel, ebene, kSzlUnterbrechungsStapelSatz, true, daten, &a, &s);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status, s);
    const std::uint8_t* r = a.saetze;
    // Cleared first so that gaps between the fields are zero. Layout: two block names at bytes 0-9
    // and 12-21, host-order words at 10, 22, 24, 26 and 28, six host-order double words at 30-53,
    // and one raw byte at 54.
    std::memset(ausgabe, 0, kMpiUStackGroesse);
    StapelText(ausgabe, StapelBausteinName(r[0], U16(r + 2)));
    HostU16(ausgabe + 10, U16(r + 4));
    StapelText(ausgabe + 12, StapelBausteinName(r[6], U16(r + 8)));
    HostU16(ausgabe + 22, U16(r + 10));
    HostU16(ausgabe + 24, U16(r + 12));
    HostU16(ausgabe + 26, U16(r + 14));
    HostU16(ausgabe + 28, U16(r + 16));
    for (int k = 0; k < 6; ++k) HostU32(ausgabe + 30 + 4 * k, U32(r + 18 + 4 * k));
    ausgabe[54] = r[42];
    return Ende(i, kAufruf, kMpiOk, status);
  });
}

int MPI_V2_MPI_GetBStackDatenVomAG(int handle, std::uint8_t* eintraege, std::size_t groesse, short* anzahl,
                                   std::uint16_t* status) {
  constexpr const char* kAufruf = "MPI_V2_MPI_GetBStackDatenVomAG";
  // Zeroed before the handle lookup, so it reads 0 on every failure, including an unknown handle.
  if (anzahl != nullptr) *anzahl = 0;
  return MitInstanz(handle, status, [&](Instanz& i) {
    int e = Bereit(i);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status);
    if (eintraege == nullptr || anzahl == nullptr) return Ende(i, kAufruf, kMpiFehlerParameter, status);
    std::vector<std::uint8_t> daten;
    SzlAnsicht a;
    std::uint16_t s = 0;
    // With einSatz false, an empty block stack is a valid answer and yields anzahl 0 with kMpiOk.
    e = SzlLesenPruefen(i, kSzlBausteinStapel, 0, kSzlBausteinStapelSatz, false, daten, &a, &s);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status, s);
    // Capacity is counted in whole entries and capped at 0x7FFF so the count fits the short
    // `anzahl`. Records beyond the capacity are dropped without an error, and a partial entry's
    // worth of groesse is not used.
    const std::size_t platz = std::min<std::size_t>(groesse / kMpiBStackEintrag, 0x7FFF);
    const std::size_t n = std::min<std::size_t>(a.satzAnzahl, platz);
    for (std::size_t k = 0; k < n; ++k) {
      // Records are stepped by the answer's own record length, which may be longer than
      // kSzlBausteinStapelSatz.
      const std::uint8_t* r = a.saetze + k * a.satzLaenge;
      std::uint8_t* z = eintraege + k * kMpiBStackEintrag;
      std::memset(z, 0, kMpiBStackEintrag);
      // Each entry holds the block name in bytes 0-9, two host-order words at 10 and 12, and a raw
      // byte at 14.
      StapelText(z, StapelBausteinName(r[0], U16(r + 2)));
      HostU16(z + 10, U16(r + 4));
      HostU16(z + 12, U16(r + 6));
      z[14] = r[8];
    }
    *anzahl = static_cast<short>(n);
    return Ende(i, kAufruf, kMpiOk, status);
  });
}


}  // namespace platform
