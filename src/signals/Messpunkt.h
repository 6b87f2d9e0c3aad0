#pragma once
// One recorded sample in memory, one record of a value file (.GRA) and the limits of a signal's
// buffers. A value file is a headerless sequence of 10-byte little-endian records
// {u32 seconds, u16 milliseconds, u32 raw value}; seconds 0xFFFFFFFF mark a pause.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace signale {

inline constexpr std::uint32_t kPauseSekunden = 0xFFFFFFFFu;
inline constexpr std::uint32_t kKeineRelZeit = 0xFFFFFFFFu;  // relative time of a pause marker
inline constexpr std::uint32_t kSatzGroesse = 10;            // bytes of one .GRA record
inline constexpr std::uint32_t kMarkenGroesse = 2;           // bytes of one Flags.bin entry

inline constexpr std::uint32_t kAnzeigeGroesse = 30000;      // display buffer
inline constexpr std::uint32_t kSchreibGroesse = 5000;       // write buffer
inline constexpr std::uint32_t kWarteschlangeGroesse = 500;  // queue array; holds 499
inline constexpr std::uint32_t kMaxLadeSaetze = 29999;       // records of one range load
inline constexpr std::uint32_t kNeuerBereichReserve = 20;    // new range this close to full
inline constexpr std::uint32_t kAeltererBereichReserve = 1000;

// Marks of a sample; the value is also the index of the mark's picture.
enum Marke : std::uint16_t {
  kMarkeKeine = 0,
  kMarkeLuecke = 1,     // time gap (set when storing)
  kMarkeEreignis = 2,   // event
  kMarkeRun = 4,        // controller back in RUN
  kMarkeStop = 6,       // controller went to STOP
  kMarkeUeberlauf = 7,  // data overflow or skipped record
};

// One sample in memory. `Wert` is the raw value in the write buffer and the converted value in
// the display buffer (FLOAT and scaled INT hold the bits of a 32-bit float there). The two 16-bit
// fields come last so that a sample takes 16 bytes (the display buffers are written per sample);
// the constructor keeps the order of time, value, relative time and mark.
struct Messpunkt {
  constexpr Messpunkt(std::uint32_t sekunden = 0, std::uint16_t millisekunden = 0, std::uint32_t wert = 0,
                      std::uint32_t relZeit = 0, std::uint16_t marke = kMarkeKeine)
      : Sekunden(sekunden), Wert(wert), RelZeit(relZeit), Millisekunden(millisekunden), Marke(marke) {}

  std::uint32_t Sekunden;       // SekundenZeitstempel; kPauseSekunden for a pause marker
  std::uint32_t Wert;
  std::uint32_t RelZeit;        // ms since the recording's first sample; kKeineRelZeit = pause
  std::uint16_t Millisekunden;  // 0..999
  std::uint16_t Marke;
};
static_assert(sizeof(Messpunkt) == 16);

// One record of a value file.
struct GraSatz {
  std::uint32_t sekunden = 0;
  std::uint16_t millisekunden = 0;
  std::uint32_t wert = 0;
};

inline bool IstPause(std::uint32_t sekunden) { return sekunden == kPauseSekunden; }

// Little-endian fields. On a little-endian host the bytes of a value are already in file order,
// so the field is copied as it stands; elsewhere it is put together byte by byte.
inline void U32Schreiben(std::uint8_t* p, std::uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, 4);
  } else {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
  }
}
inline void U16Schreiben(std::uint8_t* p, std::uint16_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, 2);
  } else {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
  }
}
inline std::uint32_t U32Lesen(const std::uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  } else {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  }
}
inline std::uint16_t U16Lesen(const std::uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  } else {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
  }
}

inline void GraSatzKodieren(const GraSatz& s, std::uint8_t* aus) {
  U32Schreiben(aus, s.sekunden);
  U16Schreiben(aus + 4, s.millisekunden);
  U32Schreiben(aus + 6, s.wert);
}
inline GraSatz GraSatzDekodieren(const std::uint8_t* ein) {
  return GraSatz{U32Lesen(ein), U16Lesen(ein + 4), U32Lesen(ein + 6)};
}

// Time of a record in ms, 32-bit wrap-around (differences of two such times are what count).
inline std::uint32_t SatzZeitMs(std::uint32_t sekunden, std::uint16_t ms) { return sekunden * 1000u + ms; }
// Milliseconds from (sek0, ms0) to (sek, ms), 32-bit unsigned arithmetic.
inline std::uint32_t RelativeZeit(std::uint32_t sek, std::uint16_t ms, std::uint32_t sek0,
                                  std::uint32_t ms0) {
  return (sek - sek0) * 1000u + ms - ms0;
}

}  // namespace signale
