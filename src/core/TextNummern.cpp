// Every language text the program uses, with the placeholders its callers pass
// (d integer, s text, f floating point). Keep it in step with data/system/Sprachen.
// Numbers from 9000 up are the program's own additions to the numbered text set.
#include "TextNummern.h"

namespace core {

const std::vector<TextNummer>& TextNummern() {
  static const std::vector<TextNummer> liste = {
      {1546, ""},
      {1547, ""},
      {1548, ""},
      {1549, ""},
      {1550, ""},
  };
  return liste;
}

}  // namespace core
