#include "RtfText.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "Cp1252.h"
#include "DateiErsetzen.h"
#include "Pfade.h"

namespace aufzeichnung {

namespace {

constexpr const char* kKopf =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
    "\\uc1\\pard\\f0\\fs20 ";

void HexByte(std::string& out, unsigned char b) {
  char puffer[8];
  // Byte 0xE4 becomes the four characters \'e4, which with the terminator fit the 8-byte buffer.
  std::snprintf(puffer, sizeof puffer, "\\'%02x", static_cast<unsigned>(b));
  out += puffer;
}

// \uN takes a signed 16-bit number; '?' is the replacement for readers without Unicode.
void UnicodeEinheit(std::string& out, unsigned einheit) {
  const int n = einheit > 0x7FFF ? static_cast<int>(einheit) - 0x10000 : static_cast<int>(einheit);
  out += "\\u" + std::to_string(n) + "?";
}

void ZeichenSchreiben(std::string& out, char32_t c) {
  // These three are RTF syntax and need a backslash to stay text.
  if (c == '\\' || c == '{' || c == '}') {
    out += '\\';
    out += static_cast<char>(c);
  } else if (c == '\t') {
    out += "\\tab ";
  } else if (c >= 0x20 && c < 0x7F) {
    out += static_cast<char>(c);
  } else if (c < 0x20) {
    // Other control characters have no place in a note.
  } else {
    std::string utf8;
    platform::Utf8Schreiben(utf8, c);
    const std::string ansi = platform::Utf8ZuCp1252(utf8);
    if (ansi.size() == 1 && ansi[0] != '?') {
      HexByte(out, static_cast<unsigned char>(ansi[0]));
    } else if (c > 0xFFFF) {
      // Example: U+1F600 gives v = 0xF600, so the high unit is 0xD800 + 0x3D = 0xD83D and the low
      // unit is 0xDC00 + 0x200 = 0xDE00.
      const char32_t v = c - 0x10000;
      UnicodeEinheit(out, 0xD800 + static_cast<unsigned>(v >> 10));
      UnicodeEinheit(out, 0xDC00 + static_cast<unsigned>(v & 0x3FF));
    } else {
      UnicodeEinheit(out, static_cast<unsigned>(c));
    }
  }
}

bool IstBuchstabe(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IstZiffer(char c) { return c >= '0' && c <= '9'; }

int HexWert(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Groups whose content is no text of the document.
bool IstZielGruppe(const std::string& wort) {
  // This list is consulted only for the first control word of a group (see Wort), as in "{\fonttbl
  // ...}".
  static const char* const kZiele[] = {"fonttbl",
                                       "colortbl",
                                       "stylesheet",
                                       "info",
                                       "pict",
                                       "object",
                                       "header",
                                       "headerl",
                                       "headerr",
                                       "headerf",
                                       "footer",
                                       "footerl",
                                       "footerr",
                                       "footerf",
                                       "footnote",
                                       "field",
                                       "fldinst",
                                       "listtable",
                                       "listoverridetable",
                                       "rsidtbl",
                                       "generator",
                                       "xmlnstbl",
                                       "themedata",
                                       "colorschememapping",
                                       "latentstyles",
                                       "datastore",
                                       "filetbl",
                                       "revtbl",
                                       "mmathPr",
                                       "pgdsctbl",
                                       "nonshppict",
                                       "shp"};
  for (const char* z : kZiele) {
    if (wort == z) return true;
  }
  return false;
}

// Reads an RTF text into UTF-8.
class RtfLeser {
 public:
  explicit RtfLeser(std::string_view rtf) : rtf_(rtf) {}

  std::string Lesen() {
    // The base state is never popped (see the size check on '}'), so stray closing braces cannot
    // empty the stack.
    stapel_.push_back(Zustand{});
    while (i_ < rtf_.size()) {
      const char c = rtf_[i_];
      if (c == '{') {
        ++i_;
        stapel_.push_back(stapel_.back());
        gruppenAnfang_ = true;
        ueberspringen_ = 0;  // replacement characters end with their group
      } else if (c == '}') {
        ++i_;
        if (stapel_.size() > 1) stapel_.pop_back();
        gruppenAnfang_ = false;
        ueberspringen_ = 0;
      } else if (c == '\\') {
        Steuerung();
      } else if (c == '\r' || c == '\n') {
        ++i_;  // line ends of the file are no text
      } else {
        ++i_;
        gruppenAnfang_ = false;
        Zeichen(static_cast<unsigned char>(c));
      }
    }
    // A high surrogate still waiting at the end of the input becomes U+FFFD.
    HochOhneTief();
    // The mark that ends the last paragraph opens no new line.
    if (!text_.empty() && text_.back() == '\n') text_.pop_back();
    return text_;
  }

 private:
  struct Zustand {
    bool ueberspringen = false;  // inside a group that is no text
    int uc = 1;                  // replacement characters after \uN
  };

  Zustand& Jetzt() { return stapel_.back(); }

  // One byte of text (Windows-1252), or a replacement character after \uN.
  void Zeichen(unsigned char b) {
    if (ueberspringen_ > 0) {
      --ueberspringen_;
      return;
    }
    if (Jetzt().ueberspringen) return;
    HochOhneTief();
    const char z = static_cast<char>(b);
    // Each byte is decoded on its own, so Windows-1252 is the only code page this reader applies.
    text_ += platform::Cp1252ZuUtf8(std::string_view(&z, 1));
  }

  void Unicode(char32_t c) {
    if (Jetzt().ueberspringen) return;
    // A high surrogate waits in hoch_. A second high surrogate first turns the earlier one into
    // U+FFFD.
    if (c >= 0xD800 && c <= 0xDBFF) {
      HochOhneTief();
      hoch_ = c;
      return;
    }
    if (c >= 0xDC00 && c <= 0xDFFF) {
      if (hoch_ != 0) {
        // Example: 0xD83D then 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        const char32_t voll = 0x10000 + ((hoch_ - 0xD800) << 10) + (c - 0xDC00);
        hoch_ = 0;
        platform::Utf8Schreiben(text_, voll);
      } else {
        // A low surrogate with no high one before it becomes U+FFFD.
        platform::Utf8Schreiben(text_, 0xFFFD);
      }
      return;
    }
    HochOhneTief();
    platform::Utf8Schreiben(text_, c);
  }

  // A high surrogate that found no low one.
  void HochOhneTief() {
    if (hoch_ != 0) {
      hoch_ = 0;
      platform::Utf8Schreiben(text_, 0xFFFD);
    }
  }

  void Text(const char* utf8) {
    if (ueberspringen_ > 0) {
      --ueberspringen_;
      return;
    }
    if (Jetzt().ueberspringen) return;
    HochOhneTief();
    text_ += utf8;
  }

  void Steuerung() {
    ++i_;  // the backslash
    if (i_ >= rtf_.size()) return;
    const char c = rtf_[i_];
    // A non-letter after the backslash is a control symbol of one character, such as \' or \*.
    if (!IstBuchstabe(c)) {
      ++i_;
      Symbol(c);
      return;
    }
    std::string wort;
    while (i_ < rtf_.size() && IstBuchstabe(rtf_[i_]) && wort.size() < 32) wort += rtf_[i_++];
    while (i_ < rtf_.size() && IstBuchstabe(rtf_[i_])) ++i_;  // an overlong word is cut
    bool mitZahl = false;
    bool negativ = false;
    long long zahl = 0;
    // A '-' counts as a sign only when a digit follows it; otherwise it stays in the input as
    // text.
    if (i_ < rtf_.size() && rtf_[i_] == '-' && i_ + 1 < rtf_.size() && IstZiffer(rtf_[i_ + 1])) {
      negativ = true;
      ++i_;
    }
    while (i_ < rtf_.size() && IstZiffer(rtf_[i_])) {
      mitZahl = true;
      // Further digits are still consumed but no longer added, which keeps the value near 1e9 and
      // far from overflow.
      if (zahl < 100000000) zahl = zahl * 10 + (rtf_[i_] - '0');
      ++i_;
    }
    if (negativ) zahl = -zahl;
    // Only one space is eaten as the delimiter; a second space is text.
    if (i_ < rtf_.size() && rtf_[i_] == ' ') ++i_;  // the delimiter belongs to the word
    Wort(wort, mitZahl, zahl);
  }

  void Symbol(char c) {
    switch (c) {
      case '\\':
      case '{':
      case '}':
        gruppenAnfang_ = false;
        Zeichen(static_cast<unsigned char>(c));
        return;
      case '\'': {
        gruppenAnfang_ = false;
        // For \'xx, if the first hex digit is missing nothing more is consumed, so what follows is
        // read as text. If only the second is missing, the one digit is consumed and no character
        // results.
        const int h = i_ < rtf_.size() ? HexWert(rtf_[i_]) : -1;
        const int l = i_ + 1 < rtf_.size() ? HexWert(rtf_[i_ + 1]) : -1;
        if (h < 0) return;  // a broken escape is dropped
        if (l < 0) {
          ++i_;
          return;
        }
        i_ += 2;
        Zeichen(static_cast<unsigned char>(h * 16 + l));
        return;
      }
      case '*':
        // \* makes a group skipped only when it opens that group, as in "{\*\foo ...}".
        if (gruppenAnfang_) Jetzt().ueberspringen = true;
        return;
      case '~':
        gruppenAnfang_ = false;
        Text("\xC2\xA0");
        return;
      case '_':
        gruppenAnfang_ = false;
        Text("-");
        return;
      case '\r':
      case '\n':
        gruppenAnfang_ = false;
        Text("\n");  // a backslash before a line end is a paragraph mark
        return;
      default:
        gruppenAnfang_ = false;
        return;  // \- and other symbols show nothing
    }
  }

  void Wort(const std::string& wort, bool mitZahl, long long zahl) {
    const bool anfang = gruppenAnfang_;
    gruppenAnfang_ = false;
    if (ueberspringen_ > 0 && wort != "u" && wort != "bin") {
      --ueberspringen_;  // a control word stands for one replacement character
      return;
    }
    // Destination names count only as the first control word of a group.
    if (anfang && IstZielGruppe(wort)) {
      Jetzt().ueberspringen = true;
      return;
    }
    if (wort == "bin") {
      // Binary data: skipped whatever group it is in.
      const std::size_t n = mitZahl && zahl > 0 ? static_cast<std::size_t>(zahl) : 0;
      // The clamp avoids the overflow that i_ + n could cause with a huge count.
      i_ = n > rtf_.size() - i_ ? rtf_.size() : i_ + n;
      return;
    }
    if (wort == "uc") {
      Jetzt().uc = mitZahl && zahl >= 0 && zahl <= 16 ? static_cast<int>(zahl) : 1;
      return;
    }
    if (wort == "u" && mitZahl) {
      long long n = zahl;
      // Negative N wraps to 16 bits: -10179 + 65536 = 55357 = 0xD83D.
      if (n < 0) n += 0x10000;
      if (n >= 0 && n <= 0xFFFF) Unicode(static_cast<char32_t>(n));
      // Inside a skipped group no replacement characters are counted, since nothing there is
      // emitted anyway.
      ueberspringen_ = Jetzt().ueberspringen ? 0 : Jetzt().uc;
      return;
    }
    // Section and page breaks also become a plain line end.
    if (wort == "par" || wort == "line" || wort == "sect" || wort == "page") {
      Text("\n");
    } else if (wort == "tab") {
      Text("\t");
    } else if (wort == "emdash") {
      Text("\xE2\x80\x94");
    } else if (wort == "endash") {
      Text("\xE2\x80\x93");
    } else if (wort == "lquote") {
      Text("\xE2\x80\x98");
    } else if (wort == "rquote") {
      Text("\xE2\x80\x99");
    } else if (wort == "ldblquote") {
      Text("\xE2\x80\x9C");
    } else if (wort == "rdblquote") {
      Text("\xE2\x80\x9D");
    } else if (wort == "bullet") {
      Text("\xE2\x80\xA2");
    }
    // Every other control word only formats.
  }

  std::string_view rtf_;
  std::size_t i_ = 0;
  std::vector<Zustand> stapel_;
  bool gruppenAnfang_ = false;
  int ueberspringen_ = 0;  // replacement characters still to skip after \uN
  char32_t hoch_ = 0;      // a high surrogate waiting for its low one
  std::string text_;
};

// A plain text file: Windows-1252 with CR LF, CR or LF line ends.
std::string KlarText(std::string_view datei) {
  // The whole file is converted first, then CR LF and a lone CR each become '\n'; "a\r\nb\rc"
  // becomes "a\nb\nc".
  std::string text = platform::Cp1252ZuUtf8(datei);
  std::string r;
  r.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      r += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      r += text[i];
    }
  }
  return r;
}

}  // namespace

std::string RtfSchreiben(const std::string& text) {
  std::string out = kKopf;
  std::size_t i = 0;
  // The `<=` gives an empty text one \par. "a\n" gives "a\par" followed by an empty "\par", which
  // the reader maps back to "a\n".
  while (i <= text.size()) {
    std::size_t ende = text.find('\n', i);
    if (ende == std::string::npos) ende = text.size();
    std::size_t zeilenEnde = ende;
    // A '\r' before '\n' is dropped so that CR LF text does not keep a stray CR.
    if (zeilenEnde > i && text[zeilenEnde - 1] == '\r') --zeilenEnde;
    std::size_t j = i;
    while (j < zeilenEnde) {
      char32_t c = 0;
      const std::size_t n = platform::Utf8Lesen(text, j, c);
      if (n == 0) {
        // A byte that is no UTF-8 is kept as the Windows-1252 byte it was read from.
        HexByte(out, static_cast<unsigned char>(text[j]));
        ++j;
        continue;
      }
      ZeichenSchreiben(out, c);
      j += n;
    }
    out += "\\par\r\n";
    // The segment after the last '\n' has been written, so the loop ends here.
    if (ende == text.size()) break;
    i = ende + 1;
  }
  out += "}\r\n";
  return out;
}

std::string RtfLesen(const std::string& rtf) {
  std::size_t a = 0;
  while (a < rtf.size() && (rtf[a] == ' ' || rtf[a] == '\t' || rtf[a] == '\r' || rtf[a] == '\n')) ++a;
  // A text shorter than five characters after the blanks fails the compare and is read as plain
  // text.
  if (rtf.compare(a, 5, "{\\rtf") != 0) return KlarText(rtf);
  return RtfLeser(std::string_view(rtf).substr(a)).Lesen();
}

bool RtfDateiSchreiben(const std::string& pfad, const std::string& text) {
  const std::string inhalt = RtfSchreiben(text);
  return platform::DateiErsetzen(platform::PfadFinden(pfad), inhalt);
}

std::optional<std::string> RtfDateiLesen(const std::string& pfad) {
  std::ifstream f(platform::PfadFinden(pfad), std::ios::binary);
  if (!f) return std::nullopt;
  std::string inhalt((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // A failed read gives nothing. An empty file reaches KlarText and yields an empty text.
  if (f.bad()) return std::nullopt;
  return RtfLesen(inhalt);
}

}  // namespace aufzeichnung
