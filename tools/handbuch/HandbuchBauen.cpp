// Builds the user manual of one language from the program's own help pages: a PDF with a title
// page, a contents list with page numbers and every help page on pages of its own, in the order
// of the help index. Runs at build time, offscreen:
//
//   zantro_handbuch <help folder of the language> <output.pdf> <program version>
//
// The help index (index.htm) gives the title and the order of the pages; pages the index does not
// list follow in the order of their file names. Links between pages become plain text, and each
// page's link back to the index is left out (its text is the language's word for the contents).
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct HilfeSeite {
  QString titel;
  QString inhalt;  // the body, links made plain
};

QString DateiLesen(const QString& pfad) {
  QFile f(pfad);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

QString Titel(const QString& html) {
  static const QRegularExpression re(QStringLiteral("<title>(.*?)</title>"),
                                     QRegularExpression::CaseInsensitiveOption |
                                         QRegularExpression::DotMatchesEverythingOption);
  return re.match(html).captured(1).trimmed();
}

QString Rumpf(const QString& html) {
  static const QRegularExpression re(QStringLiteral("<body[^>]*>(.*)</body>"),
                                     QRegularExpression::CaseInsensitiveOption |
                                         QRegularExpression::DotMatchesEverythingOption);
  auto m = re.match(html);
  return m.hasMatch() ? m.captured(1) : html;
}

// The text of the link back to the index ("Contents" in English), taken from the first page that
// has one.
QString InhaltWort(const QString& html) {
  static const QRegularExpression re(QStringLiteral("<a href=\"(?:\\.\\./)?index\\.htm\">([^<]*)</a>"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re.match(html).captured(1).trimmed();
}

HilfeSeite SeiteAufbereiten(const QString& html) {
  QString rumpf = Rumpf(html);
  // The paragraph that only links back to the index has no place in a printed manual.
  static const QRegularExpression zurueck(
      QStringLiteral("<p>\\s*<a href=\"(?:\\.\\./)?index\\.htm\">[^<]*</a>\\s*</p>"),
      QRegularExpression::CaseInsensitiveOption);
  rumpf.remove(zurueck);
  static const QRegularExpression link(QStringLiteral("</?a(\\s[^>]*)?>"),
                                       QRegularExpression::CaseInsensitiveOption);
  rumpf.remove(link);
  return {Titel(html), rumpf};
}

// The pages in the order the index lists them, then the ones it does not list.
std::vector<QString> SeitenReihenfolge(const QString& ordner, const QString& index) {
  std::vector<QString> reihe;
  static const QRegularExpression re(QStringLiteral("<a href=\"([^\"#]+\\.htm)\""),
                                     QRegularExpression::CaseInsensitiveOption);
  for (auto it = re.globalMatch(index); it.hasNext();) {
    QString datei = it.next().captured(1);
    if (QFile::exists(ordner + "/" + datei) && std::find(reihe.begin(), reihe.end(), datei) == reihe.end()) {
      reihe.push_back(datei);
    }
  }
  QStringList uebrige;
  QDirIterator it(ordner, {QStringLiteral("*.htm")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QString datei = QDir(ordner).relativeFilePath(it.next());
    if (datei.compare(QStringLiteral("index.htm"), Qt::CaseInsensitive) == 0) continue;
    if (std::find(reihe.begin(), reihe.end(), datei) == reihe.end()) uebrige << datei;
  }
  uebrige.sort();
  for (const auto& d : uebrige) reihe.push_back(d);
  return reihe;
}

QString Html(const QString& titel, const QString& version, const QString& inhaltWort,
             const std::vector<HilfeSeite>& seiten, const std::vector<int>& seitenNummern) {
  QString h = QStringLiteral("<html><body>");
  h += QStringLiteral("<p style=\"margin-top:180px\" align=\"center\"><span style=\"font-size:28pt; font-weight:bold\">"
                      "Zantro-Analyzer</span></p>");
  h += QStringLiteral("<p align=\"center\"><span style=\"font-size:18pt\">%1</span></p>").arg(titel.toHtmlEscaped());
  h += QStringLiteral("<p align=\"center\">%1</p>").arg(version.toHtmlEscaped());
  h += QStringLiteral("<h1 style=\"page-break-before:always\">%1</h1>").arg(inhaltWort.toHtmlEscaped());
  h += QStringLiteral("<table width=\"100%\" cellpadding=\"2\">");
  for (std::size_t i = 0; i < seiten.size(); ++i) {
    h += QStringLiteral("<tr><td>%1</td><td align=\"right\">%2</td></tr>")
             .arg(seiten[i].titel.toHtmlEscaped())
             .arg(i < seitenNummern.size() ? seitenNummern[i] : 0);
  }
  h += QStringLiteral("</table>");
  for (const auto& s : seiten) {
    // Each page begins on a new sheet; its own first heading is its title.
    static const QRegularExpression h1(QStringLiteral("<h1>"), QRegularExpression::CaseInsensitiveOption);
    QString rumpf = s.inhalt;
    auto m = h1.match(rumpf);
    if (m.hasMatch()) {
      rumpf.replace(m.capturedStart(), m.capturedLength(), QStringLiteral("<h1 style=\"page-break-before:always\">"));
    } else {
      rumpf.prepend(QStringLiteral("<h1 style=\"page-break-before:always\">%1</h1>").arg(s.titel.toHtmlEscaped()));
    }
    h += rumpf;
  }
  h += QStringLiteral("</body></html>");
  return h;
}

// The page (counted from 1) on which each help page begins: the pages begin at the blocks that
// break the page, after the title page's break to the contents list.
std::vector<int> SeitenAnfaenge(QTextDocument& doc) {
  std::vector<int> anfaenge;
  const qreal hoehe = doc.pageSize().height();
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    if (!(b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)) continue;
    const qreal oben = doc.documentLayout()->blockBoundingRect(b).top();
    anfaenge.push_back(static_cast<int>(oben / hoehe) + 1);
  }
  if (!anfaenge.empty()) anfaenge.erase(anfaenge.begin());  // the contents list
  return anfaenge;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: zantro_handbuch <help folder> <output.pdf> <version>\n");
    return 2;
  }
  const QString ordner = QString::fromLocal8Bit(argv[1]);
  const QString ausgabe = QString::fromLocal8Bit(argv[2]);
  const QString version = QString::fromLocal8Bit(argv[3]);

  const QString index = DateiLesen(ordner + "/index.htm");
  if (index.isEmpty()) {
    std::fprintf(stderr, "zantro_handbuch: %s/index.htm cannot be read\n", argv[1]);
    return 1;
  }
  std::vector<HilfeSeite> seiten;
  QString inhaltWort;
  for (const auto& datei : SeitenReihenfolge(ordner, index)) {
    const QString html = DateiLesen(ordner + "/" + datei);
    if (inhaltWort.isEmpty()) inhaltWort = InhaltWort(html);
    seiten.push_back(SeiteAufbereiten(html));
  }
  if (inhaltWort.isEmpty()) inhaltWort = Titel(index);

  // Written to a temporary file and renamed, so that an interrupted build leaves no half manual.
  const QString vorlaeufig = ausgabe + ".tmp";
  QPrinter drucker(QPrinter::HighResolution);
  drucker.setOutputFormat(QPrinter::PdfFormat);
  drucker.setOutputFileName(vorlaeufig);
  drucker.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                    QPageLayout::Millimeter));
  drucker.setDocName(QStringLiteral("Zantro-Analyzer - ") + Titel(index));
  drucker.setCreator(QStringLiteral("Zantro-Analyzer"));

  const QRectF flaeche = drucker.pageLayout().paintRectPixels(drucker.resolution());
  const qreal fuss = drucker.resolution() * 0.4;  // the page number's line below the text

  QTextDocument doc;
  doc.documentLayout()->setPaintDevice(&drucker);
  QFont schrift(QStringLiteral("Arial"));
  schrift.setPointSizeF(10.5);
  doc.setDefaultFont(schrift);
  doc.setPageSize(QSizeF(flaeche.width(), flaeche.height() - fuss));

  // Laid out twice: the second time with the page numbers the first layout gave (the contents
  // list keeps its length, so the numbers stay right).
  doc.setHtml(Html(Titel(index), version, inhaltWort, seiten, {}));
  const std::vector<int> nummern = SeitenAnfaenge(doc);
  doc.setHtml(Html(Titel(index), version, inhaltWort, seiten, nummern));

  QPainter p;
  if (!p.begin(&drucker)) {
    std::fprintf(stderr, "zantro_handbuch: %s cannot be written\n", qPrintable(vorlaeufig));
    return 1;
  }
  const QSizeF seite = doc.pageSize();
  for (int i = 0; i < doc.pageCount(); ++i) {
    if (i > 0) drucker.newPage();
    p.save();
    p.translate(0, -i * seite.height());
    doc.drawContents(&p, QRectF(0, i * seite.height(), seite.width(), seite.height()));
    p.restore();
    if (i > 0) {
      p.setFont(schrift);
      p.drawText(QRectF(0, seite.height(), seite.width(), fuss), Qt::AlignHCenter | Qt::AlignBottom,
                 QString::number(i + 1));
    }
  }
  if (!p.end()) return 1;
  QFile::remove(ausgabe);
  if (!QFile::rename(vorlaeufig, ausgabe)) {
    std::fprintf(stderr, "zantro_handbuch: %s cannot be written\n", qPrintable(ausgabe));
    return 1;
  }
  return 0;
}
