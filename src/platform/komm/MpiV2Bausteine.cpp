// Blocks: the directory, whether a block exists, upload, download, delete and compress.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <cctype>
#include <charconv>

#include "MpiV2Intern.h"

namespace platform {

namespace {

// Parses the seven-character block code that MPI_V2_MPI_GetBausteinAsciiSiebenByteKennung writes:
// '0', one hex digit for the type, then exactly five decimal digits for the number. For example,
// "0A00042" gives type 10 and number 42. Characters after position 6 are ignored. A terminator met
// early fails the digit tests, so reading stops there.
bool SiebenByteKennungZerlegen(const char* k, std::uint8_t* typ, std::uint16_t* nummer) {
  if (k == nullptr || k[0] != '0') return false;
  char t = static_cast<char>(std::toupper(static_cast<unsigned char>(k[1])));
  int wert = 0;
  if (t >= '0' && t <= '9') {
    wert = t - '0';
  } else if (t >= 'A' && t <= 'F') {
    wert = t - 'A' + 10;
  } else {
    return false;
  }
  std::uint32_t n = 0;
  for (int j = 2; j < 7; ++j) {
    if (k[j] < '0' || k[j] > '9') return false;
    n = n * 10 + static_cast<std::uint32_t>(k[j] - '0');
  }
  // Five digits allow up to 99999, but the number must fit 16 bits, so "0A70000" is rejected.
  if (n > 65535) return false;
  *typ = static_cast<std::uint8_t>(wert);
  *nummer = static_cast<std::uint16_t>(n);
  return true;
}

}  // namespace

// ---- Blocks --------------------------------------------------------------------------------

bool MpiBausteinNameZerlegen(const char* name, std::uint8_t* typ, std::uint16_t* nummer) {
  // Accepts names such as "db 12" or "Sfc5": spaces are dropped and letters uppercased, giving
  // "DB12".
  if (name == nullptr || typ == nullptr || nummer == nullptr) return false;
  std::string n;
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p != ' ') n += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  }
  static const std::pair<const char*, std::uint8_t> kTypen[] = {
      {"SDB", kTypSDB}, {"SFC", kTypSFC}, {"SFB", kTypSFB}, {"OB", kTypOB},
      {"DB", kTypDB},   {"FC", kTypFC},   {"FB", kTypFB}};
  for (const auto& [kuerzel, code] : kTypen) {
    const std::size_t l = std::strlen(kuerzel);
    // The first prefix that matches decides the result. If its number is bad, the function returns
    // false and no other prefix is tried.
    if (n.compare(0, l, kuerzel) != 0) continue;
    const std::string zahl = n.substr(l);
    std::uint32_t wert = 0;
    // from_chars accepts no sign or space, so "DB+1" fails. A bare "DB" leaves zahl empty and
    // fails too. Leading zeros pass, so "FB007" gives 7.
    auto [ende, fehler] = std::from_chars(zahl.data(), zahl.data() + zahl.size(), wert);
    if (zahl.empty() || fehler != std::errc() || ende != zahl.data() + zahl.size() || wert > 65535) {
      return false;
    }
    *typ = code;
    *nummer = static_cast<std::uint16_t>(wert);
    return true;
  }
  return false;
}

int MPI_V2_MPI_GetBausteinverzeichnis_AG(int handle, BausteinverzeichnisStruct* verzeichnis,
                                         std::uint16_t* status) {
  constexpr const char* kAufruf = "MPI_V2_MPI_GetBausteinverzeichnis_AG";
  return MitInstanz(handle, status, [&](Instanz& i) {
    int e = Bereit(i);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status);
    if (verzeichnis == nullptr) return Ende(i, kAufruf, kMpiFehlerParameter, status);
    // Each type is queried separately, in this order. A failure part-way returns at once, and the
    // lists already filled stay filled.
    const std::pair<std::uint8_t, BausteinListe*> listen[] = {
        {kTypOB, &verzeichnis->ob},  {kTypFB, &verzeichnis->fb},   {kTypFC, &verzeichnis->fc},
        {kTypDB, &verzeichnis->db},  {kTypSDB, &verzeichnis->sdb}, {kTypSFB, &verzeichnis->sfb},
        {kTypSFC, &verzeichnis->sfc}};
    for (const auto& [typ, liste] : listen) {
      std::vector<std::uint16_t> nummern;
      std::uint16_t s = 0;
      e = i.transport->BausteinListe(typ, nummern, &s);
      if (e != kMpiOk) return Ende(i, kAufruf, e, status, s);
      // Each list holds a fixed-size number array, so a longer answer from the controller fails
      // rather than being cut short.
      if (nummern.size() > liste->nummern.size()) {
        return Ende(i, kAufruf, kMpiFehlerPufferZuKlein, status);
      }
      std::copy(nummern.begin(), nummern.end(), liste->nummern.begin());
      // anzahl is set only after the copy, so it counts the entries actually written.
      liste->anzahl = static_cast<std::uint16_t>(nummern.size());
    }
    return Ende(i, kAufruf, kMpiOk, status);
  });
}

