#include "MenueKuerzel.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

namespace core {

namespace {

// A caption as the menu shows it: its characters, and which of them carries the access key.
struct Beschriftung {
  QString zeichen;   // the characters shown ("&&" counts as one '&')
  int kuerzel = -1;  // index into zeichen, -1 = none
};

Beschriftung Zerlegen(const QString& text) {
  Beschriftung b;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c != u'&') {
      b.zeichen += c;
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == u'&') {
      b.zeichen += u'&';
      ++i;
    } else if (i + 1 < text.size()) {
      if (b.kuerzel < 0) b.kuerzel = static_cast<int>(b.zeichen.size());
    } else {
      b.zeichen += u'&';  // a '&' at the end marks nothing
    }
  }
  return b;
}

QString Zusammensetzen(const Beschriftung& b) {
  QString text;
  for (qsizetype i = 0; i < b.zeichen.size(); ++i) {
    if (i == b.kuerzel) text += u'&';
    text += b.zeichen[i];
    if (b.zeichen[i] == u'&') text += u'&';
  }
  return text;
}

// Letters and digits only: a key must be typeable as itself.
bool Taugt(QChar c) { return !c.isSurrogate() && (c.isLetter() || c.isDigit()) && c != u'&'; }

char16_t Schluessel(QChar c) { return c.toCaseFolded().unicode(); }

// Keys for captions none of whose own letters is free.
constexpr char16_t kErsatzZeichen[] = u"abcdefghijklmnopqrstuvwxyz1234567890";

// " (&X)" at the end of a caption: a key added after it.
bool HatAngehaengtesKuerzel(const QString& text) {
  const qsizetype n = text.size();
  return n >= 5 && text[n - 5] == u' ' && text[n - 4] == u'(' && text[n - 3] == u'&' && text[n - 2] != u'&' &&
         text[n - 1] == u')';
}

}  // namespace

QChar Kuerzel(const QString& text) {
  const Beschriftung b = Zerlegen(text);
  return b.kuerzel < 0 ? QChar() : b.zeichen[b.kuerzel].toCaseFolded();
}

QString KuerzelEntfernen(const QString& text) {
  Beschriftung b = Zerlegen(HatAngehaengtesKuerzel(text) ? text.chopped(5) : text);
  b.kuerzel = -1;
  QString r;
  for (QChar c : b.zeichen) r += c;
  return r;
}

QStringList KuerzelVergeben(const QStringList& texte) {
  std::vector<Beschriftung> b;
  b.reserve(static_cast<std::size_t>(texte.size()));
  for (const QString& t : texte) b.push_back(Zerlegen(t));
  const int n = static_cast<int>(b.size());

  // Keys the captions bring along: the first caption with a letter keeps it.
  std::map<char16_t, int> inhaber;  // key -> caption
  std::vector<bool> fest(b.size(), false);
  for (int i = 0; i < n; ++i) {
    Beschriftung& x = b[static_cast<std::size_t>(i)];
    if (x.kuerzel < 0) continue;
    const QChar c = x.zeichen[x.kuerzel];
    if (Taugt(c) && inhaber.emplace(Schluessel(c), i).second) {
      fest[static_cast<std::size_t>(i)] = true;
    } else {
      x.kuerzel = -1;
    }
  }

  // Candidates of each other caption: its letters in the order they appear, then its digits.
  std::vector<std::vector<int>> kandidaten(b.size());
  for (int i = 0; i < n; ++i) {
    if (fest[static_cast<std::size_t>(i)]) continue;
    const QString& z = b[static_cast<std::size_t>(i)].zeichen;
    std::vector<char16_t> gesehen;
    for (bool ziffern : {false, true}) {
      for (qsizetype k = 0; k < z.size(); ++k) {
        const QChar c = z[k];
        if (!Taugt(c) || c.isDigit() != ziffern) continue;
        const char16_t s = Schluessel(c);
        if (std::find(gesehen.begin(), gesehen.end(), s) != gesehen.end()) continue;
        gesehen.push_back(s);
        kandidaten[static_cast<std::size_t>(i)].push_back(static_cast<int>(k));
      }
    }
  }

  // Caption by caption its first free candidate; when none is free, a caption that holds one of
  // them moves on to another of its own (an augmenting path), so that as many captions as the
  // letters allow get a key.
  std::vector<bool> besucht;
  std::function<bool(int)> vergeben = [&](int i) -> bool {
    Beschriftung& x = b[static_cast<std::size_t>(i)];
    for (int k : kandidaten[static_cast<std::size_t>(i)]) {
      const char16_t s = Schluessel(x.zeichen[k]);
      auto it = inhaber.find(s);
      if (it == inhaber.end()) {
        inhaber.emplace(s, i);
        x.kuerzel = k;
        return true;
      }
    }
    for (int k : kandidaten[static_cast<std::size_t>(i)]) {
      const char16_t s = Schluessel(x.zeichen[k]);
      const int anderer = inhaber[s];
      if (fest[static_cast<std::size_t>(anderer)] || besucht[static_cast<std::size_t>(anderer)]) continue;
      besucht[static_cast<std::size_t>(anderer)] = true;
      Beschriftung& y = b[static_cast<std::size_t>(anderer)];
      const int alt = y.kuerzel;
      inhaber[s] = i;  // taken from the other one, which looks for another key of its own
      y.kuerzel = -1;
      if (vergeben(anderer)) {
        x.kuerzel = k;
        return true;
      }
      y.kuerzel = alt;
      inhaber[s] = anderer;
    }
    return false;
  };
  for (int i = 0; i < n; ++i) {
    if (fest[static_cast<std::size_t>(i)]) continue;
    besucht.assign(b.size(), false);
    besucht[static_cast<std::size_t>(i)] = true;
    vergeben(i);
  }

  QStringList r;
  r.reserve(texte.size());
  for (const Beschriftung& x : b) r.push_back(Zusammensetzen(x));
  // Captions whose own letters are all taken get a free one in brackets after them.
  for (int i = 0; i < n; ++i) {
    const Beschriftung& x = b[static_cast<std::size_t>(i)];
    if (x.kuerzel >= 0 || x.zeichen.trimmed().isEmpty()) continue;
    for (char16_t c : std::u16string_view(kErsatzZeichen)) {
      if (inhaber.emplace(c, i).second) {
        r[i] += QStringLiteral(" (&") + QChar(c).toUpper() + u')';
        break;
      }
    }
  }
  return r;
}

}  // namespace core
