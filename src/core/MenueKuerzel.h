#pragma once
// Access keys of menu entries: each entry of a menu (and each menu of a menu bar) gets one
// letter, marked with '&', that no other entry of the same menu has, so that Alt and the letter
// (or the letter alone in an open menu) choose it in every language. The language texts stay
// without them: they are shown in other places too.
#include <QString>
#include <QStringList>

namespace core {

// The captions of one menu in their order, each with one access key where the captions' letters
// allow it. A key a caption already has ("&x") is kept when no earlier caption has the same
// one; the others take the first letter of their caption that no other caption of the menu holds
// (digits when no letter is left), moving an earlier caption to a later letter of its own only
// when a caption would otherwise get none. A caption none of whose own letters is free gets the
// first free letter (or digit) in brackets after it: "Misura tempo (&B)". Letters count without
// regard to case. "&&" stays a literal '&'; a '&' at the end becomes one.
QStringList KuerzelVergeben(const QStringList& texte);

// The caption without its access key ("&Datei" -> "Datei", "A && B" -> "A & B",
// "Misura tempo (&B)" -> "Misura tempo").
QString KuerzelEntfernen(const QString& text);

// The access key of a caption (lower case), or a null QChar when it has none.
QChar Kuerzel(const QString& text);

}  // namespace core