int MPI_V2_MPI_BausteinVorhanden(int handle, const char* name, std::uint16_t* status,
                                 std::uint32_t zeitstempel[2]) {
  constexpr const char* kAufruf = "MPI_V2_MPI_BausteinVorhanden";
  // The return value is the existence flag, not an error code. Any failure path leaves it at 0,
  // and the outcome of MitInstanz is dropped.
  int vorhanden = 0;
  MitInstanz(handle, status, [&](Instanz& i) {
    int e = Bereit(i);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status);
    std::uint8_t typ = 0;
    std::uint16_t nummer = 0;
    if (!MpiBausteinNameZerlegen(name, &typ, &nummer)) {
      return Ende(i, kAufruf, kMpiFehlerParameter, status);
    }
    bool da = false;
    std::uint32_t lade = 0, mc7 = 0;
    std::uint16_t s = 0;
    e = i.transport->BausteinInfo(typ, nummer, &da, &lade, &mc7, &s);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status, s);
    vorhanden = da ? 1 : 0;
    // The timestamps are optional. When given, slot 0 takes the value BausteinInfo reports as lade
    // and slot 1 the one it reports as mc7.
    if (zeitstempel != nullptr) {
      zeitstempel[0] = lade;
      zeitstempel[1] = mc7;
    }
    return Ende(i, kAufruf, kMpiOk, status);
  });
  return vorhanden;
}

// Works offline: the handle is ignored and nothing is sent.
int MPI_V2_MPI_GetBausteinAsciiSiebenByteKennung(int /*handle*/, const char* name, char kennung[8]) {
  std::uint8_t typ = 0;
  std::uint16_t nummer = 0;
  if (kennung == nullptr || !MpiBausteinNameZerlegen(name, &typ, &nummer)) return 0;
  static constexpr char kHex[] = "0123456789ABCDEF";
  kennung[0] = '0';
  kennung[1] = kHex[typ & 0x0F];
  // Writes the number right to left with zero padding, so 42 becomes "00042". Five places always
  // suffice because the number is at most 65535.
  for (int k = 6; k >= 2; --k) {
    kennung[k] = static_cast<char>('0' + nummer % 10);
    nummer = static_cast<std::uint16_t>(nummer / 10);
  }
  kennung[7] = '\0';
  return 1;
}

int MPI_V2_MPI_GetBausteinDreiByteKennung(int /*handle*/, const char* name, std::uint8_t kennung[3]) {
  std::uint8_t typ = 0;
  std::uint16_t nummer = 0;
  if (kennung == nullptr || !MpiBausteinNameZerlegen(name, &typ, &nummer)) return 0;
  // Writes the type byte, then the number high byte first. For example, 300 becomes 0x01, 0x2C.
  kennung[0] = typ;
  kennung[1] = static_cast<std::uint8_t>(nummer >> 8);
  kennung[2] = static_cast<std::uint8_t>(nummer);
  return 1;
}

int MPI_V2_MPI_BausteinDatenImAGAbfragen(int handle, const std::uint8_t kennung[3], std::uint16_t werte[3],
                                         std::uint16_t* status) {
  constexpr const char* kAufruf = "MPI_V2_MPI_BausteinDatenImAGAbfragen";
  return MitInstanz(handle, status, [&](Instanz& i) {
    int e = Bereit(i);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status);
    if (kennung == nullptr || werte == nullptr) return Ende(i, kAufruf, kMpiFehlerParameter, status);
    bool da = false;
    std::uint32_t lade = 0, mc7 = 0;
    std::uint16_t s = 0;
    // Byte 0 is passed as the type, and bytes 1 and 2 are combined by U16 into the number.
    e = i.transport->BausteinInfo(kennung[0], U16(kennung + 1), &da, &lade, &mc7, &s);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status, s);
    // A block that is absent is reported as kMpiFehlerSteuerung, not as a parameter error.
    if (!da) return Ende(i, kAufruf, kMpiFehlerSteuerung, status);
    // The casts keep only the low 16 bits, so a value of 70000 arrives as 4464.
    werte[0] = static_cast<std::uint16_t>(lade);
    werte[1] = static_cast<std::uint16_t>(mc7);
    werte[2] = static_cast<std::uint16_t>(mc7);
    return Ende(i, kAufruf, kMpiOk, status);
  });
}

