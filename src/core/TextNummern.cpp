// Every language text the program uses, with the placeholders its callers pass
// (d integer, s text, f floating point). Keep it in step with data/system/Sprachen.
// Numbers from 9000 up are the program's own additions to the numbered text set.
#include "TextNummern.h"

namespace core {

const std::vector<TextNummer>& TextNummern() {
  static const std::vector<TextNummer> liste = {
      {1073, "s"},
      {1541, "d"},
      {1542, "ddddd"},
      {1543, "dddd"},
      {1544, "ddd"},
      {1545, "dd"},
      {1546, ""},
      {1547, ""},
      {1548, ""},
      {1549, ""},
      {1550, ""},
      {1552, "dddd"},
      {1553, "ddd"},
      {1554, "dd"},
      {1555, "d"},
      {1556, "f"},
      {1557, "f"},
      {1559, ""},
      {1771, ""},
      {9200, "s"},
      {9300, "s"},
  };
  return liste;
}

}  // namespace core
