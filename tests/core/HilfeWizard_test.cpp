#include <gtest/gtest.h>

#include <vector>

#include "HilfeWizard.h"

using namespace core;

namespace {

TEST(HilfeWizard, StateIsTheFirstRuleThatMatches) {
  struct Fall {
    HilfeWizardLage lage;
    int zustand;
  } faelle[] = {
      {{false, false, true, true, true}, 1},  // no project outweighs everything
      {{true, true, true, true, true}, 2},    // empty tree
      {{true, false, false, true, true}, 5},  // no active window
      {{true, false, true, false, true}, 3},  // window without signals
      {{true, false, true, true, true}, 6},   // window records
      {{true, false, true, true, false}, 4},  // window with signals
  };
  for (const auto& f : faelle) EXPECT_EQ(HilfeWizardZustandBestimmen(f.lage), f.zustand) << f.zustand;
}

std::vector<int> Texte(int zustand, bool letztes) {
  std::vector<int> t;
  for (const auto& s : HilfeWizardSchritte(zustand, letztes)) t.push_back(s.textNr);
  return t;
}
std::vector<int> Codes(int zustand, bool letztes) {
  std::vector<int> c;
  for (const auto& s : HilfeWizardSchritte(zustand, letztes)) c.push_back(s.aktion);
  return c;
}

TEST(HilfeWizard, StepsOfEachState) {
  EXPECT_EQ(Texte(1, true), (std::vector<int>{1111, 1112, 1113, 1120}));
  EXPECT_EQ(Codes(1, true), (std::vector<int>{1, 2, 3, 100}));
  EXPECT_EQ(Texte(1, false), (std::vector<int>{1112, 1113, 1120}));
  EXPECT_EQ(Codes(2, false), (std::vector<int>{4, 5, 10, 100}));
  EXPECT_EQ(Texte(2, false), (std::vector<int>{1114, 1030, 1014, 1120}));
  EXPECT_EQ(Codes(3, false), (std::vector<int>{6, 5, 10, 100}));
  EXPECT_EQ(Texte(4, false), (std::vector<int>{1115, 1024, 1030, 1114, 1116, 1117, 1014, 1120}));
  EXPECT_EQ(Codes(4, false), (std::vector<int>{6, 7, 5, 4, 8, 9, 10, 100}));
  EXPECT_EQ(Codes(5, true), (std::vector<int>{11, 101, 4, 2, 10, 100}));
  EXPECT_EQ(Texte(5, true), (std::vector<int>{1119, 1677, 1114, 1112, 1014, 1120}));
  EXPECT_EQ(Texte(6, true), (std::vector<int>{1024, 1120}));
  EXPECT_EQ(Codes(6, true), (std::vector<int>{7, 100}));
  EXPECT_EQ(Codes(0, true), (std::vector<int>{10, 100}));
  EXPECT_EQ(HilfeWizardOben(0), 56);
  EXPECT_EQ(HilfeWizardOben(3), 206);
}

}  // namespace