int MPI_V2_MPI_BausteinEmpfangen(int handle, const char kennung[8], std::uint8_t* puffer,
                                 std::uint32_t* empfangen, std::uint32_t groesse, std::uint16_t* status) {
  constexpr const char* kAufruf = "MPI_V2_MPI_BausteinEmpfangen";
  return MitInstanz(handle, status, [&](Instanz& i) {
    // Zeroed before any check, so every failure reports zero bytes received.
    if (empfangen != nullptr) *empfangen = 0;
    int e = Bereit(i);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status);
    std::uint8_t typ = 0;
    std::uint16_t nummer = 0;
    if (puffer == nullptr || empfangen == nullptr || !SiebenByteKennungZerlegen(kennung, &typ, &nummer)) {
      return Ende(i, kAufruf, kMpiFehlerParameter, status);
    }
    std::vector<std::uint8_t> block;
    std::uint16_t s = 0;
    // The record is reset just before the transfer, so MPI_V2_MPI_UploadBefund then describes this
    // upload and not an earlier one.
    i.upload = MpiUploadBefund{};
    e = i.transport->Hochladen(typ, nummer, block, &i.upload.angekuendigt, &s);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status, s);
    // The block must be the one asked for, as long as the controller said: a cut or padded answer,
    // or another block under this name, is no copy of it.
    i.upload.erhalten = static_cast<std::uint32_t>(block.size());
    // In the block as received, byte 5 is read as the type and bytes 6 and 7 as the number, high
    // byte first. Shorter blocks skip the identity check.
    if (block.size() >= 8) {
      i.upload.typ = block[5];
      i.upload.nummer = static_cast<std::uint16_t>(block[6] << 8 | block[7]);
    }
    // An announced length of 0 skips the length comparison.
    if ((i.upload.angekuendigt != 0 && i.upload.erhalten != i.upload.angekuendigt) ||
        (block.size() >= 8 && (i.upload.typ != typ || i.upload.nummer != nummer))) {
      return Ende(i, kAufruf, kMpiFehlerUploadAbweichung, status);
    }
    // The caller's buffer takes a header of MpiUploadKopf bytes followed by the raw block. For
    // example, if the header is 16 bytes and the block is 100, groesse must be at least 116.
    const std::size_t kopf = static_cast<std::size_t>(MpiUploadKopf(i.art));
    if (kopf + block.size() > groesse) {
      return Ende(i, kAufruf, kMpiFehlerPufferZuKlein, status);
    }
    // The header is zeroed first. The seven code characters then go at its start and the block
    // length at offset 8.
    std::memset(puffer, 0, kopf);
    std::memcpy(puffer, kennung, 7);
    PutU32(puffer + 8, static_cast<std::uint32_t>(block.size()));
    if (!block.empty()) std::memcpy(puffer + kopf, block.data(), block.size());
    *empfangen = static_cast<std::uint32_t>(kopf + block.size());
    return Ende(i, kAufruf, kMpiOk, status);
  });
}

int MPI_V2_MPI_BausteinInAGUebertragen(int handle, std::span<const std::uint8_t> mc7, const char* /*name*/,
                                       std::uint16_t* status) {
  constexpr const char* kAufruf = "MPI_V2_MPI_BausteinInAGUebertragen";
  return MitInstanz(handle, status, [&](Instanz& i) {
    int e = Bereit(i);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status);
    // Blocks under 36 bytes are refused before anything is sent. The name argument is not used.
    if (mc7.size() < 36) return Ende(i, kAufruf, kMpiFehlerParameter, status);
    std::uint16_t s = 0;
    e = i.transport->Herunterladen(mc7, &s);
    return Ende(i, kAufruf, e, status, s);
  });
}

int MPI_V2_MPI_BausteinLoeschen(int handle, const char* name, std::uint16_t* status) {
  constexpr const char* kAufruf = "MPI_V2_MPI_BausteinLoeschen";
  return MitInstanz(handle, status, [&](Instanz& i) {
    int e = Bereit(i);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status);
    std::uint8_t typ = 0;
    std::uint16_t nummer = 0;
    if (!MpiBausteinNameZerlegen(name, &typ, &nummer)) {
      return Ende(i, kAufruf, kMpiFehlerParameter, status);
    }
    std::uint16_t s = 0;
    // The type and number come from the parsed name, so a malformed name never reaches the
    // transport.
    e = i.transport->Loeschen(typ, nummer, &s);
    return Ende(i, kAufruf, e, status, s);
  });
}

int MPI_V2_MPI_AGKomprimieren(int handle, std::uint16_t* status) {
  // Dienst is given the call name and a lambda that asks the transport to compress.
  return Dienst(handle, "MPI_V2_MPI_AGKomprimieren", status,
                [](KommTransport& t, std::uint16_t* s) { return t.Komprimieren(s); });
}


int MPI_V2_MPI_UploadBefund(int handle, MpiUploadBefund* befund) {
  // A local status stands in for the caller's, since this call reports only through its return
  // value.
  std::uint16_t status = 0;
  return MitInstanz(handle, &status, [&](Instanz& i) {
    // Reads the stored record without a Bereit check, so it returns whatever the last upload
    // attempt left.
    if (befund == nullptr) return kMpiFehlerParameter;
    *befund = i.upload;
    return kMpiOk;
  });
}

}  // namespace platform
