// The texts of a run, as every front end shows them.
#include "present/run_texts.h"

#include <cstdio>

#include "images/names.h"
#include "serial/port_names.h"

std::string WindowTitle(WindowVariant variant) {
  switch (variant) {
    case WindowVariant::Upgrade:
      return std::string("Upgrade 1.1") + " -   " + DisplayIdentity() + "   - " + BuildDate();
    case WindowVariant::Loader:
      return std::string("Loader 1.0") + " -   " + DisplayIdentity() + "   - " + BuildDate();
    default:
      return UpdaterTitle();
  }
}

std::string LoaderTitleOnSelector1(const std::string& title) {
  return title + "   -(N)-";
}

std::string TryText(int attempt) {
  char text[16];
  std::snprintf(text, sizeof text, "Try %d", attempt);
  return text;
}

std::string ResendText(int attempt) {
  char text[32];
  std::snprintf(text, sizeof text, "Resend %d", attempt);
  return text;
}

std::string ProgramFrameText(int32_t address) {
  char text[48];
  std::snprintf(text, sizeof text, "Program %05d (%05x)", address, address);
  return text;
}

std::string EepromText(int32_t index) {
  char text[32];
  std::snprintf(text, sizeof text, "Program EEP %d", index);
  return text;
}

std::string LoadedText(int32_t words, int32_t end) {
  char text[64];
  std::snprintf(text, sizeof text, "Loaded %d bytes (%04X to %04X)", words, 0, end);
  return text;
}

std::string IdentificationText(const Identification& device) {
  const uint8_t print = device.versionSeen ? device.printIndex : device.imagePrint;
  const uint8_t preparation = device.versionSeen ? device.preparationCode : device.imagePreparation;
  char text[96];
  std::snprintf(text, sizeof text, "BIOS:%02x - %s - Preparation%02x", device.bootloaderVersion,
                PrintName(print), preparation);
  return text;
}

std::string LoaderHardwareText(const Identification& device) {
  char text[64];
  std::snprintf(text, sizeof text, "%s - 0x%02x", PrintName(device.imagePrint),
                device.preparationCode);
  return text;
}

std::string LoaderBootloaderText(const Identification& device) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02x", device.bootloaderVersion);
  return text;
}

std::string PortPanelText(int16_t port) {
  return port >= 0 ? PortName(port) : "-----";
}
