// The texts that name the build and the rule that picks its main window from the identity.
// The contents come from the build configuration; only the rules live here.
#include "app/identity.h"

#include <cstring>

const char* GetFirmwareIdentity() {
  return TheBuildConfig.firmwareIdentity;
}

const char* DisplayIdentity() {
  const char* identity = GetFirmwareIdentity();
  if (identity && *identity) return identity;
  return TheBuildConfig.fallbackIdentity ? TheBuildConfig.fallbackIdentity : "";
}

const char* UpdaterName() {
  return "Updater 2.7";
}

std::string UpdaterTitle() {
  return std::string(UpdaterName()) + " - " + DisplayIdentity() + "   [ " + BuildDate() + " ]";
}

const char* BuildDate() {
  return TheBuildConfig.buildDate;
}

const char* BuildTime() {
  return TheBuildConfig.buildTime;
}

WindowVariant ChooseWindowVariant() {
  return ChooseWindowVariantFor(GetFirmwareIdentity(), TheBuildConfig);
}

// The override keyword contains the first Loader keyword, so it must be tested before the Loader
// set for its identities to keep the Updater window.
WindowVariant ChooseWindowVariantFor(const char* identity, const BuildConfig& config) {
  if (!identity) return WindowVariant::Updater;
  if (ContainsAnyKeyword(identity, config.upgradeKeywords)) return WindowVariant::Upgrade;
  if (ContainsKeyword(identity, config.updaterOverrideKeyword)) return WindowVariant::Updater;
  if (ContainsAnyKeyword(identity, config.loaderKeywords)) return WindowVariant::Loader;
  return WindowVariant::Updater;
}

// An empty keyword would match every identity, so a missing entry matches nothing.
bool ContainsKeyword(const char* text, const char* keyword) {
  if (!text || !keyword || !*keyword) return false;
  return std::strstr(text, keyword) != nullptr;
}
