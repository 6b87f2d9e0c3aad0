#include "HilfeSuche.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "Dateihilfen.h"
#include "Pfade.h"
#include "Projekte.h"

namespace core {
namespace {

const QString kMarkeAnfang = QStringLiteral("<span style=\"background-color: #00FF00\">");
const QString kMarkeEnde = QStringLiteral("</span>");

// The length of an entity ("&amp;", "&#252;") that starts at `i`; 0 when none starts there.
int EntitaetLaenge(const QString& z, int i) {
  if (z[i] != u'&') return 0;
  for (int k = i + 1; k < z.size() && k <= i + 10; ++k) {
    QChar c = z[k];
    if (c == u';') return k > i + 1 ? k - i + 1 : 0;
    if (!c.isLetterOrNumber() && c != u'#') return 0;
  }
  return 0;
}

// True when `such` (upper-cased) stands at `i` of the text, case ignored, without crossing a tag
// or an entity.
bool TrefferBei(const QString& z, int i, const QString& such) {
  if (i + such.size() > z.size()) return false;
  for (int k = 0; k < such.size(); ++k) {
    QChar c = z[i + k];
    if (c == u'<' || c == u'>' || (c == u'&' && EntitaetLaenge(z, i + k) > 0)) return false;
    if (c.toUpper() != such[k]) return false;
  }
  return true;
}

// The lines of a file, each with its line feed (the last one may have none).
bool ZeilenLesen(const std::string& pfad, std::vector<std::string>& zeilen) {
  std::ifstream ein(platform::PfadFinden(pfad), std::ios::binary);
  if (!ein) return false;
  std::string inhalt((std::istreambuf_iterator<char>(ein)), std::istreambuf_iterator<char>());
  if (ein.bad()) return false;
  for (std::size_t start = 0; start < inhalt.size();) {
    std::size_t ende = inhalt.find('\n', start);
    ende = ende == std::string::npos ? inhalt.size() : ende + 1;
    zeilen.push_back(inhalt.substr(start, ende - start));
    start = ende;
  }
  return true;
}

bool HatBody(const std::string& zeile) { return QString::fromUtf8(zeile).toUpper().contains(u"<BODY"); }

std::string EntitaetenErsetzen(std::string text) {
  const std::pair<const char*, const char*> ersatz[] = {{"&quot;", "\""}, {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}};
  for (const auto& [von, nach] : ersatz) {
    std::string v(von);
    for (std::size_t p = text.find(v); p != std::string::npos; p = text.find(v, p + 1)) text.replace(p, v.size(), nach);
  }
  return text;
}

}  // namespace

std::string HilfeErgebnisDatei() { return platform::ProgrammOrdner() + kHilfeErgebnisSeite; }

std::string ZeileMarkieren(const std::string& zeile, const std::string& suchtext, bool& imTag, bool& gefunden) {
  QString z = QString::fromUtf8(zeile);
  QString such = QString::fromUtf8(suchtext).toUpper();
  QString aus;
  aus.reserve(z.size());
  int i = 0;
  while (i < z.size()) {
    QChar c = z[i];
    if (imTag) {
      aus += c;
      if (c == u'>') imTag = false;
      ++i;
      continue;
    }
    if (c == u'<') {
      imTag = true;
      aus += c;
      ++i;
      continue;
    }
    if (int n = EntitaetLaenge(z, i); n > 0) {
      aus += z.mid(i, n);
      i += n;
      continue;
    }
    if (!such.isEmpty() && TrefferBei(z, i, such) &&
        aus.size() + (z.size() - i) + kMarkeAnfang.size() + kMarkeEnde.size() <= kMaxMarkierteZeile) {
      aus += kMarkeAnfang + z.mid(i, such.size()) + kMarkeEnde;
      i += such.size();
      gefunden = true;
      continue;
    }
    aus += c;
    ++i;
  }
  return aus.toStdString();
}

bool SeiteMarkieren(const std::string& seite, const std::string& suchtext, const std::string& ergebnisDatei) {
  std::vector<std::string> zeilen;
  if (!ZeilenLesen(seite, zeilen)) return false;
  std::ofstream aus(ergebnisDatei, std::ios::binary | std::ios::trunc);
  if (!aus) return false;
  bool imBody = false;
  bool imTag = false;
  bool gefunden = false;
  for (const auto& zeile : zeilen) {
    if (!imBody && HatBody(zeile)) imBody = true;
    aus << (imBody ? ZeileMarkieren(zeile, suchtext, imTag, gefunden) : zeile);
  }
  aus.close();
  return gefunden && !aus.fail();
}

std::string SeitenTitel(const std::string& datei) {
  std::vector<std::string> zeilen;
  if (!ZeilenLesen(datei, zeilen)) return {};
  std::string titel;
  int tiefe = 0;
  bool imBody = false;
  for (const auto& zeile : zeilen) {
    if (!imBody && !HatBody(zeile)) continue;
    imBody = true;
    bool grenze = true;  // a line starts a text run as a tag's end does
    for (std::size_t i = 0; i < zeile.size(); ++i) {
      char c = zeile[i];
      if (c == '<') {
        if (titel.size() > 3) return EntitaetenErsetzen(titel);
        ++tiefe;
        grenze = false;
      } else if (c == '>') {
        if (tiefe > 0) --tiefe;
        grenze = true;
      } else if (tiefe == 0 && grenze) {
        grenze = false;
        std::size_t ende = zeile.find_first_of("<>\n\r", i);
        if (ende == std::string::npos) ende = zeile.size();
        std::string lauf = zeile.substr(i, ende - i);
        auto erstes = lauf.find_first_not_of(" \t");
        lauf = erstes == std::string::npos ? std::string() : lauf.substr(erstes, lauf.find_last_not_of(" \t") - erstes + 1);
        if (QString::fromUtf8(lauf).size() > 1) titel += lauf;
        if (ende > i) i = ende - 1;
      }
      if (titel.size() > 100) return EntitaetenErsetzen(titel);
    }
  }
  return EntitaetenErsetzen(titel);
}

std::vector<HilfeTreffer> HilfeSuchen(const std::string& hilfeOrdner, const std::string& suchtext,
                                      const std::string& ergebnisDatei) {
  TTarvoDirectorySearch suche(hilfeOrdner, "HTM");
  suche.Suchen();
  std::vector<std::string> namen;
  for (int i = 0; i < suche.Anzahl(); ++i) {
    if (!suche.IstVerzeichnis(i) && !TextGleich(suche.GetName(i), kHilfeErgebnisSeite)) namen.push_back(suche.GetName(i));
  }
  std::sort(namen.begin(), namen.end(), TextKleiner);
  std::vector<HilfeTreffer> treffer;
  for (const auto& name : namen) {
    std::string pfad = suche.Ordner() + name;
    if (!SeiteMarkieren(pfad, suchtext, ergebnisDatei)) continue;
    std::string titel = SeitenTitel(pfad);
    treffer.push_back({QString::fromStdString(titel).size() >= 4 ? titel : name, name});
  }
  return treffer;
}

}  // namespace core
