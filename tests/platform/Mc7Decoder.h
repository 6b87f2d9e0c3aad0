#pragma once
// A disassembler for the MC7 code of S7 blocks, for tests only. It is written from the published
// instruction tables of the S7 instruction set (first byte selects the instruction group; the
// second byte holds area, bit or function; long forms carry a 16-bit address or number), not
// from the compiler's own tables, so that a wrong encoding shows as a mismatch.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace testhilfe {

struct Mc7Anweisung {
  std::size_t wort = 0;       // word offset in the code
  std::size_t worte = 0;      // length in words
  std::string text;           // "U E 0.0", "L W#16#00FF", "SPB" (jumps without target)
  long sprungZiel = -1;       // word offset of a jump's target, -1 for other statements
};



namespace mc7detail {

struct Leser {
  const std::uint8_t* p;
  std::size_t n;
  std::uint8_t B(std::size_t i) const { return i < n ? p[i] : 0; }
  std::uint16_t W(std::size_t i) const { return static_cast<std::uint16_t>(B(i) << 8 | B(i + 1)); }
  std::uint32_t D(std::size_t i) const { return static_cast<std::uint32_t>(W(i)) << 16 | W(i + 2); }
};

inline std::string Hex(std::uint32_t v, int stellen) {
  char b[16];
  std::snprintf(b, sizeof b, "%0*X", stellen, v);
  return b;
}

inline std::string BcdText(std::uint16_t v) {
  return std::to_string(((v >> 8) & 0xF) * 100 + ((v >> 4) & 0xF) * 10 + (v & 0xF));
}

inline std::string DauerText(std::int64_t ms) {
  std::string s = ms < 0 ? "-" : "";
  if (ms < 0) ms = -ms;
  if (ms % 1000 == 0) return s + std::to_string(ms / 1000) + "S";
  return s + std::to_string(ms) + "MS";
}

}  // namespace mc7detail

