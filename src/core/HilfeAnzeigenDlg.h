#pragma once
// The help viewer: one modeless, stay-on-top window per process that shows the help pages, goes
// back and forward through the pages shown, prints the current page and searches the text of all
// pages of its help folder, marking the hits in the page shown.
#include <QDialog>
#include <QPointer>
#include <QTextBrowser>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPrinter;
class QPushButton;

namespace core {

// The browser of the viewer. A marked copy of a page lives outside the help folder, so its
// relative links and pictures are resolved against the page it stands for.
class HilfeBrowser : public QTextBrowser {
  Q_OBJECT
 public:
  explicit HilfeBrowser(QWidget* parent) : QTextBrowser(parent) {}
  // The page whose links count (the original of a marked copy).
  QUrl basis;
  // Called before a page is loaded (a marked copy is written anew there: going back to it must
  // not show what a later search left in the file).
  std::function<void(const QUrl&)> vorDemLaden;
  QVariant loadResource(int type, const QUrl& name) override;
};

class TDlgHtmlAnzeigen : public QDialog {
  Q_OBJECT
 public:
  explicit TDlgHtmlAnzeigen(QWidget* owner);

  // Shows a page (full path). The first page shown fixes the help folder. With at least three
  // characters in the search field, the page is shown with that text marked when it holds it.
  void SeiteAnzeigen(const std::string& pfad);
  // The search over every page of the help folder; fills the hit list.
  void bSuchenClick();
  // Opens the selected hit.
  void LBFundstellenDblClick();
  // Prints the current page (never its marked copy) on `printer`.
  void SeiteDrucken(QPrinter& printer);
  void bDrucken2Click();

  const std::string& HilfeOrdner() const { return hilfeOrdner_; }
  const std::string& AktuelleSeite() const { return aktuelleSeite_; }
  const std::vector<std::string>& FundDateien() const { return fundDateien_; }

  QGroupBox* gb = nullptr;
  HilfeBrowser* CppWebBrowser = nullptr;
  QPushButton* bZurueck = nullptr;
  QPushButton* bVor = nullptr;
  QPushButton* bDrucken2 = nullptr;
  QPushButton* bClose = nullptr;
  QPushButton* bSuchen = nullptr;
  QLineEdit* eSuchfeld = nullptr;
  QListWidget* LBFundstellen = nullptr;

 protected:
  bool eventFilter(QObject* objekt, QEvent* ereignis) override;

 private:
  void QuelleGeaendert(const QUrl& url);
  void LinkGeklickt(const QUrl& url);

  std::string hilfeOrdner_;
  std::string aktuelleSeite_;
  std::vector<std::string> fundDateien_;
  // Each showing of a marked copy gets its own number, so that the browser loads it anew and its
  // history knows which page it stood for.
  int markierungen_ = 0;
  struct Markierung {
    std::string seite;
    std::string suchtext;
  };
  std::map<int, Markierung> markierteSeiten_;
};

// The one viewer of the process: created on the first help request, shown and raised by every
// further one. While a modal dialog is open the viewer belongs to it (so that it can be used), and
// goes back to the main window when that dialog closes.
void HilfeFensterZeigen(const std::string& pfad);
TDlgHtmlAnzeigen* HilfeFenster();

}  // namespace core
