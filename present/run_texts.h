// Every text a run is shown with, in one place: the windows and the command-line program render
// the same engine events with these, so a text changes here or nowhere.
#pragma once

#include <cstdint>
#include <string>

#include "app/identity.h"
#include "engine/run_events.h"

// The main window's title of each variant ("Upgrade 1.1 -   <identity>   - <build date>").
std::string WindowTitle(WindowVariant variant);
// The Loader's title on a line whose bootloaders wake with byte selector 1.
std::string LoaderTitleOnSelector1(const std::string& title);

namespace RunText {

// Interim texts.
inline constexpr const char* SearchDevice = "Search Device";
inline constexpr const char* Programming = " Programming... ";
inline constexpr const char* FixProgram = "Fix Program";
inline constexpr const char* DeviceNotFound = "Device not Found";
inline constexpr const char* InvalidPort = "Invalid Port Com";
// Outcomes each window shows in its own words.
inline constexpr const char* UpdaterWritten = " Program Ok ";
inline constexpr const char* UpgradeWritten = "Program OK";
inline constexpr const char* LoaderWritten = "Successfully updated";
inline constexpr const char* LoaderPortNotValid = "Port not valid. Select a new port.";
inline constexpr const char* LoaderNotFound = "The device is not find.";
inline constexpr const char* LoaderReady = "Push 'Update FW' button and connect a device";
// The device panel of a failed check, and the info panel of an unsuitable image.
inline constexpr const char* UnknownDevice = "Unknow Device";
inline constexpr const char* ImageWarning = "Warning";
inline constexpr const char* NotSuitableWarning = "Warning!!";
inline constexpr const char* NotSuitableInfo = "not suitable apparatus";

}  // namespace RunText

// Counting texts: "Try 7", "Resend 2", "Program 04032 (00fc0)", "Program EEP 12".
std::string TryText(int attempt);
std::string ResendText(int attempt);
std::string ProgramFrameText(int32_t address);
std::string EepromText(int32_t index);
// "Loaded 8192 bytes (0000 to 1FFF)".
std::string LoadedText(int32_t words, int32_t end);
// The Updater's identification line, "BIOS:09 - CAN-NODE - Preparation11"; a bootloader that
// sent no V reported no board, so the line names the image's.
std::string IdentificationText(const Identification& device);
// The Loader's HW and BS lines.
std::string LoaderHardwareText(const Identification& device);
std::string LoaderBootloaderText(const Identification& device);
// The port panel: "COM7", "-----" for none.
std::string PortPanelText(int16_t port);