// Disassembles `code` (big-endian bytes). Unknown words come back as "?? xxxx".
inline std::vector<Mc7Anweisung> Mc7Disassemblieren(const std::uint8_t* code, std::size_t bytes,
                                                    bool en) {
  auto N = [en](const char* de, const char* eng) { return std::string(en ? eng : de); };
  const std::string E = N("E", "I"), A = N("A", "Q"), Z = N("Z", "C");
  auto bitBereich = [&](std::uint8_t b) -> std::string {
    switch ((b >> 4) & 7) {
      case 1: return E;
      case 2: return A;
      case 3: return "M";
      default: return "?";
    }
  };
  using namespace mc7detail;
  Leser l{code, bytes};
  std::vector<Mc7Anweisung> r;
  std::size_t pos = 0;
  while (pos + 1 < bytes) {
    Mc7Anweisung a;
    a.wort = pos / 2;
    std::uint8_t b0 = l.B(pos), b1 = l.B(pos + 1);
    std::size_t laenge = 2;
    std::string& t = a.text;
    auto bitOp = [&](const std::string& erste, const std::string& zweite) {
      t = (b1 & 0x80 ? zweite : erste) + " " + bitBereich(b1) + " " + std::to_string(l.W(pos + 2)) +
          "." + std::to_string(b1 & 7);
      laenge = 4;
    };
    auto kurzT = [&](const std::string& op) { t = op + " T " + std::to_string(b1); };
    auto kurzZ = [&](const std::string& op) { t = op + " " + Z + " " + std::to_string(b1); };
    auto sprung = [&](const std::string& op) {
      t = op;
      a.sprungZiel = static_cast<long>(pos / 2) + static_cast<std::int16_t>(l.W(pos + 2));
      laenge = 4;
    };
    switch (b0) {
      case 0x00: if (b1 == 0) t = "NOP 0"; else bitOp(N("U", "A"), N("UN", "AN")); break;
      case 0x01: if (b1 == 0) t = "INVI"; else bitOp("O", "ON"); break;
      case 0x05: if (b1 == 0) t = N("BEB", "BEC"); else bitOp("X", "XN"); break;
      case 0x09: if (b1 == 0) t = "NEGI"; else bitOp("S", "R"); break;
      case 0x49: if (b1 == 0) t = "OW"; else bitOp("FP", "FN"); break;
      case 0x41: if (b1 == 0) t = N("UW", "AW"); else bitOp("=", "?"); break;
      case 0x51: t = b1 == 0 ? "XOW" : "?"; break;
      case 0x59: t = b1 == 0 ? "-I" : "?"; break;
      case 0x79: t = b1 == 0 ? "+I" : "?"; break;
      case 0x02: kurzT("L"); break;
      case 0x04: kurzT("FR"); break;
      case 0x0C: kurzT("LC"); break;
      case 0x14: kurzT(N("SA", "SF")); break;
      case 0x1C: kurzT(N("SV", "SE")); break;
      case 0x24: kurzT(N("SE", "SD")); break;
      case 0x2C: kurzT("SS"); break;
      case 0x34: kurzT(N("SI", "SP")); break;
      case 0x3C: kurzT("R"); break;
      case 0xF8: kurzT(N("U", "A")); break;
      case 0xFC: kurzT(N("UN", "AN")); break;
      case 0xF9: kurzT("O"); break;
      case 0xFD: kurzT("ON"); break;
      case 0x42: kurzZ("L"); break;
      case 0x4C: kurzZ("LC"); break;
      case 0x54: kurzZ(N("ZR", "CD")); break;
      case 0x5C: kurzZ("S"); break;
      case 0x6C: kurzZ(N("ZV", "CU")); break;
      case 0x7C: kurzZ("R"); break;
      case 0xB8: kurzZ(N("U", "A")); break;
      case 0xB9: kurzZ("O"); break;
      case 0x11: t = "INC " + std::to_string(b1); break;
      // Shifts and rotations by a count in the second byte.
      case 0x61: t = "SLW " + std::to_string(b1); break;
      case 0x69: t = "SRW " + std::to_string(b1); break;
      case 0x29: t = "SLD " + std::to_string(b1); break;
      case 0x71: t = "SSD " + std::to_string(b1); break;
      case 0x64: t = "RLD " + std::to_string(b1); break;
      case 0x74: t = "RRD " + std::to_string(b1); break;
      case 0xFE:
        if (b1 >= 0xC0 && b1 <= 0xE0) t = "SRD " + std::to_string(b1 - 0xC0);
        else t = "?? FE" + Hex(b1, 2);
        break;
      case 0x58:
        if (b1 == 0) {
          t = "+ " + std::to_string(static_cast<std::int16_t>(l.W(pos + 2)));
          laenge = 4;
        } else {
          t = "?? 58" + Hex(b1, 2);
        }
        break;
      case 0x19: t = "DEC " + std::to_string(b1); break;
      case 0x21:
      case 0x31:
      case 0x39: {
        const char* v = b1 == 0x20 ? ">" : b1 == 0x40 ? "<" : b1 == 0x60 ? "<>" : b1 == 0x80 ? "=="
                        : b1 == 0xA0 ? ">=" : b1 == 0xC0 ? "<=" : "?";
        t = std::string(v) + (b0 == 0x21 ? "I" : b0 == 0x31 ? "R" : "D");
        break;
      }
      case 0x28: t = "L B#16#" + Hex(b1, 2); break;
      case 0x30: {
        std::uint16_t w = l.W(pos + 2);
        laenge = 4;
        switch (b1) {
          case 0x02: {
            std::string bits;
            for (int i = 15; i >= 0; --i) bits += (w >> i) & 1 ? '1' : '0';
            t = "L 2#" + bits;
            break;
          }
          case 0x03: t = "L " + std::to_string(static_cast<std::int16_t>(w)); break;
          case 0x05: {
            t = "L '";
            if (w >> 8) t += static_cast<char>(w >> 8);
            t += static_cast<char>(w & 0xFF);
            t += "'";
            break;
          }
          case 0x06: t = "L B#(" + std::to_string(w >> 8) + ", " + std::to_string(w & 0xFF) + ")"; break;
          case 0x07: t = "L W#16#" + Hex(w, 4); break;
          case 0x08: t = "L C#" + BcdText(w); break;
          case 0x0C: {
            static const std::int64_t kBasis[] = {10, 100, 1000, 10000};
            std::int64_t ms = std::stoll(BcdText(w & 0x0FFF)) * kBasis[(w >> 12) & 3];
            t = "L S5T#" + DauerText(ms);
            break;
          }
          default: t = "?? 30" + Hex(b1, 2);
        }
        break;
      }
      case 0x38: {
        std::uint32_t d = l.D(pos + 2);
        laenge = 6;
        switch (b1) {
          case 0x01: {
            float f;
            std::memcpy(&f, &d, sizeof f);
            char b[48];
            std::snprintf(b, sizeof b, "%.6e", static_cast<double>(f));
            t = std::string("L ") + b;
            break;
          }
          case 0x02: {
            std::string bits;
            for (int i = 31; i >= 0; --i) bits += (d >> i) & 1 ? '1' : '0';
            t = "L 2#" + bits;
            break;
          }
          case 0x03: t = "L L#" + std::to_string(static_cast<std::int32_t>(d)); break;
          case 0x04: {
            std::uint32_t bereich = d >> 24;
            std::string name = bereich == 0x81 ? E + " " : bereich == 0x82 ? A + " "
                               : bereich == 0x83 ? "M " : "";
            t = "L P#" + name + std::to_string((d & 0xFFFFFF) >> 3) + "." + std::to_string(d & 7);
            break;
          }
          case 0x05: {
            t = "L '";
            bool begonnen = false;
            for (int i = 3; i >= 0; --i) {
              char c = static_cast<char>((d >> (8 * i)) & 0xFF);
              if (c || begonnen) t += c;
              begonnen = begonnen || c;
            }
            t += "'";
            break;
          }
          case 0x06:
            t = "L B#(" + std::to_string(d >> 24) + ", " + std::to_string((d >> 16) & 0xFF) + ", " +
                std::to_string((d >> 8) & 0xFF) + ", " + std::to_string(d & 0xFF) + ")";
            break;
          case 0x07: t = "L DW#16#" + Hex(d, 8); break;
          case 0x09: t = "L T#" + DauerText(static_cast<std::int32_t>(d)); break;
          default: t = "?? 38" + Hex(b1, 2);
        }
        break;
      }
      case 0x3D:
        t = "UC FC " + std::to_string(b1);
        laenge = (l.W(pos + 2) == 0x700B) ? 2 + 2 * l.W(pos + 4) : 2;
        break;
      case 0x1D:
        t = "CC FC " + std::to_string(b1);
        laenge = (l.W(pos + 2) == 0x700B) ? 2 + 2 * l.W(pos + 4) : 2;
        break;
      case 0x75: t = "UC FB " + std::to_string(b1); break;
      case 0x60: {
        static const char* kArith[] = {"/I",  "MOD", "ABS", "/R",  "*I",   "?",    "NEGR", "*R",
                                       "?",   "-D",  "*D",  "-R",  "?",    "+D",   "/D",   "+R",
                                       "SIN", "COS", "TAN", "LN",  "SQRT", "?",    "?",    "?",
                                       "ASIN", "ACOS", "ATAN", "EXP", "SQR"};
        if (b1 == 0x05) {
          t = "+ L#" + std::to_string(static_cast<std::int32_t>(l.D(pos + 2)));
          laenge = 6;
        } else {
          t = b1 < 29 ? kArith[b1] : "?";
        }
        break;
      }
      case 0x65: t = b1 == 0 ? "BE" : b1 == 1 ? N("BEA", "BEU") : "?"; break;
      case 0x68:
        switch (b1) {
          case 0x06: t = "DTR"; break;
          case 0x07: t = "NEGD"; break;
          case 0x08: t = "ITB"; break;
          case 0x0A: t = "DTB"; break;
          case 0x0C: t = "BTI"; break;
          case 0x0E: t = "BTD"; break;
          case 0x12: t = "SLW"; break;
          case 0x13: t = "SLD"; break;
          case 0x17: t = "RLD"; break;
          case 0x18: t = "RLDA"; break;
          case 0x1A: t = N("TAW", "CAW"); break;
          case 0x1B: t = N("TAD", "CAD"); break;
          case 0x22: t = "SRW"; break;
          case 0x23: t = "SRD"; break;
          case 0x24: t = "SSI"; break;
          case 0x25: t = "SSD"; break;
          case 0x27: t = "RRD"; break;
          case 0x28: t = "RRDA"; break;
          case 0x2E: t = "PUSH"; break;
          case 0x3E: t = "POP"; break;
          case 0x5D: t = "RND-"; break;
          case 0x5E: t = "RND+"; break;
          case 0x0D: t = "INVD"; break;
          case 0x1C: t = "CLR"; break;
          case 0x1D: t = "SET"; break;
          case 0x1E: t = "ITD"; break;
          case 0x2C: t = "SAVE"; break;
          case 0x2D: t = "NOT"; break;
          case 0x37: t = N("UD", "AD"); break;
          case 0x47: t = "OD"; break;
          case 0x57: t = "XOD"; break;
          case 0x5C: t = "RND"; break;
          case 0x5F: t = "TRUNC"; break;
          case 0x34: t = N("UW", "AW") + " W#16#" + Hex(l.W(pos + 2), 4); laenge = 4; break;
          case 0x44: t = "OW W#16#" + Hex(l.W(pos + 2), 4); laenge = 4; break;
          case 0x54: t = "XOW W#16#" + Hex(l.W(pos + 2), 4); laenge = 4; break;
          case 0x36: t = N("UD", "AD") + " DW#16#" + Hex(l.D(pos + 2), 8); laenge = 6; break;
          case 0x46: t = "OD DW#16#" + Hex(l.D(pos + 2), 8); laenge = 6; break;
          case 0x56: t = "XOD DW#16#" + Hex(l.D(pos + 2), 8); laenge = 6; break;
          default:
            if ((b1 & 0x0F) == 0x01) t = "SSI " + std::to_string(b1 >> 4);
            else t = "?? 68" + Hex(b1, 2);
        }
        break;
      case 0x70:
        if (b1 == 0x02) t = "TAK";
        else if (b1 == 0x06) t = "L STW";
        else if (b1 == 0x07) t = "T STW";
        else if (b1 == 0x08) sprung("LOOP");
        else if (b1 == 0x09) sprung(N("SPL", "JL"));
        else if (b1 == 0x0B) sprung(N("SPA", "JU"));
        else t = "?? 70" + Hex(b1, 2);
        break;
      case 0x7E: {
        unsigned bereich = b1 >> 4, art = b1 & 0x0F;
        bool laden = art >= 1 && art <= 3;
        char breite = "?BWD"[laden ? art : art - 4];
        std::string name;
        switch (bereich) {
          case 0: name = laden ? N("PE", "PI") : N("PA", "PQ"); break;
          case 1: name = E; break;
          case 2: name = A; break;
          case 3: name = "M"; break;
          default: name = "?";
        }
        t = std::string(laden ? "L " : "T ") + name + breite + " " + std::to_string(l.W(pos + 2));
        laenge = 4;
        break;
      }
      case 0xBA: t = b1 == 0 ? N("U(", "A(") : "?"; break;
      case 0xBB: t = b1 == 0 ? "O(" : "?"; break;
      case 0xBF: t = b1 == 0 ? ")" : "?"; break;
      case 0xFB: {
        std::uint16_t n = l.W(pos + 2);
        laenge = 4;
        if (b1 == 0x00) {
          t = "O";
          laenge = 2;
        } else if (b1 == 0x70) {
          t = "UC FC " + std::to_string(n);
          if (l.W(pos + 4) == 0x700B) laenge = 4 + 2 * l.W(pos + 6);
        } else if (b1 == 0x71) {
          t = "CC FC " + std::to_string(n);
          if (l.W(pos + 4) == 0x700B) laenge = 4 + 2 * l.W(pos + 6);
        } else if (b1 == 0x72) {
          t = "UC FB " + std::to_string(n);
        } else if (b1 >= 0xE0) {
          static const char* kDe[] = {"U", "UN", "O", "ON", "X", "XN", "L", "?",
                                      "FR", "LC", "SA", "SV", "SE", "SS", "SI", "R"};
          static const char* kEn[] = {"A", "AN", "O", "ON", "X", "XN", "L", "?",
                                      "FR", "LC", "SF", "SE", "SD", "SS", "SP", "R"};
          static const char* kZDe[] = {"U", "UN", "O", "ON", "X", "XN", "?", "?",
                                       "?", "?", "ZR", "S", "?", "ZV", "?", "R"};
          static const char* kZEn[] = {"A", "AN", "O", "ON", "X", "XN", "?", "?",
                                       "?", "?", "CD", "S", "?", "CU", "?", "R"};
          bool zaehler = b1 >= 0xF0;
          const char* op = zaehler ? (en ? kZEn : kZDe)[b1 & 0xF] : (en ? kEn : kDe)[b1 & 0xF];
          t = std::string(op) + " " + (zaehler ? Z : std::string("T")) + " " + std::to_string(n);
        } else {
          t = "?? FB" + Hex(b1, 2);
        }
        break;
      }
      case 0xFF:
        switch (b1) {
          case 0xF1: t = N("UN(", "AN("); break;
          case 0xF3: t = "ON("; break;
          case 0xF4: t = "X("; break;
          case 0xF5: t = "XN("; break;
          case 0xFF: t = "NOP 1"; break;
          case 0xF8: sprung(N("SPB", "JC")); break;
          case 0xB8: sprung(N("SPBN", "JCN")); break;
          case 0x88: sprung(N("SPZ", "JZ")); break;
          case 0x68: sprung(N("SPN", "JN")); break;
          case 0x28: sprung(N("SPP", "JP")); break;
          case 0x48: sprung(N("SPM", "JM")); break;
          case 0xA8: sprung(N("SPPZ", "JPZ")); break;
          case 0xC8: sprung(N("SPMZ", "JMZ")); break;
          case 0x08: sprung(N("SPS", "JOS")); break;
          case 0x18: sprung(N("SPO", "JO")); break;
          case 0x58: sprung(N("SPU", "JUO")); break;
          case 0x78: sprung(N("SPBIN", "JNBI")); break;
          case 0x98: sprung(N("SPBNB", "JNB")); break;
          case 0xD8: sprung(N("SPBB", "JCB")); break;
          case 0xE8: sprung(N("SPBI", "JBI")); break;
          default: {
            // Status-bit checks: FF cx, c the status condition, x the logic operation.
            static const char* kBedingung[16] = {"OS", "OV", ">0", nullptr, "<0", "UO", "<>0", nullptr,
                                                 "==0", nullptr, ">=0", nullptr, "<=0", nullptr, "BIE", nullptr};
            const char* bedingung = kBedingung[b1 >> 4];
            static const char* kLogikDe[] = {"U", "UN", "O", "ON", "X", "XN"};
            static const char* kLogikEn[] = {"A", "AN", "O", "ON", "X", "XN"};
            if (bedingung != nullptr && (b1 & 0x0F) <= 5) {
              std::string name = (b1 >> 4) == 0xE ? N("BIE", "BR") : std::string(bedingung);
              t = std::string((en ? kLogikEn : kLogikDe)[b1 & 0x0F]) + " " + name;
            } else {
              t = "?? FF" + Hex(b1, 2);
            }
          }
        }
        break;
      default: t = "?? " + Hex(b0, 2) + Hex(b1, 2);
    }
    a.worte = laenge / 2;
    r.push_back(a);
    pos += laenge;
  }
  return r;
}

}  // namespace testhilfe
