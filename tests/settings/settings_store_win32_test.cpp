// The settings store on Windows, in the registry of the Wine prefix the tests run in: per-variant
// keys of the machine branch holding REG_SZ values, values that are not text, the user's branch
// beside the machine's, and writes that can create no key.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// windows.h first: the rest may use its types.
#include <gtest/gtest.h>

#include <string>

#include "settings/settings_store.h"

namespace {

// The vendors' keys that the variants' keys lie under.
constexpr const char* VendorKeys[] = {"Software\\Palvex", "Software\\Dravik", "Software\\Velloro"};

struct StoredValue {
  DWORD type = REG_NONE;
  std::string bytes;
  bool present = false;
};

StoredValue Stored(HKEY branch, const char* key, const char* name) {
  StoredValue value;
  char bytes[64];
  DWORD size = sizeof bytes;
  value.present = RegGetValueA(branch, key, name, RRF_RT_ANY | RRF_NOEXPAND, &value.type, bytes,
                               &size) == ERROR_SUCCESS;
  if (value.present) value.bytes.assign(bytes, size);
  return value;
}

void Put(HKEY branch, const char* key, const char* name, DWORD type, const std::string& bytes) {
  HKEY handle = nullptr;
  ASSERT_EQ(RegCreateKeyExA(branch, key, 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(handle, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                           static_cast<DWORD>(bytes.size())),
            ERROR_SUCCESS);
  RegCloseKey(handle);
}

// A volatile key takes no lasting key below it: a variant's key under it cannot be created, as for
// a user without write access to the branch.
void CloseBranch(HKEY branch, const char* vendorKey) {
  HKEY handle = nullptr;
  ASSERT_EQ(RegCreateKeyExA(branch, vendorKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_WRITE, nullptr,
                            &handle, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(handle);
}

class SettingsStoreWin32 : public ::testing::Test {
 protected:
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  static void Clean() {
    for (HKEY branch : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      for (const char* key : VendorKeys) RegDeleteTreeA(branch, key);
    }
  }
};

TEST_F(SettingsStoreWin32, EachVariantKeepsItsOwnStringValueUnderItsMachineKey) {
  EXPECT_EQ(ReadSetting("com", 1), "") << "first run: no key yet";
  WriteSetting("com", "2", 0);
  WriteSetting("com", "7", 1);
  WriteSetting("com", "-1", 2);
  WriteSetting("com", "12", 1);
  EXPECT_EQ(ReadSetting("com", 0), "2");
  EXPECT_EQ(ReadSetting("com", 1), "12");
  EXPECT_EQ(ReadSetting("com", 2), "-1");
  const char* keys[] = {"Software\\Palvex\\Kestrel", "Software\\Dravik\\Upgrade",
                        "Software\\Velloro\\Loader"};
  const char* texts[] = {"2", "12", "-1"};
  for (int i = 0; i < 3; ++i) {
    StoredValue value = Stored(HKEY_LOCAL_MACHINE, keys[i], "com");
    EXPECT_EQ(value.type, static_cast<DWORD>(REG_SZ)) << keys[i];
    EXPECT_EQ(value.bytes, std::string(texts[i]) + '\0') << keys[i];
    EXPECT_FALSE(Stored(HKEY_CURRENT_USER, keys[i], "com").present) << keys[i];
  }
  WriteSetting("com", "4", 255);
  EXPECT_EQ(ReadSetting("com", 0), "4") << "any other key index is the Updater's key";
}

TEST_F(SettingsStoreWin32, OnlyTextValuesAreRead) {
  struct Case {
    DWORD type;
    std::string bytes;
    const char* read;
  } cases[] = {
      {REG_SZ, std::string("3\0", 2), "3"},
      {REG_EXPAND_SZ, std::string("5\0", 2), "5"},
      {REG_SZ, "6", "6"},  // stored without its terminator
      {REG_DWORD, std::string("\x03\0\0\0", 4), ""},
      {REG_BINARY, "3", ""},
      {REG_MULTI_SZ, std::string("3\0\0", 3), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Put(HKEY_LOCAL_MACHINE, "Software\\Palvex\\Kestrel", "com", c.type, c.bytes);
    EXPECT_EQ(ReadSetting("com", 0), c.read);
  }
  Put(HKEY_LOCAL_MACHINE, "Software\\Dravik\\Upgrade", "other", REG_SZ, std::string("9\0", 2));
  EXPECT_EQ(ReadSetting("com", 1), "") << "a key without the value";
}

TEST_F(SettingsStoreWin32, TheUsersValueIsReadBeforeTheMachines) {
  struct Case {
    const char* machine;  // null: no value
    const char* user;
    const char* read;
  } cases[] = {
      {"7", "5", "5"},
      {"7", nullptr, "7"},
      {nullptr, "5", "5"},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.machine ? c.machine : "-") + "/" + (c.user ? c.user : "-"));
    Clean();
    if (c.machine) {
      Put(HKEY_LOCAL_MACHINE, "Software\\Velloro\\Loader", "com", REG_SZ, std::string(c.machine));
    }
    if (c.user) {
      Put(HKEY_CURRENT_USER, "Software\\Velloro\\Loader", "com", REG_SZ, std::string(c.user));
    }
    EXPECT_EQ(ReadSetting("com", 2), c.read);
  }
}

TEST_F(SettingsStoreWin32, AUserWhoMayNotCreateTheMachineKeyKeepsTheValueInTheirOwnBranch) {
  CloseBranch(HKEY_LOCAL_MACHINE, "Software\\Dravik");
  WriteSetting("com", "5", 1);
  StoredValue kept = Stored(HKEY_CURRENT_USER, "Software\\Dravik\\Upgrade", "com");
  EXPECT_EQ(kept.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(kept.bytes, std::string("5\0", 2));
  EXPECT_EQ(ReadSetting("com", 1), "5");
  EXPECT_EQ(ReadSetting("com", 0), "") << "the other variants' keys stay apart";

  // Once the machine's key can be written, its value counts and the user's copy goes.
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\Dravik");
  WriteSetting("com", "8", 1);
  EXPECT_FALSE(Stored(HKEY_CURRENT_USER, "Software\\Dravik\\Upgrade", "com").present);
  EXPECT_EQ(ReadSetting("com", 1), "8");
}

TEST_F(SettingsStoreWin32, AWriteThatCanCreateNeitherKeyIsSkippedSilently) {
  CloseBranch(HKEY_LOCAL_MACHINE, "Software\\Palvex");
  CloseBranch(HKEY_CURRENT_USER, "Software\\Palvex");
  EXPECT_NO_THROW(WriteSetting("com", "5", 0));
  EXPECT_EQ(ReadSetting("com", 0), "");
}

}  // namespace
