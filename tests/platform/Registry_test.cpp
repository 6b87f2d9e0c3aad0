#include "Registry.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Profil.h"
#include "TestUmgebung.h"

namespace {

using testhilfe::DateiLesen;

// Each test gets its own config folder through XDG_CONFIG_HOME (and HOME, for the fallback).
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    alteXdg_ = Umgebung("XDG_CONFIG_HOME");
    altesHome_ = Umgebung("HOME");
    konfig_ = dir_.path().toStdString() + "/config";
    setenv("XDG_CONFIG_HOME", konfig_.c_str(), 1);
  }
  void TearDown() override {
    Zuruecksetzen("XDG_CONFIG_HOME", alteXdg_);
    Zuruecksetzen("HOME", altesHome_);
  }
  static std::optional<std::string> Umgebung(const char* name) {
    const char* w = std::getenv(name);
    return w != nullptr ? std::optional<std::string>(w) : std::nullopt;
  }
  static void Zuruecksetzen(const char* name, const std::optional<std::string>& wert) {
    if (wert) {
      setenv(name, wert->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  std::string Datei() const { return konfig_ + "/Tarvo-Software/Zantro-Analyzer-Registry.ini"; }

  QTemporaryDir dir_;
  std::string konfig_;
  std::optional<std::string> alteXdg_, altesHome_;
};

TEST_F(RegistryTest, OhneSchluesselSchlagenLesenFehlUndNichtsEntsteht) {
  std::string puffer = "alt";
  int zahl = 17;
  EXPECT_FALSE(platform::RegistryLesen("AppMaximized", puffer));
  EXPECT_FALSE(platform::RegistryLesenInt("AppMaximized", zahl));
  EXPECT_EQ(zahl, 17);
  EXPECT_FALSE(std::filesystem::exists(konfig_ + "/Tarvo-Software"));
}

TEST_F(RegistryTest, SchreibenLegtSchluesselAnUndWerteBleibenGenau) {
  const std::vector<std::string> werte = {"Deutsch", " ", "  zwei Blanks  ", "\"in Quotes\"", "Français", ""};
  for (const std::string& wert : werte) {
    SCOPED_TRACE("[" + wert + "]");
    ASSERT_TRUE(platform::RegistrySchreiben("Language", wert));
    std::string gelesen = "x";
    ASSERT_TRUE(platform::RegistryLesen("language", gelesen));
    EXPECT_EQ(gelesen, wert);
  }
  // One section per key path, Windows-1252 on disk.
  EXPECT_EQ(platform::ProfilSektionen(Datei()), std::vector<std::string>{platform::kProgrammSchluessel});
  ASSERT_TRUE(platform::RegistrySchreiben("Language", "Français"));
  EXPECT_NE(DateiLesen(Datei()).find("Fran\xE7"
                                     "ais"),
            std::string::npos);
}

TEST_F(RegistryTest, FehlenderWertImVorhandenenSchluesselIstLeer) {
  ASSERT_TRUE(platform::RegistrySchreibenInt("AppLeft", 10));
  std::string puffer = "alt";
  EXPECT_TRUE(platform::RegistryLesen("AppTop", puffer));
  EXPECT_EQ(puffer, "");
}

TEST_F(RegistryTest, ZahlenWerte) {
  struct Fall {
    std::string text;
    bool ok;
    int erwartet;
  };
  const std::vector<Fall> faelle = {{"123", true, 123},
                                    {"-5", true, -5},
                                    {"", false, 99},
                                    {"abc", true, 0},
                                    {"99999999999", true, 2147483647}};
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.text);
    ASSERT_TRUE(platform::RegistrySchreiben("AppWidth", f.text));
    int zahl = 99;
    EXPECT_EQ(platform::RegistryLesenInt("AppWidth", zahl), f.ok);
    EXPECT_EQ(zahl, f.erwartet);
  }
  ASSERT_TRUE(platform::RegistrySchreibenInt("AppHeight", -480));
  std::string text;
  ASSERT_TRUE(platform::RegistryLesen("AppHeight", text));
  EXPECT_EQ(text, "-480");
}

TEST_F(RegistryTest, OhneXdgGiltHomeConfig) {
  const std::string home = dir_.path().toStdString() + "/home";
  std::filesystem::create_directories(home);
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", home.c_str(), 1);
  EXPECT_EQ(platform::RegistryDatei(), home + "/.config/Tarvo-Software/Zantro-Analyzer-Registry.ini");
  setenv("XDG_CONFIG_HOME", "relativ/ungueltig", 1);
  EXPECT_EQ(platform::KonfigurationsOrdner(), home + "/.config");
  ASSERT_TRUE(platform::RegistrySchreibenInt("AppMaximized", 1));
  EXPECT_TRUE(std::filesystem::exists(home + "/.config/Tarvo-Software/Zantro-Analyzer-Registry.ini"));
}

TEST_F(RegistryTest, AndereSchluesselSindGetrennt) {
  ASSERT_TRUE(platform::RegistryWertSchreiben("HKEY_CURRENT_USER\\Software\\Test", "Wert", "a"));
  std::string puffer;
  EXPECT_FALSE(platform::RegistryLesen("Wert", puffer));
  EXPECT_TRUE(platform::RegistryWertLesen("hkey_current_user\\software\\TEST", "wert", puffer));
  EXPECT_EQ(puffer, "a");
}

}  // namespace
