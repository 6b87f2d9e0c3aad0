#include "Cp1252.h"

#include <array>
#include <cstdint>

namespace platform {
namespace {

// 0x80..0x9F of Windows-1252; 0 marks the five positions that have no character.
constexpr std::array<char32_t, 32> kOberesFeld = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char CodepunktZuCp1252(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (std::size_t i = 0; i < kOberesFeld.size(); ++i) {
    if (kOberesFeld[i] != 0 && kOberesFeld[i] == c) return static_cast<char>(0x80 + i);
  }
  return '?';
}

}  // namespace

std::size_t Utf8Lesen(std::string_view s, std::size_t i, char32_t& c) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = b(i);
  if (b0 < 0x80) {
    c = b0;
    return 1;
  }
  std::size_t n = 0;
  char32_t wert = 0;
  if ((b0 & 0xE0) == 0xC0) {
    n = 2;
    wert = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3;
    wert = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4;
    wert = b0 & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    wert = (wert << 6) | (b(i + k) & 0x3F);
  }
  static constexpr char32_t kKleinstes[] = {0, 0, 0x80, 0x800, 0x10000};
  if (wert < kKleinstes[n] || wert > 0x10FFFF || (wert >= 0xD800 && wert <= 0xDFFF)) return 0;
  c = wert;
  return n;
}

void Utf8Schreiben(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Cp1252ZuUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (unsigned char b : text) {
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else if (b < 0xA0) {
      char32_t c = kOberesFeld[b - 0x80];
      // Undefined positions keep their byte value as a C1 control, like Windows does.
      Utf8Schreiben(out, c != 0 ? c : static_cast<char32_t>(b));
    } else {
      Utf8Schreiben(out, b);
    }
  }
  return out;
}

std::string Utf8ZuCp1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    char32_t c = 0;
    std::size_t laenge = Utf8Lesen(text, i, c);
    if (laenge == 0) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // C1 controls that came from undefined Windows-1252 positions go back as their byte.
    out += (c >= 0x80 && c < 0xA0) ? static_cast<char>(c) : CodepunktZuCp1252(c);
    i += laenge;
  }
  return out;
}

}  // namespace platform
