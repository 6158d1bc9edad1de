// What a program's main makes its update sessions from: each window variant's policy from the
// identity, the start port from the settings, and the session options of the command line that
// every program takes alike.
#pragma once

#include <cstdint>
#include <string>

#include "app/identity.h"
#include "engine/update_session.h"
#include "serial/port_open.h"

// The variant's policy: the Upgrade window's wake-up byte and production line, the Loader's
// wake-up byte, both as the identity's keywords choose; and the build's access string.
SessionOptions VariantSessionOptions(WindowVariant variant);

// The settings key under which each variant stores its port.
uint8_t PortSettingKey(WindowVariant variant);
// The start port from the variant's stored "com" text. Updater and Upgrade: the stored port with
// the opened port one below it, so that the first update opens the port. Loader: an empty text
// gives port 0 and opened -1, no valid port; else the stored port with opened one above (16-bit).
void UseStoredPort(WindowVariant variant, DevicePort& port, const std::string& stored);

// Takes the session option at argv[at] (with its value, advancing `at`) into `options`: true when
// it is one; `error` says why its value cannot be used.
bool TakeSessionOption(int argc, const char* const* argv, int& at, SessionOptions& options,
                       std::string& error);
// Every session option of a command line into `options`; other arguments are left to others.
// Empty, or why an option cannot be used.
std::string TakeSessionOptions(int argc, const char* const* argv, SessionOptions& options);
// The --help lines of the session options.
std::string SessionOptionsUsage();
