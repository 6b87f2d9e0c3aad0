// The controller password: its 8-byte form, whether an access needs it, handing it over.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "MpiV2Intern.h"

namespace platform {

// ---- Password ------------------------------------------------------------------------------

bool MPI_V2_MPI_PasswortStringToBin(const char* text, std::uint8_t bin[8], std::uint8_t kodierung) {
  // Empty text or text longer than 8 characters returns false and leaves bin untouched.
  if (text == nullptr || bin == nullptr) return false;
  const std::size_t n = std::strlen(text);
  if (n == 0 || n > 8) return false;
  std::uint8_t klar[8];
  // Passwords shorter than 8 characters are padded with spaces to 8 bytes.
  for (std::size_t k = 0; k < 8; ++k) klar[k] = k < n ? static_cast<std::uint8_t>(text[k]) : ' ';
  bin[0] = klar[0] ^ kodierung;
  bin[1] = klar[1] ^ kodierung;
  // From the third byte on, each byte is also XORed with the encoded byte two places before it.
  // Example with kodierung 0x55 and text "A": bin[0] = 0x41^0x55 = 0x14, bin[1] = 0x20^0x55 =
  // 0x75, bin[2] = 0x20^0x55^0x14 = 0x61.
  for (int k = 2; k < 8; ++k) bin[k] = klar[k] ^ kodierung ^ bin[k - 2];
  return true;
}

int MPI_V2_MPI_IstPasswortAbfrageNotwendig(int handle, int* notwendig, char zugriff, std::uint16_t* status) {
  constexpr const char* kAufruf = "MPI_V2_MPI_IstPasswortAbfrageNotwendig";
  // Zeroed before the handle lookup, so it is 0 on every failure.
  if (notwendig != nullptr) *notwendig = 0;
  return MitInstanz(handle, status, [&](Instanz& i) {
    int e = Bereit(i);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status);
    if (notwendig == nullptr) return Ende(i, kAufruf, kMpiFehlerParameter, status);
    // Protection data, list 0x0232 index 4: the protection level in force at bytes 6-7
    // (1 none, 2 write protection, 3 read and write protection).
    std::vector<std::uint8_t> daten;
    SzlAnsicht a;
    std::uint16_t s = 0;
    e = SzlLesenPruefen(i, 0x0232, 0x0004, 8, true, daten, &a, &s);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status, s);
    const std::uint16_t stufe = U16(a.saetze + 6);
    // 'W' or 'w' counts as a write access and any other character as a read. Example: protection
    // level 2 gives 1 for a write access and 0 for a read.
    const bool schreiben = zugriff == 'W' || zugriff == 'w';
    *notwendig = (schreiben ? stufe >= 2 : stufe >= 3) ? 1 : 0;
    return Ende(i, kAufruf, kMpiOk, status);
  });
}

int MPI_V2_MPI_PasswortUebergeben(int handle, const std::uint8_t passwort[8], int* akzeptiert,
                                  std::uint16_t* status) {
  constexpr const char* kAufruf = "MPI_V2_MPI_PasswortUebergeben";
  if (akzeptiert != nullptr) *akzeptiert = 0;
  return MitInstanz(handle, status, [&](Instanz& i) {
    int e = Bereit(i);
    if (e != kMpiOk) return Ende(i, kAufruf, e, status);
    if (passwort == nullptr || akzeptiert == nullptr) {
      return Ende(i, kAufruf, kMpiFehlerParameter, status);
    }
    std::uint16_t s = 0;
    e = i.transport->PasswortSetzen(std::span<const std::uint8_t, 8>(passwort, 8), &s);
    // A rejected password is not a call failure: the call returns kMpiOk with akzeptiert 0 and
    // drops the transport's status. Other errors pass through with their status.
    if (e == kMpiFehlerSteuerung) return Ende(i, kAufruf, kMpiOk, status);  // rejected
    if (e == kMpiOk) *akzeptiert = 1;
    return Ende(i, kAufruf, e, status, s);
  });
}


}  // namespace platform
