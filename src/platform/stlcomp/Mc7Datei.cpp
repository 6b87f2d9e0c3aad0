#include "Mc7Datei.h"

#include <array>
#include <string>

namespace platform::stlcomp {

namespace {

std::array<std::uint16_t, 256> CrcTabelle() {
  std::array<std::uint16_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    std::uint16_t crc = static_cast<std::uint16_t>(i << 8);
    for (int b = 0; b < 8; ++b) {
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x9003 : crc << 1);
    }
    t[i] = crc;
  }
  return t;
}

std::uint16_t CrcSchritt(std::uint16_t crc, std::uint8_t byte) {
  static const std::array<std::uint16_t, 256> kTabelle = CrcTabelle();
  return static_cast<std::uint16_t>(kTabelle[((crc >> 8) ^ byte) & 0xFF] ^ (crc << 8));
}

void Be16(std::vector<std::uint8_t>* d, std::size_t pos, std::uint32_t v) {
  (*d)[pos] = static_cast<std::uint8_t>(v >> 8);
  (*d)[pos + 1] = static_cast<std::uint8_t>(v);
}

void Le16(std::vector<std::uint8_t>* d, std::uint32_t v) {
  d->push_back(static_cast<std::uint8_t>(v));
  d->push_back(static_cast<std::uint8_t>(v >> 8));
}

}  // namespace

std::uint16_t Crc16Fortsetzen(const std::uint8_t* bytes, std::size_t anzahl, std::uint16_t crc) {
  for (std::size_t i = 0; i < anzahl; ++i) crc = CrcSchritt(crc, bytes[i]);
  return crc;
}

std::uint16_t Mc7Pruefsumme(const std::uint8_t* datei, std::size_t laenge) {
  if (laenge < kMc7KopfLaenge || datei[0] != 'p' || datei[1] != 'p') return 0;
  std::size_t code = static_cast<std::size_t>(datei[34]) << 8 | datei[35];
  if (kMc7KopfLaenge + code > laenge) return 0;
  std::uint16_t crc = 0;
  crc = CrcSchritt(crc, (datei[3] >> 6) & 1);
  crc = CrcSchritt(crc, datei[5]);
  crc = CrcSchritt(crc, datei[34]);
  crc = CrcSchritt(crc, datei[35]);
  crc = Crc16Fortsetzen(datei + kMc7KopfLaenge, code, crc);
  return crc == 0 ? 1 : crc;
}

std::vector<std::uint8_t> Mc7DateiErzeugen(const Baustein& b) {
  std::vector<std::uint8_t> d(kMc7KopfLaenge, 0);
  d[0] = 'p';
  d[1] = 'p';
  d[2] = 1;     // version of the format
  d[3] = 0x01;  // attribute
  d[4] = 1;     // language: statement list
  d[5] = b.typ;
  Be16(&d, 6, b.nummer);
  Be16(&d, 32, b.lokaldaten);
  const bool datenbaustein = b.typ == kBausteinDB;
  std::size_t codeBytes = datenbaustein ? b.daten.size() : b.code.size() * 2;
  Be16(&d, 34, static_cast<std::uint32_t>(codeBytes));
  if (datenbaustein) {
    d[4] = 5;  // language: data block
    for (std::uint8_t x : b.daten) d.push_back(x);
  }
  for (std::uint16_t w : datenbaustein ? std::vector<std::uint16_t>{} : b.code) {
    d.push_back(static_cast<std::uint8_t>(w >> 8));
    d.push_back(static_cast<std::uint8_t>(w));
  }
  std::size_t beschreibung = d.size();
  if (datenbaustein) {
    // Description part of a data block: a 7-byte head, then the structure as one array of
    // bytes whose length stands little-endian at 15 and 16.
    d.insert(d.end(), 20, 0);
    d[beschreibung] = 0x05;
    d[beschreibung + 15] = static_cast<std::uint8_t>(codeBytes);
    d[beschreibung + 16] = static_cast<std::uint8_t>(codeBytes >> 8);
  } else {
    // Description part: head, then the network table.
    d.insert(d.end(), {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    if (d.size() % 2) d.push_back(0);
    Le16(&d, 1);
    Le16(&d, static_cast<std::uint32_t>(codeBytes));
    Le16(&d, static_cast<std::uint32_t>(b.anweisungsWorte.size()));
    for (std::uint16_t w : b.anweisungsWorte) Le16(&d, w);
  }
  Be16(&d, 28, static_cast<std::uint32_t>(d.size() - beschreibung));
  // Footer.
  static constexpr char kAutor[8] = {'Z', 'A', 'N', 'T', 'R', 'O', 0, 0};
  static constexpr char kFamilie[8] = {'T', 'R', 'I', 'G', 'G', 'E', 'R', 0};
  d.insert(d.end(), kAutor, kAutor + 8);
  d.insert(d.end(), kFamilie, kFamilie + 8);
  std::string name = (b.typ == kBausteinOB ? "OB" : b.typ == kBausteinFB ? "FB" : datenbaustein ? "DB" : "FC") +
                     std::to_string(b.nummer);
  name.resize(8, '\0');
  d.insert(d.end(), name.begin(), name.end());
  d.push_back(0x01);  // version 0.1
  d.push_back(0x00);
  std::size_t pruefsumme = d.size();
  d.insert(d.end(), 10, 0);
  std::uint32_t laenge = static_cast<std::uint32_t>(d.size());
  d[8] = static_cast<std::uint8_t>(laenge >> 24);
  d[9] = static_cast<std::uint8_t>(laenge >> 16);
  d[10] = static_cast<std::uint8_t>(laenge >> 8);
  d[11] = static_cast<std::uint8_t>(laenge);
  Be16(&d, pruefsumme, Mc7Pruefsumme(d.data(), d.size()));
  return d;
}

}  // namespace platform::stlcomp
