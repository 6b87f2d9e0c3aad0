// System status lists: the queries and their evaluations.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "MpiV2Intern.h"

namespace platform {

namespace {

// This is the common path of the raw queries. AntwortBereit clears *laenge and checks the
// instance, then the list is read, and either the whole answer is copied to puffer or nothing is.
int SzlAbfragen(int handle, const char* aufruf, std::uint16_t id, std::uint16_t index,
                std::span<std::uint8_t> puffer, int* laenge, std::uint16_t* status) {
  return MitInstanz(handle, status, [&](Instanz& i) {
    int e = AntwortBereit(i, laenge);
    if (e != kMpiOk) return Ende(i, aufruf, e, status);
    std::vector<std::uint8_t> daten;
    std::uint16_t s = 0;
    e = i.transport->SzlLesen(id, index, daten, &s);
    if (e != kMpiOk) return Ende(i, aufruf, e, status, s);
    // A buffer that is too small fails with nothing copied and *laenge left at 0.
    if (daten.size() > puffer.size()) return Ende(i, aufruf, kMpiFehlerPufferZuKlein, status);
    // The copy is skipped for an empty answer, which returns kMpiOk with length 0.
    if (!daten.empty()) std::memcpy(puffer.data(), daten.data(), daten.size());
    *laenge = static_cast<int>(daten.size());
    return Ende(i, aufruf, kMpiOk, status);
  });
}

// Cuts the text at the first NUL, then removes trailing spaces; leading spaces stay. Example: "CPU
// 315  \0xx" gives "CPU 315".
std::string OhneBlanks(const std::uint8_t* p, std::size_t n) {
  std::string s(reinterpret_cast<const char*>(p), n);
  s = s.substr(0, s.find('\0'));
  while (!s.empty() && (s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

bool komm::intern::SzlPruefen(std::span<const std::uint8_t> a, std::uint8_t idNiedrig, std::uint16_t minLaenge,
                SzlAnsicht* s) {
  // The header has 8 bytes, all big-endian: list ID, index, record length and record count. The
  // records follow from byte 8.
  if (a.size() < 8) return false;
  s->id = U16(a.data());
  s->index = U16(a.data() + 2);
  s->satzLaenge = U16(a.data() + 4);
  s->satzAnzahl = U16(a.data() + 6);
  // *s is filled before the checks, so it holds the header values even when false is returned.
  s->saetze = a.data() + 8;
  if ((s->id & 0xFF) != idNiedrig) return false;
  // The minimum record length is required only when there are records, so an empty list passes.
  if (s->satzAnzahl > 0 && s->satzLaenge < minLaenge) return false;
  // Computed in size_t, so 65535 records of 65535 bytes cannot overflow. Example: record length 12
  // and count 3 need at least 44 bytes.
  return 8 + static_cast<std::size_t>(s->satzLaenge) * s->satzAnzahl <= a.size();
}

int komm::intern::SzlLesenPruefen(Instanz& i, std::uint16_t id, std::uint16_t index, std::uint16_t minLaenge,
                                  bool einSatz, std::vector<std::uint8_t>& daten, SzlAnsicht* a, std::uint16_t* s) {
  *s = 0;
  // `a->saetze` ends up pointing into `daten`, so the caller must keep that vector alive while it
  // uses the view.
  const int e = i.transport->SzlLesen(id, index, daten, s);
  if (e != kMpiOk) return e;
  if (!SzlPruefen(daten, static_cast<std::uint8_t>(id & 0xFF), minLaenge, a) || (einSatz && a->satzAnzahl < 1)) {
    *s = 0;
    return kMpiFehlerProtokoll;
  }
  return kMpiOk;
}

// ---- System status lists -------------------------------------------------------------------

int MPI_V2_MPI_InfoUeberAGAbfragen(int handle, std::span<std::uint8_t> puffer, std::uint16_t szlId,
                                   std::uint16_t index, int* laenge, std::uint16_t* status) {
  // Any list ID and index are passed through unchanged.
  return SzlAbfragen(handle, "MPI_V2_MPI_InfoUeberAGAbfragen", szlId, index, puffer, laenge, status);
}

int MPI_V2_MPI_GetMoeglicheSZLs(int handle, std::span<std::uint8_t> puffer, int* laenge,
                                std::uint16_t* status) {
  // Reads list 0x0000 at index 0, whose answer MPI_V2_MPI_Auswerten_SZL_0000_0000 turns into a
  // list of IDs.
  return SzlAbfragen(handle, "MPI_V2_MPI_GetMoeglicheSZLs", 0x0000, 0x0000, puffer, laenge, status);
}

int MPI_V2_MPI_GetCPUFehlerLEDsSZL(int handle, std::span<std::uint8_t> puffer, int* laenge,
                                   std::uint16_t* status) {
  // Reads list 0x0019, the list ID that MPI_V2_MPI_Auswerten_SZL_0019_0000 checks for.
  return SzlAbfragen(handle, "MPI_V2_MPI_GetCPUFehlerLEDsSZL", 0x0019, 0x0000, puffer, laenge, status);
}

bool MPI_V2_MPI_Auswerten_SZL_0000_0000(std::span<const std::uint8_t> antwort, std::uint16_t* ids, int max,
                                        int* anzahl) {
  SzlAnsicht s;
  if (ids == nullptr || anzahl == nullptr || !SzlPruefen(antwort, 0x00, 2, &s)) return false;
  int n = 0;
  // Takes the first word of each record and stops at max, so max ≤ 0 gives 0 IDs and extra records
  // are ignored.
  for (int k = 0; k < s.satzAnzahl && n < max; ++k) ids[n++] = U16(s.saetze + k * s.satzLaenge);
  *anzahl = n;
  return true;
}

bool MPI_V2_MPI_Auswerten_SZL_0011_0000(std::span<const std::uint8_t> antwort, std::string* bestellNummer,
                                        std::string* modulText, std::uint8_t firmware[4]) {
  SzlAnsicht s;
  // A minimum record length of 28 covers the firmware bytes 24-27.
  if (!SzlPruefen(antwort, 0x11, 28, &s)) return false;
  std::string bestell, modul;
  std::uint8_t fw[4] = {' ', 0, 0, 0};
  // Records are chosen by their first word, and a repeated record overwrites an earlier one. A
  // missing record leaves an empty string or the firmware default {' ', 0, 0, 0}.
  for (int k = 0; k < s.satzAnzahl; ++k) {
    const std::uint8_t* r = s.saetze + k * s.satzLaenge;
    switch (U16(r)) {
      case 0x0001:
        bestell = OhneBlanks(r + 2, 20);
        break;
      case 0x0006:
        modul = OhneBlanks(r + 2, 20);
        break;
      case 0x0007:
        fw[0] = r[24];
        fw[1] = r[25];
        fw[2] = r[26];
        fw[3] = r[27];
        break;
      default:
        break;
    }
  }
  // Each output is optional; a null pointer just skips it.
  if (bestellNummer != nullptr) *bestellNummer = bestell;
  if (modulText != nullptr) *modulText = modul;
  if (firmware != nullptr) std::memcpy(firmware, fw, 4);
  return true;
}

bool MPI_V2_MPI_Auswerten_SZL_0013_0000(std::span<const std::uint8_t> antwort, MpiSpeicherSatz saetze[5]) {
  SzlAnsicht s;
  if (saetze == nullptr || !SzlPruefen(antwort, 0x13, 36, &s)) return false;
  // All five slots are cleared first, so a slot without a record reads vorhanden false.
  for (int k = 0; k < 5; ++k) saetze[k] = MpiSpeicherSatz{};
  for (int k = 0; k < s.satzAnzahl; ++k) {
    const std::uint8_t* r = s.saetze + k * s.satzLaenge;
    const std::uint16_t index = U16(r);
    // Indices outside 1..5 are skipped. Index n fills saetze[n-1], and a duplicate index
    // overwrites that slot.
    if (index < 1 || index > 5) continue;
    MpiSpeicherSatz& z = saetze[index - 1];
    z.vorhanden = true;
    z.index = index;
    z.groesse = U32(r + 4);
    // The occupied size is the sum of the double words at bytes 16 and 28; the minimum length of
    // 36 covers both.
    z.belegt = U32(r + 16) + U32(r + 28);
  }
  return true;
}

bool MPI_V2_MPI_Auswerten_SZL_0014_0000(std::span<const std::uint8_t> antwort, std::uint16_t werte[7]) {
  SzlAnsicht s;
  if (werte == nullptr || !SzlPruefen(antwort, 0x14, 8, &s)) return false;
  for (int k = 0; k < 7; ++k) werte[k] = 0;
  for (int k = 0; k < s.satzAnzahl; ++k) {
    const std::uint8_t* r = s.saetze + k * s.satzLaenge;
    const std::uint16_t index = U16(r);
    // A record with index n (1..7) puts the word at bytes 4-5 into werte[n-1]; other indices are
    // ignored.
    if (index >= 1 && index <= 7) werte[index - 1] = U16(r + 4);
  }
  return true;
}

bool MPI_V2_MPI_Auswerten_SZL_0015_0000(std::span<const std::uint8_t> antwort, std::uint16_t werte[10]) {
  SzlAnsicht s;
  if (werte == nullptr || !SzlPruefen(antwort, 0x15, 6, &s)) return false;
  for (int k = 0; k < 10; ++k) werte[k] = 0;
  for (int k = 0; k < s.satzAnzahl; ++k) {
    const std::uint8_t* r = s.saetze + k * s.satzLaenge;
    int platz = -1;
    // The block type is the high byte of the first word. The slot order is OB, DB, SDB, FB, FC,
    // which is not the order of the type codes.
    switch (U16(r) >> 8) {
      case kTypOB:
        platz = 0;
        break;
      case kTypDB:
        platz = 1;
        break;
      case kTypSDB:
        platz = 2;
        break;
      case kTypFB:
        platz = 3;
        break;
      case kTypFC:
        platz = 4;
        break;
      default:
        break;
    }
    if (platz < 0) continue;
    // Example: an FC record fills werte[4] from bytes 2-3 and werte[9] from bytes 4-5. Records of
    // other types are skipped.
    werte[platz] = U16(r + 2);
    werte[platz + 5] = U16(r + 4);
  }
  return true;
}

bool MPI_V2_MPI_Auswerten_SZL_0019_0000(std::span<const std::uint8_t> antwort, bool an[3],
                                        std::uint32_t wert[3]) {
  SzlAnsicht s;
  if (an == nullptr || wert == nullptr || !SzlPruefen(antwort, 0x19, 4, &s)) return false;
  static constexpr std::uint16_t kLeds[3] = {0x0001, 0x000B, 0x000C};  // SF, BF1, BF2
  for (int j = 0; j < 3; ++j) {
    an[j] = false;
    wert[j] = 0;
  }
  for (int k = 0; k < s.satzAnzahl; ++k) {
    const std::uint8_t* r = s.saetze + k * s.satzLaenge;
    for (int j = 0; j < 3; ++j) {
      if (U16(r) != kLeds[j]) continue;
      // A nonzero byte 2 means on, and byte 3 is taken as the value. An LED without a record stays
      // off with value 0.
      an[j] = r[2] != 0;
      wert[j] = r[3];
    }
  }
  return true;
}

bool MPI_V2_Auswerten_SZL_0132_0001(std::span<const std::uint8_t> antwort, std::uint8_t werte[11]) {
  SzlAnsicht s;
  // Only the first record is read. The low byte of the ID must be 0x32; the index is not checked.
  if (werte == nullptr || !SzlPruefen(antwort, 0x32, 36, &s) || s.satzAnzahl < 1) return false;
  const std::uint8_t* r = s.saetze;
  // Word w of the record, clamped to one byte; for example, 300 becomes 255.
  auto wort = [&](int w) { return static_cast<std::uint8_t>(std::min<int>(U16(r + 2 * w), 255)); };
  werte[0] = wort(0);
  werte[1] = wort(1);
  // Words 2 and 3 swap places in the output and word 8 is not used. Bytes 34 and 35 are copied
  // raw.
  werte[2] = wort(3);
  werte[3] = wort(2);
  werte[4] = wort(4);
  werte[5] = wort(5);
  werte[6] = wort(6);
  werte[7] = wort(7);
  werte[8] = wort(9);
  werte[9] = r[34];
  werte[10] = r[35];
  return true;
}

bool MPI_V2_MPI_Auswerten_SZL_0424_0000(std::span<const std::uint8_t> antwort, std::uint8_t* zustand) {
  SzlAnsicht s;
  // The state is byte 3 of the first record; the minimum length of 4 ensures that byte exists.
  if (zustand == nullptr || !SzlPruefen(antwort, 0x24, 4, &s) || s.satzAnzahl < 1) return false;
  *zustand = s.saetze[3];
  return true;
}


}  // namespace platform
