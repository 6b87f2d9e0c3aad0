#include "VerbindungsDialogTeileGui.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "Oberflaeche.h"
#include "Sprachen.h"
#include "VerbindungsDialogLogik.h"

namespace plc {

namespace {

DialogAusfuehrer& Ausfuehrer() {
  static DialogAusfuehrer ausfuehrer;
  return ausfuehrer;
}

// A '.' typed into an address field moves on to the next field, as in a single address field.
class PunktZumNaechstenFeld : public QObject {
 public:
  PunktZumNaechstenFeld(QLineEdit* feld, QLineEdit* naechstes) : QObject(feld), naechstes_(naechstes) {
    feld->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* objekt, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      const QString t = static_cast<QKeyEvent*>(e)->text();
      if (t == "." || t == ",") {
        naechstes_->setFocus(Qt::TabFocusReason);
        naechstes_->selectAll();
        return true;
      }
    }
    return QObject::eventFilter(objekt, e);
  }

 private:
  QLineEdit* naechstes_;
};

}  // namespace

void DialogAusfuehrerSetzen(DialogAusfuehrer ausfuehrer) { Ausfuehrer() = std::move(ausfuehrer); }

int DialogModal(QDialog& dialog) {
  if (Ausfuehrer()) return Ausfuehrer()(dialog);
  return dialog.exec();
}

std::array<std::string, 4> IpFelder::Texte() const {
  std::array<std::string, 4> t;
  for (int i = 0; i < 4; ++i) t[i] = teile::S(e[i]->text());
  return t;
}

void IpFelder::Setzen(const std::array<std::string, 4>& texte) {
  for (int i = 0; i < 4; ++i) e[i]->setText(teile::Q(texte[i]));
}

void IpFelder::Leeren() {
  for (auto* f : e) f->clear();
}

namespace teile {

QString T(int nr) { return Q(core::SprachText(nr)); }

QPushButton* Knopf(QWidget* eltern, int text, const char* name) {
  auto* k = new QPushButton(T(text), eltern);
  k->setObjectName(name);
  k->setAutoDefault(false);
  return k;
}

QPushButton* OkKnopf(QWidget* eltern, const char* name) {
  auto* k = Knopf(eltern, 1213, name);
  k->setDefault(true);
  return k;
}

QComboBox* Liste(QWidget* eltern, const char* name) {
  auto* c = new QComboBox(eltern);
  c->setObjectName(name);
  return c;
}

QLineEdit* Feld(QWidget* eltern, const char* name, const QString& text) {
  auto* e = new QLineEdit(text, eltern);
  e->setObjectName(name);
  return e;
}

QComboBox* AdressListe(QWidget* eltern, const char* name, int von, int bis) {
  auto* c = Liste(eltern, name);
  for (int i = von; i <= bis; ++i) c->addItem(QString::number(i));
  return c;
}

QComboBox* WerteListe(QWidget* eltern, const char* name, std::span<const std::uint32_t> werte) {
  auto* c = Liste(eltern, name);
  for (auto w : werte) c->addItem(QString::number(w));
  return c;
}

QHBoxLayout* KnopfLeiste(std::initializer_list<QPushButton*> knoepfe) {
  auto* l = new QHBoxLayout;
  l->addStretch();
  for (auto* k : knoepfe) {
    if (k != nullptr) l->addWidget(k);
  }
  return l;
}

QWidget* IpZeile(QWidget* eltern, IpFelder& felder, const char* name) {
  auto* zeile = new QWidget(eltern);
  auto* l = new QHBoxLayout(zeile);
  l->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < 4; ++i) {
    felder.e[i] = Feld(zeile, (std::string(name) + std::to_string(i + 1)).c_str());
    felder.e[i]->setMaxLength(3);
    felder.e[i]->setValidator(new QIntValidator(0, 999, felder.e[i]));
    l->addWidget(felder.e[i]);
    if (i < 3) l->addWidget(new QLabel(".", zeile));
  }
  for (int i = 0; i < 3; ++i) new PunktZumNaechstenFeld(felder.e[i], felder.e[i + 1]);
  return zeile;
}

QWidget* IpZeile(QWidget* eltern, IpFelder& felder, const char* name, const std::string& adresse) {
  auto* zeile = IpZeile(eltern, felder, name);
  std::array<std::string, 4> texte;
  if (IpAdresseInFelder(adresse, texte)) felder.Setzen(texte);
  return zeile;
}

void HilfeTaste(QKeyEvent* ereignis, const char* seite) {
  if (ereignis->key() == Qt::Key_F1) core::HilfeAnzeigen(seite);
}

}  // namespace teile
}  // namespace plc
