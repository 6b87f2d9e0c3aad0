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

void Utf8Anhaengen(std::string& out, char32_t c) {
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

char CodepunktZuCp1252(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (std::size_t i = 0; i < kOberesFeld.size(); ++i) {
    if (kOberesFeld[i] != 0 && kOberesFeld[i] == c) return static_cast<char>(0x80 + i);
  }
  return '?';
}

}  // namespace

std::string Cp1252ZuUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (unsigned char b : text) {
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else if (b < 0xA0) {
      char32_t c = kOberesFeld[b - 0x80];
      // Undefined positions keep their byte value as a C1 control, like Windows does.
      Utf8Anhaengen(out, c != 0 ? c : static_cast<char32_t>(b));
    } else {
      Utf8Anhaengen(out, b);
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
    int folge = b >= 0xF8 ? -1 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 ? 1 : -1;
    char32_t c = folge == 1 ? (b & 0x1F) : folge == 2 ? (b & 0x0F) : (b & 0x07);
    bool gueltig = folge > 0;
    if (gueltig) {
      for (int k = 1; k <= folge; ++k) {
        if (i + k >= text.size()) {
          gueltig = false;
          break;
        }
        auto f = static_cast<unsigned char>(text[i + k]);
        if ((f & 0xC0) != 0x80) {
          gueltig = false;
          break;
        }
        c = (c << 6) | (f & 0x3F);
      }
    }
    if (!gueltig) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // C1 controls that came from undefined Windows-1252 positions go back as their byte.
    out += (c >= 0x80 && c < 0xA0) ? static_cast<char>(c) : CodepunktZuCp1252(c);
    i += folge + 1;
  }
  return out;
}

}  // namespace platform
