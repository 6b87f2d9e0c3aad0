#pragma once
// The list of all language texts the program uses, with the placeholders their callers pass.
// A test checks every language file against it.
#include <vector>

namespace core {

struct TextNummer {
  int nr;
  const char* signatur;  // one letter per placeholder: d integer, s text, f floating point
};

const std::vector<TextNummer>& TextNummern();

}  // namespace core
