// The port each variant's main window keeps in the settings store: read when the window is
// created, written when it closes, under the variant's own key (in the user's own store when the
// machine's is closed), a stored value that is not text read as no port, and a port that cannot
// be stored.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "app/startup.h"
#include "forms/headless/headless.h"
#include "settings/settings_store.h"
#include "ui/loader_window.h"
#include "ui/program_port.h"
#include "ui/status.h"
#include "ui/window_instances.h"

namespace fs = std::filesystem;

namespace {

class StoredPort : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = (fs::temp_directory_path() / "kestrel-stored-port-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    fs::create_directories(folder + "/ports");
    setenv("KESTREL_SETTINGS_ROOT", (folder + "/settings").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("KESTREL_PORTS", (folder + "/ports").c_str(), 1);
    Reset();
  }
  void TearDown() override {
    Reset();
    fs::remove_all(folder);
  }
  static void Reset() {
    DestroyWindows();
    ResetHeadless();
    ResetStatusState();
    NewProgramPort();
  }
  // Creates the variant's windows as start-up does, and closes its main window again.
  void Run(WindowVariant variant, int16_t portChosen) {
    CreateWindows(variant);
    startPort = TheProgramPort().device.configured;
    startOpened = TheProgramPort().device.opened;
    TheProgramPort().device.configured = portChosen;
    Application.mainForm->Close();
    DestroyWindows();
  }

  std::string folder;
  int16_t startPort = 0, startOpened = 0;
};

struct Variant {
  WindowVariant variant;
  uint8_t keyIndex;
};
constexpr Variant Variants[] = {
    {WindowVariant::Updater, 0}, {WindowVariant::Upgrade, 1}, {WindowVariant::Loader, 2}};

TEST_F(StoredPort, EachVariantReadsAndKeepsItsOwnPort) {
  for (const Variant& v : Variants)
    WriteSetting("com", std::to_string(2 + 3 * v.keyIndex), v.keyIndex);
  for (const Variant& v : Variants) {
    SCOPED_TRACE(v.keyIndex);
    Run(v.variant, static_cast<int16_t>(10 + v.keyIndex));
    EXPECT_EQ(startPort, 2 + 3 * v.keyIndex);
    EXPECT_EQ(ReadSetting("com", v.keyIndex), std::to_string(10 + v.keyIndex));
  }
  EXPECT_EQ(ReadSetting("com", 0), "10") << "no variant wrote another's key";
}

TEST_F(StoredPort, FirstRunStartsOnCom1AndClosingCreatesTheKey) {
  for (const Variant& v : Variants) {
    SCOPED_TRACE(v.keyIndex);
    Run(v.variant, 0);
    EXPECT_EQ(startPort, 0);
    EXPECT_EQ(ReadSetting("com", v.keyIndex), "0");
  }
}

TEST_F(StoredPort, AValueThatIsNotTextIsReadAsNoPort) {
  for (const char* key :
       {"Software/Palvex/Kestrel", "Software/Dravik/Upgrade", "Software/Velloro/Loader"}) {
    fs::create_directories(folder + "/settings/" + key);
    std::ofstream(folder + "/settings/" + key + "/com", std::ios::binary)
        << std::string("\x04\0\0\0", 4);
  }
  for (const Variant& v : Variants) {
    SCOPED_TRACE(v.keyIndex);
    Run(v.variant, 3);
    EXPECT_EQ(startPort, 0) << "start-up goes on with port 0";
    EXPECT_EQ(ReadSetting("com", v.keyIndex), "3") << "and closing stores the port as text";
  }
}

// A user who may not write the machine-wide store keeps the port in the user's own store; here
// the machine's root lies below a regular file, which stops root as well.
TEST_F(StoredPort, APortTheMachineStoreCannotTakeIsKeptForTheUser) {
  std::ofstream(folder + "/file") << "not a folder";
  setenv("KESTREL_SETTINGS_ROOT", (folder + "/file/settings").c_str(), 1);
  for (const Variant& v : Variants) {
    SCOPED_TRACE(v.keyIndex);
    Run(v.variant, static_cast<int16_t>(4 + v.keyIndex));
    Run(v.variant, 0);
    EXPECT_EQ(startPort, 4 + v.keyIndex) << "the next start reads the user's port";
  }
}

// A port that cannot be stored once the key is open (its value's place is taken by a folder) is
// shown once, and the window closes all the same instead of refusing on every attempt.
TEST_F(StoredPort, APortThatCannotBeStoredIsShownOnceAndTheWindowCloses) {
  for (const char* key :
       {"Software/Palvex/Kestrel", "Software/Dravik/Upgrade", "Software/Velloro/Loader"}) {
    fs::create_directories(folder + "/settings/" + key + "/com/taken");
  }
  for (const Variant& v : Variants) {
    SCOPED_TRACE(v.keyIndex);
    ResetHeadless();
    CreateWindows(v.variant);
    TForm& main = *Application.mainForm;
    main.Show();
    EXPECT_NO_THROW(main.Close());
    EXPECT_FALSE(main.visible);
    EXPECT_EQ(RecordedExceptions(), std::vector<std::string>{"Failed to set data for 'com'"});
    DestroyWindows();
  }
}

TEST_F(StoredPort, LoaderOpensOneAboveTheStoredPortAndWarnsOfNoValidPort) {
  struct Case {
    const char* stored;  // null: nothing stored
    int16_t port, opened;
    bool warned;
  } cases[] = {
      {nullptr, 0, -1, true}, {"", 0, -1, true},        {"-1", -1, 0, false},
      {"4", 4, 5, false},     {"-3", -3, -2, true},     {"32767", 32767, -32768, true},
      {"x", 0, 1, false},     {"12abc", 12, 13, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "(none)");
    fs::remove_all(folder + "/settings");
    if (c.stored) WriteSetting("com", c.stored, 2);
    CreateWindows(WindowVariant::Loader);
    EXPECT_EQ(TheProgramPort().device.configured, c.port);
    EXPECT_EQ(TheProgramPort().device.opened, c.opened);
    EXPECT_EQ(Form6->Label1.caption == "Port not valid. Select a new port.", c.warned);
    DestroyWindows();
  }
}

}  // namespace
