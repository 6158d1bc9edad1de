// kestrel-image as the build runs it: firmware files in, scrambled image data out, and one
// "file:line: ..." message with no output for every kind of bad input, odd file or unwritable
// output.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What differs when the tests drive the Windows kestrel-image under Wine: a slower start, and the
// system's names of things.
#ifdef KESTREL_IMAGE_ON_WINDOWS
constexpr bool OnWindows = true;
constexpr const char* TimeLimit = "120";
const std::string FifoKind = "a pipe";
#else
constexpr bool OnWindows = false;
constexpr const char* TimeLimit = "20";
const std::string FifoKind = "a FIFO";
#endif

// An Intel HEX record with its checksum, for fixtures too long to write out by hand.
std::string Record(int type, int address, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> fields = {static_cast<uint8_t>(data.size()),
                                 static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
                                 static_cast<uint8_t>(type)};
  fields.insert(fields.end(), data.begin(), data.end());
  uint8_t sum = 0;
  for (uint8_t b : fields) sum += b;
  fields.push_back(static_cast<uint8_t>(-sum));
  std::string text = ":";
  for (uint8_t b : fields) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", b);
    text += digits;
  }
  return text + "\n";
}

const std::string EndOfFile = ":00000001FF\n";
const std::string Tail = Record(0, 0, {1, 2, 3, 4, 5, 6, 7, 8}) + EndOfFile;

struct ToolRun {
  int exitCode;
  std::string output;
};

class KestrelImage : public testing::Test {
 protected:
  void SetUp() override {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps apart the Linux and the Windows run of one test, and the runs of two
    // build trees, when they run at the same time.
    std::string name = std::string("kestrel_image_") + test->test_suite_name() + "_" +
                       test->name() + "_" + std::to_string(getpid());
    std::replace(name.begin(), name.end(), '/', '_');
    dir_ = fs::path(testing::TempDir()) / name;
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
  }

  // Run in the test's folder, so messages name files as the arguments and the manifest do; the time
  // limit turns a tool that blocks on an input into a failed test.
  // streams: the redirection of the tool's output, by default both streams into the output.
  ToolRun Tool(const std::string& arguments, const std::string& shellSetup = "",
               const std::string& streams = "2>&1") {
    const std::string command = "cd '" + dir_.string() + "' && " + shellSetup + " timeout " +
                                TimeLimit + " " + KESTREL_IMAGE_TOOL + " " + arguments + " " +
                                streams;
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
  }

  ToolRun Generate(uint8_t key, const std::string& output = "out.cpp",
                   const std::string& shellSetup = "", const std::string& streams = "2>&1") {
    return Tool("--key " + std::to_string(key) + " --output " + output + " images.manifest",
                shellSetup, streams);
  }

  std::string Text(const std::string& name) const {
    std::ifstream in(dir_ / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Every name in the test's folder, to show that a failed run leaves nothing behind.
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      names.insert(entry.path().lexically_relative(dir_).string());
    }
    return names;
  }

  std::string Source() const { return Text("out.cpp"); }

  // The bytes of a generated array such as "programRow0Column9".
  std::vector<uint8_t> Array(const std::string& name) const {
    const std::string source = Source();
    const size_t start = source.find("uint8_t " + name + "[");
    if (start == std::string::npos) return {};
    const size_t open = source.find('{', start);
    const std::string body = source.substr(open + 1, source.find('}', open) - open - 1);
    std::vector<uint8_t> bytes;
    const std::regex byte("0x([0-9a-f]{2})");
    for (std::sregex_iterator it(body.begin(), body.end(), byte), end; it != end; ++it) {
      bytes.push_back(static_cast<uint8_t>(std::stoi((*it)[1], nullptr, 16)));
    }
    return bytes;
  }

  bool Contains(const std::string& text) const { return Source().find(text) != std::string::npos; }

  fs::path dir_;
};

TEST_F(KestrelImage, Pic18ProgramIsScrambledPerFrameAndEepromAndTailStayPlain) {
  std::string program;
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 0x48; ++i) bytes.push_back(static_cast<uint8_t>(i));
  for (int at = 0; at < 0x48; at += 16) {
    program += Record(0, at, {bytes.begin() + at, bytes.begin() + std::min(at + 16, 0x48)});
  }
  program += Record(4, 0, {0x00, 0xF0}) + Record(0, 0, {0x12, 0x34}) + EndOfFile;
  Write("prog.hex", program);
  Write("tail.hex", Tail);
  Write("images.manifest", "# an image\n0 9 image 72 prog.hex tail.hex\n");

  const ToolRun run = Generate(0x10);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::vector<uint8_t> stored = Array("programRow0Column9");
  ASSERT_EQ(stored.size(), 0x48u);
  for (int i = 0; i < 0x48; ++i) {
    EXPECT_EQ(stored[i], i ^ (i < 64 ? 0x10 : 0x50)) << "byte " << i;  // frames at 0 and 64
  }
  EXPECT_EQ(Array("eepromRow0Column9"), (std::vector<uint8_t>{0x12, 0x34}));
  EXPECT_EQ(Array("tailRow0Column9"), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(Contains(
      "{0, 9, programRow0Column9, 72, eepromRow0Column9, 2, tailRow0Column9, 8, 0, 0, 0}"));
  EXPECT_TRUE(Contains("const int ImageDataSetCount = 1;"));
  EXPECT_EQ(Source().find('\r'), std::string::npos) << "the same bytes on every platform";
}

TEST_F(KestrelImage, Pic24HexBytesAreImageBytesWithErasedWordsInGaps) {
  Write("prog.hex", ":04000000AABBCC00CB\n:040100001122330095\n" + EndOfFile);
  Write("tail.hex", Tail);
  Write("images.manifest", "0 6 image 254 prog.hex tail.hex\n");

  const ToolRun run = Generate(0x20);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::vector<uint8_t> stored = Array("programRow0Column6");
  ASSERT_EQ(stored.size(), 0x104u);
  EXPECT_EQ(stored[0], 0xAA ^ 0x20);
  EXPECT_EQ(stored[2], 0xCC ^ 0x20);
  EXPECT_EQ(stored[4], 0xFF ^ 0x20);    // erased instruction word ...
  EXPECT_EQ(stored[7], 0x00 ^ 0x20);    // ... with its zero fourth byte
  EXPECT_EQ(stored[256], 0x11 ^ 0xA0);  // byte 256 starts the frame at address 128
  EXPECT_EQ(stored[258], 0x33 ^ 0xA0);
}

TEST_F(KestrelImage, PlainImageKeepsItsBytesAndCarriesItsCodes) {
  std::vector<uint8_t> head(16, 0x00);
  head[14] = 7;
  head[15] = 0x85;
  Write("prog.hex", Record(2, 0, {0x00, 0x00}) + Record(0, 0, head) + Record(2, 0, {0x00, 0x04}) +
                        Record(0, 0, {0x99}) + EndOfFile);
  Write("tail.hex", Tail);
  Write("images.manifest", "0 9 image 72 prog.hex tail.hex plain\n");

  const ToolRun run = Generate(0x10);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::vector<uint8_t> stored = Array("programRow0Column9");
  ASSERT_EQ(stored.size(), 65u);
  EXPECT_EQ(stored[14], 7);
  EXPECT_EQ(stored[16], 0xFF);
  EXPECT_EQ(stored[64], 0x99);  // segment 4 starts at byte 64
  EXPECT_TRUE(Contains(", 0, tailRow0Column9, 8, 1, 7, 133}"));
}

TEST_F(KestrelImage, PlaceholdersCarryOneByteRegions) {
  Write("images.manifest", "0 0 placeholder\n\n0 8 placeholder no-eeprom  # no EEPROM\n");
  const ToolRun run = Generate(0);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(
      Contains("{0, 0, programRow0Column0, 1, eepromRow0Column0, 1, tailRow0Column0, 1, 0, 0, 0}"));
  EXPECT_TRUE(
      Contains("{0, 8, programRow0Column8, 1, eepromRow0Column8, 0, tailRow0Column8, 1, 0, 0, 0}"));
}

// Program memory as the compilers write it: records of 16 bytes from address 0 on, bytes that look
// like code; a 16-bit family file keeps the fourth byte of each instruction word 0. An 8-bit one
// carries the board index 5 and the preparation code 0x84 at bytes 14 and 15, as its maker put
// them there.
std::string ProgramRecords(int length, bool zeroFourthByte) {
  std::string text = Record(4, 0, {0x00, 0x00});
  for (int at = 0; at < length; at += 16) {
    std::vector<uint8_t> bytes;
    for (int i = at; i < std::min(at + 16, length); ++i) {
      uint8_t value = static_cast<uint8_t>(i * 37 + 11);
      if (zeroFourthByte && i % 4 == 3) value = 0;
      if (!zeroFourthByte && (i == 14 || i == 15)) value = i == 14 ? 5 : 0x84;
      bytes.push_back(value);
    }
    text += Record(0, at, bytes);
  }
  return text;
}

const std::string Pic18Program = ProgramRecords(0x50, false);
const std::string Pic18Eeprom = Record(4, 0, {0x00, 0xF0}) + Record(0, 0, {0xA5, 0x5A, 0x01, 0x02});
const std::string Pic18IdLocations =
    Record(4, 0, {0x00, 0x20}) + Record(0, 0, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08});
const std::string Pic18ConfigurationWords =
    Record(4, 0, {0x00, 0x30}) +
    Record(0, 0,
           {0x00, 0x18, 0x1E, 0x1E, 0x00, 0x8B, 0x91, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40});
const std::string Pic24Program = ProgramRecords(0x60, true);

// The 16-bit family's twelve configuration words as its compiler writes them: a record of two
// bytes per word, four HEX bytes apart, since a word takes two program-counter addresses.
std::string Pic24ConfigurationWords() {
  std::string text = Record(4, 0, {0x01, 0xF0});
  for (int word = 0; word < 12; ++word) {
    text += Record(0, word * 4, {static_cast<uint8_t>(0xC0 + word), 0x00});
  }
  return text;
}

// Compiler output written on Windows.
std::string WithCrLf(const std::string& text) {
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return crlf;
}

const std::string StartLinear = Record(5, 0, {0x00, 0x00, 0x00, 0x00});
const std::string StartSegment = Record(3, 0, {0x00, 0x00, 0x02, 0x00});

// Besides program memory and EEPROM, compiler output carries ID locations, configuration words and
// a start address, none of which the bootloader writes: they are left out with one warning that
// says what and where, and the image is the one of the same file without them.
struct CompilerOutput {
  const char* name;
  const char* manifest;
  std::string asCompiled;
  std::string withoutExtras;
  const char* warning;  // the whole of stderr
};

class KestrelImageCompilerOutput : public KestrelImage,
                                   public testing::WithParamInterface<CompilerOutput> {};

TEST_P(KestrelImageCompilerOutput, LeavesOutWhatTheBootloaderDoesNotWrite) {
  const CompilerOutput& file = GetParam();
  Write("images.manifest", file.manifest);
  Write("tail.hex", Tail);
  Write("prog.hex", file.withoutExtras);
  const ToolRun bare = Generate(0x5A, "bare.cpp", "", "2>&1 >/dev/null");
  ASSERT_EQ(bare.exitCode, 0) << bare.output;
  ASSERT_EQ(bare.output, "");

  Write("prog.hex", file.asCompiled);
  const ToolRun run = Generate(0x5A, "out.cpp", "", "2>&1 >/dev/null");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, file.warning);
  EXPECT_EQ(Source(), Text("bare.cpp"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, KestrelImageCompilerOutput,
    testing::Values(
        CompilerOutput{"Pic18", "0 9 image 72 prog.hex tail.hex\n",
                       Pic18Program + Pic18IdLocations + Pic18ConfigurationWords + Pic18Eeprom +
                           StartLinear + EndOfFile,
                       Pic18Program + Pic18Eeprom + EndOfFile,
                       "prog.hex: ID locations 0x200000-0x200007 and configuration words "
                       "0x300000-0x30000D left out: the bootloader does not write them\n"},
        CompilerOutput{"Pic18WithCrLf", "0 9 image 72 prog.hex tail.hex\n",
                       WithCrLf(Pic18Program + Pic18IdLocations + Pic18ConfigurationWords +
                                Pic18Eeprom + StartLinear + EndOfFile),
                       Pic18Program + Pic18Eeprom + EndOfFile,
                       "prog.hex: ID locations 0x200000-0x200007 and configuration words "
                       "0x300000-0x30000D left out: the bootloader does not write them\n"},
        CompilerOutput{"Pic18SomeConfigurationBytes", "0 9 image 72 prog.hex tail.hex\n",
                       Pic18Program + Record(4, 0, {0x00, 0x30}) +
                           Record(0, 1, {0x18, 0x1E, 0x1E}) + Record(0, 5, {0x81}) +
                           Record(0, 8, {0x0F}) + StartSegment + Pic18Eeprom + EndOfFile,
                       Pic18Program + Pic18Eeprom + EndOfFile,
                       "prog.hex: configuration words 0x300001-0x300003, 0x300005, 0x300008 left "
                       "out: the bootloader does not write them\n"},
        CompilerOutput{"Pic24", "0 6 image 254 prog.hex tail.hex\n",
                       Pic24Program + Pic24ConfigurationWords() + StartLinear + EndOfFile,
                       Pic24Program + EndOfFile,
                       "prog.hex: configuration words 0x1F00000-0x1F0002D (program counter "
                       "0xF80000-0xF80016) left out: the bootloader does not write them\n"},
        CompilerOutput{"Pic24SomeConfigurationWords", "0 6 image 254 prog.hex tail.hex\n",
                       Pic24Program + Record(4, 0, {0x01, 0xF0}) + Record(0, 0, {0xCF, 0x00}) +
                           Record(0, 4, {0x87, 0x00}) + Record(0, 0x14, {0xE3, 0x00}) + EndOfFile,
                       Pic24Program + EndOfFile,
                       "prog.hex: configuration words 0x1F00000-0x1F00005, 0x1F00014-0x1F00015 "
                       "(program counter 0xF80000-0xF80002, 0xF8000A) left out: the bootloader "
                       "does not write them\n"},
        CompilerOutput{"StartAddressAlone", "0 6 image 254 prog.hex tail.hex\n",
                       Pic24Program + StartSegment + EndOfFile, Pic24Program + EndOfFile, ""}),
    [](const testing::TestParamInfo<CompilerOutput>& info) {
      return std::string(info.param.name);
    });

TEST_F(KestrelImage, AFileInSeveralSlotsWarnsOnce) {
  Write("images.manifest", "0 9 image 72 prog.hex tail.hex\n5 9 image 72 prog.hex tail.hex\n");
  Write("tail.hex", Tail);
  Write("prog.hex", Pic18Program + Pic18ConfigurationWords + EndOfFile);

  const ToolRun run = Generate(0x5A, "out.cpp", "", "2>&1 >/dev/null");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output,
            "prog.hex: configuration words 0x300000-0x30000D left out: the bootloader does not "
            "write them\n");
  EXPECT_TRUE(Contains("const int ImageDataSetCount = 2;"));
}

// Firmware files shaped as each compiler family writes them (tests/tools/data), on the chip they
// were built for: what the tool says about each on stderr, and whether it makes the image.
struct MakerFile {
  const char* fixture;
  const char* manifest;
  int exitCode;
  const char* errors;  // the whole of stderr
};

class KestrelImageMakerFile : public KestrelImage, public testing::WithParamInterface<MakerFile> {
 protected:
  std::string Fixture(const std::string& name) const {
    std::ifstream in(fs::path(KESTREL_IMAGE_FIXTURES) / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_P(KestrelImageMakerFile, IsTakenOrRefusedWithWhatToDo) {
  const MakerFile& file = GetParam();
  const std::string firmware = Fixture(file.fixture);
  ASSERT_FALSE(firmware.empty()) << file.fixture;
  Write("prog.hex", firmware);
  Write("tail.hex", Tail);
  Write("images.manifest", file.manifest);

  const ToolRun run = Generate(0x5A, "out.cpp", "", "2>&1 >/dev/null");
  EXPECT_EQ(run.exitCode, file.exitCode);
  EXPECT_EQ(run.output, file.errors);
  EXPECT_EQ(fs::exists(dir_ / "out.cpp"), file.exitCode == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Compilers, KestrelImageMakerFile,
    testing::Values(
        MakerFile{"xc8_top_of_flash_67.hex", "0 1 image 67 prog.hex tail.hex\n", 1,
                  "prog.hex:3: program byte 0xDB at 0x7F80 lies in the bootloader's area of chip "
                  "67: the application ends at 0x7EC0 under bootloaders below version 5 and at "
                  "0x7E40 from version 5 on; reserve program memory from 0x7E40 to 0x7FFF for the "
                  "bootloader when linking, so that the program lies below it\n"},
        MakerFile{"xc8_reserved_67.hex", "0 1 image 67 prog.hex tail.hex\n", 0,
                  "prog.hex: configuration words 0x300000-0x30000D left out: the bootloader does "
                  "not write them\n"},
        MakerFile{"c18_24j10_199.hex", "0 5 image 199 prog.hex tail.hex\n", 0,
                  "prog.hex: configuration words 0x3FF8-0x3FFF left out: the bootloader does not "
                  "write them\n"},
        MakerFile{"mikroc_eeprom_67.hex", "0 1 image 67 prog.hex tail.hex\n", 1,
                  "prog.hex:27: data EEPROM byte at 0xF00100 lies beyond the 256 bytes of data "
                  "EEPROM of chip 67\n"},
        MakerFile{"ccs_25k80_71.hex", "0 8 image 71 prog.hex tail.hex\n", 0,
                  "prog.hex: configuration words 0x300000-0x30000D left out: the bootloader does "
                  "not write them\n"},
        MakerFile{"xc16_pic24fj64_254.hex", "0 6 image 254 prog.hex tail.hex\n", 1,
                  "prog.hex:20: address 0x157F8 (program counter 0xABFC) holds configuration words "
                  "of a part that keeps them at the end of its flash (PIC24F J-parts, dsPIC33E, "
                  "dsPIC33CK): the file was built for another chip; build it for chip 254, whose "
                  "configuration words lie at program counter 0xF80000\n"}),
    [](const testing::TestParamInfo<MakerFile>& info) {
      std::string name = info.param.fixture;
      name = name.substr(0, name.find('.'));
      name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
      return name;
    });

// A full-memory export fills the whole flash, the bootloader's area too, with erased bytes: they
// are left out, and the image ends at the application end.
struct FullExport {
  const char* name;
  const char* manifest;
  const char* array;
  std::vector<uint8_t> firstRecord;
  std::vector<uint8_t> erased;  // one record's worth
  int flashEnd;                 // HEX bytes
  size_t imageSize;
};

class KestrelImageFullExport : public KestrelImage,
                               public testing::WithParamInterface<FullExport> {};

TEST_P(KestrelImageFullExport, LeavesOutErasedFlashAboveTheApplicationEnd) {
  const FullExport& file = GetParam();
  std::string program = Record(0, 0, file.firstRecord);
  for (int at = 0x10; at < file.flashEnd; at += 16) {
    if (at % 0x10000 == 0) program += Record(4, 0, {0x00, static_cast<uint8_t>(at >> 16)});
    program += Record(0, at & 0xFFFF, file.erased);
  }
  Write("prog.hex", program + EndOfFile);
  Write("tail.hex", Tail);
  Write("images.manifest", file.manifest);

  const ToolRun run = Generate(0x5A);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::vector<uint8_t> stored = Array(file.array);
  ASSERT_EQ(stored.size(), file.imageSize);
  EXPECT_EQ(stored[0], file.firstRecord[0]);
  EXPECT_EQ(stored[stored.size() - 2], 0xFF);
}

const std::vector<uint8_t> ErasedBytes(16, 0xFF);
const std::vector<uint8_t> ErasedWords = {0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00,
                                          0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00};

INSTANTIATE_TEST_SUITE_P(
    Chips, KestrelImageFullExport,
    testing::Values(FullExport{"Pic18F2580",
                               "0 1 image 67 prog.hex tail.hex plain\n",
                               "programRow0Column1",
                               {0x40, 0xEF, 0x3F, 0xF0},
                               ErasedBytes,
                               0x8000,
                               0x7E40},
                    // Up to the end of the PIC24HJ64's flash, program counter 0xAC00, past the
                    // words where other parts keep their configuration.
                    FullExport{"Pic24HJ64",
                               "0 6 image 254 prog.hex tail.hex plain\n",
                               "programRow0Column6",
                               {0x00, 0x02, 0x04, 0x00},
                               ErasedWords,
                               0x15800,
                               0x14F00}),
    [](const testing::TestParamInfo<FullExport>& info) { return std::string(info.param.name); });

// The board index and preparation code the programming run will read from an image, each with the
// build's name for it; a code the build cannot name is warned about, since in compiler output
// these bytes are instructions unless the maker puts them there.
struct ImageCodes {
  const char* name;
  const char* manifest;
  std::string program;
  const char* line;      // the whole of stdout
  const char* warnings;  // the whole of stderr
};

class KestrelImageCodes : public KestrelImage, public testing::WithParamInterface<ImageCodes> {};

TEST_P(KestrelImageCodes, AreNamedOnTheImagesLine) {
  Write("images.manifest", "0 0 placeholder\n" + std::string(GetParam().manifest));
  Write("prog.hex", GetParam().program);
  Write("tail.hex", Tail);
  const ToolRun run = Generate(0x5A, "out.cpp", "", "2>errors.txt");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, GetParam().line);
  EXPECT_EQ(Text("errors.txt"), GetParam().warnings);
}

// 8-bit program bytes 0 to 15 with the two codes last.
std::string Pic18Codes(uint8_t board, uint8_t preparation) {
  return Record(0, 0,
                {0x40, 0xEF, 0x3F, 0xF0, 0x12, 0x00, 0x12, 0x00, 0x12, 0x00, 0x12, 0x00, 0x12, 0x00,
                 board, preparation}) +
         EndOfFile;
}

INSTANTIATE_TEST_SUITE_P(
    Images, KestrelImageCodes,
    testing::Values(
        ImageCodes{"BuildBoardAndNamedPreparation", "0 9 image 72 prog.hex tail.hex\n",
                   Pic18Codes(5, 0x84),
                   "images.manifest:2: chip 72, column 9, row 0: 16 program bytes, no EEPROM; "
                   "board 5 (CAN-NODE), preparation 0x84 (CAN, RES)\n",
                   ""},
        ImageCodes{"PlainImageGivesItsRecordsCodes", "0 9 image 72 prog.hex tail.hex plain\n",
                   Pic18Codes(32, 0x09),
                   "images.manifest:2: chip 72, column 9, row 0: 16 program bytes, no EEPROM; "
                   "board 32 (MOTOR-2X), preparation 0x09 (MDB)\n",
                   ""},
        ImageCodes{"InstructionsWhereTheCodesStand", "0 9 image 72 prog.hex tail.hex\n",
                   Pic18Codes(0x6E, 0x8B),
                   "images.manifest:2: chip 72, column 9, row 0: 16 program bytes, no EEPROM; "
                   "board 110, preparation 0x8B\n",
                   "images.manifest:2: warning: the image claims board 110, which is none of the "
                   "build's boards: devices of the build's boards will refuse it\n"
                   "images.manifest:2: warning: the image's preparation code 0x8B has no name\n"},
        ImageCodes{"FixedNameIsNoBuildBoard", "0 9 image 72 prog.hex tail.hex\n",
                   Pic18Codes(27, 0x03),
                   "images.manifest:2: chip 72, column 9, row 0: 16 program bytes, no EEPROM; "
                   "board 27, preparation 0x03 (RES)\n",
                   "images.manifest:2: warning: the image claims board 27, which is none of the "
                   "build's boards: devices of the build's boards will refuse it\n"},
        ImageCodes{"ShortImageReadsErasedFlash", "0 9 image 72 prog.hex tail.hex\n",
                   ":0400000001020304F2\n:00000001FF\n",
                   "images.manifest:2: chip 72, column 9, row 0: 4 program bytes, no EEPROM; "
                   "board 255 (any board: the run checks neither board nor preparation), "
                   "preparation 0xFF\n",
                   ""},
        ImageCodes{
            "Pic24CodesAtByte1024", "0 6 image 254 prog.hex tail.hex\n",
            Record(4, 0, {0x00, 0x00}) + Record(0, 0x400, {16, 0x11, 0x00, 0x00}) + EndOfFile,
            "images.manifest:2: chip 254, column 6, row 0: 1028 program bytes, no EEPROM; "
            "board 16 (MOTOR-2), preparation 0x11 (CAN+SPI)\n",
            ""}),
    [](const testing::TestParamInfo<ImageCodes>& info) { return std::string(info.param.name); });

struct BadInput {
  const char* name;
  const char* manifest;
  const char* program;
  const char* tail;
  const char* message;  // must appear in the tool's output
};

class KestrelImageBadInput : public KestrelImage, public testing::WithParamInterface<BadInput> {};

TEST_P(KestrelImageBadInput, NamesFileAndLineAndWritesNothing) {
  const BadInput& input = GetParam();
  Write("images.manifest", input.manifest);
  Write("prog.hex", input.program);
  Write("tail.hex", input.tail);
  const std::set<std::string> before = Files();

  const ToolRun run = Generate(0x5A);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find(input.message), std::string::npos) << run.output;
  EXPECT_EQ(Files(), before);
}

constexpr const char* Pic18 = "0 9 image 72 prog.hex tail.hex\n";
constexpr const char* Pic24 = "0 6 image 254 prog.hex tail.hex\n";
constexpr const char* GoodProgram = ":0400000001020304F2\n:00000001FF\n";
constexpr const char* GoodTail = ":0400000001020304F2\n:00000001FF\n";

INSTANTIATE_TEST_SUITE_P(
    Inputs, KestrelImageBadInput,
    testing::Values(
        BadInput{"WrongChecksum", Pic18, ":020000040000FA\n:0400000001020304F3\n:00000001FF\n",
                 GoodTail, "prog.hex:2: wrong checksum 0xF3, the record needs 0xF2"},
        BadInput{"NoColon", Pic18, "0400000001020304F2\n:00000001FF\n", GoodTail,
                 "prog.hex:1: a record must start with ':'"},
        BadInput{"NotHex", Pic18, ":04000000010203G4F2\n:00000001FF\n", GoodTail,
                 "prog.hex:1: 'G4' is not a hex byte"},
        BadInput{"LengthMismatch", Pic18, ":0500000001020304F1\n:00000001FF\n", GoodTail,
                 "prog.hex:1: record holds 4 data bytes, its length field says 5"},
        BadInput{"UnsupportedType", Pic18, ":0400000600003800BE\n:00000001FF\n", GoodTail,
                 "prog.hex:1: unsupported record type 0x06"},
        BadInput{"StartLinearAddressTooShort", Pic18, ":020000050000F9\n:00000001FF\n", GoodTail,
                 "prog.hex:1: a start-address record must hold 4 bytes"},
        BadInput{"StartSegmentAddressTooLong", Pic24, ":050000030000000000F8\n:00000001FF\n",
                 GoodTail, "prog.hex:1: a start-address record must hold 4 bytes"},
        BadInput{"StartAddressWrongChecksum", Pic18, ":0400000500000000F6\n:00000001FF\n", GoodTail,
                 "prog.hex:1: wrong checksum 0xF6, the record needs 0xF7"},
        BadInput{"ControlZIsAByteLikeAnyOther", Pic18, ":0400000001020304F2\n\x1A\n:00000001FF\n",
                 GoodTail, "prog.hex:2: a record must start with ':'"},
        BadInput{"NoEndOfFile", Pic18, ":0400000001020304F2\n", GoodTail,
                 "prog.hex:1: no end-of-file record"},
        BadInput{"RecordAfterEnd", Pic18, ":00000001FF\n:0400000001020304F2\n", GoodTail,
                 "prog.hex:2: record after the end-of-file record"},
        BadInput{"BeyondChipFlash", Pic18, ":020000040001F9\n:0100000055AA\n:00000001FF\n",
                 GoodTail, "prog.hex:2: image larger than the chip"},
        BadInput{"PastConfigurationWords", Pic18, ":020000040030CA\n:01000E00559C\n:00000001FF\n",
                 GoodTail, "prog.hex:2: address 0x30000E lies outside the memory"},
        BadInput{
            "PastIdLocations", Pic18, ":020000040020DA\n:0100080055A2\n:00000001FF\n", GoodTail,
            "prog.hex:2: address 0x200008 lies outside the memory of the 8-bit (PIC18) family: "
            "the ID locations of the supported chips end at 0x200007 (the file was built for "
            "a chip with more of them)"},
        BadInput{"ConfigurationByteTwice", Pic18,
                 ":020000040030CA\n:0100000055AA\n:0100000055AA\n:00000001FF\n", GoodTail,
                 "prog.hex:3: address 0x300000 is given a second time"},
        BadInput{"Pic24PastConfigurationWords", Pic24,
                 ":0200000401F009\n:02003000550079\n:00000001FF\n", GoodTail,
                 "prog.hex:2: address 0x1F00030 lies outside the memory"},
        BadInput{"AtBootloaderEntry", Pic24, ":020000040001F9\n:01500000555A\n:00000001FF\n",
                 GoodTail,
                 "prog.hex:2: program byte 0x55 at 0x15000 (program counter 0xA800) lies beyond "
                 "the application area of chip 254: the application ends at 0x14F00 (program "
                 "counter 0xA780) under every bootloader version; reserve program memory from "
                 "0xA780 on for the bootloader when linking, so that the program lies below it"},
        BadInput{"InTailBlockBelowEntry", Pic24, ":020000040001F9\n:014F0000555B\n:00000001FF\n",
                 GoodTail, "prog.hex:2: program byte 0x55 at 0x14F00 (program counter 0xA780)"},
        // The reproduction of a whole pic-as program at the top of a PIC18F2580's flash.
        BadInput{
            "Pic18AtTopOfFlash", "0 1 image 67 prog.hex tail.hex\n",
            ":047FD400FAEF3FF091\n:00000001FF\n", GoodTail,
            "prog.hex:1: program byte 0xFA at 0x7FD4 lies in the bootloader's area of chip 67: "
            "the application ends at 0x7EC0 under bootloaders below version 5 and at 0x7E40 "
            "from version 5 on; reserve program memory from 0x7E40 to 0x7FFF for the "
            "bootloader when linking, so that the program lies below it"},
        // Below the end of the older bootloaders, but the newer ones keep this block.
        BadInput{"Pic18AtNewestApplicationEnd", "0 1 image 67 prog.hex tail.hex\n",
                 ":0400000001020304F2\n:027E400001003F\n:00000001FF\n", GoodTail,
                 "prog.hex:2: program byte 0x01 at 0x7E40 lies in the bootloader's area"},
        // Erased flash up to the top passes; the first programmed byte there is refused.
        BadInput{
            "Pic18ErasedThenProgrammedByte", "0 8 image 71 prog.hex tail.hex\n",
            ":0400000001020304F2\n:047E4000FFFFFF0041\n:00000001FF\n", GoodTail,
            "prog.hex:2: program byte 0x00 at 0x7E43 lies in the bootloader's area of chip 71"},
        BadInput{"JSeriesBelowItsConfigurationWords", "0 5 image 199 prog.hex tail.hex\n",
                 ":0400000001020304F2\n:013FF7005574\n:00000001FF\n", GoodTail,
                 "prog.hex:2: program byte 0x55 at 0x3FF7 lies in the bootloader's area of chip "
                 "199: the application ends at 0x3BC0 under every bootloader version; reserve "
                 "program memory from 0x3BC0 to 0x3FF7 for the bootloader"},
        BadInput{"EepromBeyond256Bytes", "0 4 image 70 prog.hex tail.hex\n",
                 ":0400000001020304F2\n:0200000400F00A\n:0100FF0055AB\n:0101000055A9\n"
                 ":00000001FF\n",
                 GoodTail,
                 "prog.hex:4: data EEPROM byte at 0xF00100 lies beyond the 256 bytes of data "
                 "EEPROM of chip 70"},
        BadInput{"EepromOnAChipWithout", "0 5 image 199 prog.hex tail.hex\n",
                 ":0400000001020304F2\n:0200000400F00A\n:0100000055AA\n:00000001FF\n", GoodTail,
                 "prog.hex:3: data EEPROM byte at 0xF00000: chip 199 has no data EEPROM"},
        BadInput{
            "EepromBeyondTheFamily", Pic18,
            ":0400000001020304F2\n:0200000400F00A\n:0104000055A6\n:00000001FF\n", GoodTail,
            "prog.hex:3: address 0xF00400 lies outside the memory of the 8-bit (PIC18) family"},
        BadInput{"TextAfterEndThatIsNoComment", Pic18,
                 ":0400000001020304F2\n:00000001FF\n;PIC18F26K80\nPIC18F26K80\n", GoodTail,
                 "prog.hex:4: record after the end-of-file record"},
        BadInput{"FourthByteNotZero", Pic24, GoodProgram, GoodTail,
                 "prog.hex:1: byte 0x04 at 0x03 must be 0"},
        BadInput{"GivenTwice", Pic18, ":0400000001020304F2\n:0400000001020304F2\n:00000001FF\n",
                 GoodTail, "prog.hex:2: address 0x00 is given a second time"},
        BadInput{"NoProgramData", Pic18, ":00000001FF\n", GoodTail,
                 "prog.hex:1: holds no program data"},
        BadInput{"TailBeyondFrame", Pic18, GoodProgram, ":01004000FFC0\n:00000001FF\n",
                 "tail.hex:1: the tail block must fit in one frame of 64 bytes"},
        BadInput{"MissingTailFile", "0 9 image 72 prog.hex\n", GoodProgram, GoodTail,
                 "images.manifest:1: missing tail HEX file"},
        BadInput{"ChipOfAnotherColumn", "0 6 image 72 prog.hex tail.hex\n", GoodProgram, GoodTail,
                 "images.manifest:1: chip code 72 belongs to column 9"},
        BadInput{"UnknownChip", "0 9 image 99 prog.hex tail.hex\n", GoodProgram, GoodTail,
                 "images.manifest:1: chip code 99 is not supported"},
        BadInput{"SlotTwice", "0 8 placeholder\n# again\n0 8 placeholder\n", GoodProgram, GoodTail,
                 "images.manifest:3: slot 0/8 is named twice"},
        BadInput{"RowOutsideTable", "255 0 placeholder\n", GoodProgram, GoodTail,
                 "images.manifest:1: row must be a number from 0 to 254, not '255'"},
        BadInput{"UnreadableFile", "0 9 image 72 missing.hex tail.hex\n", GoodProgram, GoodTail,
                 "images.manifest:1: missing.hex: cannot be read: No such file or directory"}),
    [](const testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

// A file that is not a regular one is refused before it is read, so a FIFO cannot block the tool
// and a device cannot feed it without end; no image is anywhere near 64 MiB.
struct OddInput {
  const char* name;
  std::function<void(const fs::path& dir)> make;
  std::string message;  // the whole output
};

class KestrelImageOddInput : public KestrelImage, public testing::WithParamInterface<OddInput> {};

TEST_P(KestrelImageOddInput, IsRefusedWithItsKind) {
  Write("images.manifest", Pic18);
  Write("tail.hex", GoodTail);
  GetParam().make(dir_);
  const std::set<std::string> before = Files();

  const ToolRun run = Generate(0x5A);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, GetParam().message + "\n");
  EXPECT_EQ(Files(), before);
}

constexpr uintmax_t LargestInput = 64 << 20;

INSTANTIATE_TEST_SUITE_P(
    Files, KestrelImageOddInput,
    testing::Values(
        OddInput{"Folder", [](const fs::path& dir) { fs::create_directory(dir / "prog.hex"); },
                 "images.manifest:1: prog.hex: cannot be read: not a regular file (a folder)"},
        OddInput{
            "Fifo", [](const fs::path& dir) { mkfifo((dir / "prog.hex").c_str(), 0600); },
            "images.manifest:1: prog.hex: cannot be read: not a regular file (" + FifoKind + ")"},
        OddInput{"LinkToDevice",
                 [](const fs::path& dir) { fs::create_symlink("/dev/null", dir / "prog.hex"); },
                 "images.manifest:1: prog.hex: cannot be read: not a regular file (a character "
                 "device)"},
        OddInput{"FifoAsManifest",
                 [](const fs::path& dir) {
                   fs::remove(dir / "images.manifest");
                   mkfifo((dir / "images.manifest").c_str(), 0600);
                 },
                 "images.manifest: cannot be read: not a regular file (" + FifoKind + ")"},
        OddInput{"LargerThanAnyImage",
                 [](const fs::path& dir) {
                   std::ofstream(dir / "prog.hex").close();
                   fs::resize_file(dir / "prog.hex", LargestInput + 1);  // sparse
                 },
                 "images.manifest:1: prog.hex: cannot be read: larger than 64 MiB, more than any "
                 "image can be"},
        OddInput{"LargestAllowedIsRead",
                 [](const fs::path& dir) {
                   std::ofstream(dir / "prog.hex").close();
                   fs::resize_file(dir / "prog.hex", LargestInput);
                 },
                 "prog.hex:1: a record must start with ':'"}),
    [](const testing::TestParamInfo<OddInput>& info) { return std::string(info.param.name); });

// The output is never one of the inputs, however it is spelt: the run would destroy what it reads.
struct InputAsOutput {
  const char* name;
  std::function<void(const fs::path& dir)> make;
  const char* output;
  const char* message;
};

class KestrelImageInputAsOutput : public KestrelImage,
                                  public testing::WithParamInterface<InputAsOutput> {};

TEST_P(KestrelImageInputAsOutput, IsRefusedAndTheInputStays) {
  Write("images.manifest", Pic18);
  Write("prog.hex", GoodProgram);
  Write("tail.hex", GoodTail);
  fs::create_directory(dir_ / "sub");
  GetParam().make(dir_);
  const std::set<std::string> before = Files();

  const ToolRun run = Generate(0x5A, GetParam().output);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, std::string(GetParam().message) + "\n");
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(Text("images.manifest"), Pic18);
  EXPECT_EQ(Text("prog.hex"), GoodProgram);
  EXPECT_EQ(Text("tail.hex"), GoodTail);
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, KestrelImageInputAsOutput,
    testing::Values(
        InputAsOutput{"Manifest", [](const fs::path&) {}, "images.manifest",
                      "images.manifest: cannot be written: it is the input images.manifest"},
        InputAsOutput{"AnotherPathToAnInput", [](const fs::path&) {}, "./sub/../prog.hex",
                      "./sub/../prog.hex: cannot be written: it is the input prog.hex"},
        InputAsOutput{"LinkToAnInput",
                      [](const fs::path& dir) { fs::create_symlink("../tail.hex", dir / "sub/t"); },
                      "sub/t", "sub/t: cannot be written: it is the input tail.hex"},
        InputAsOutput{"HardLinkToTheManifest",
                      [](const fs::path& dir) {
                        fs::create_hard_link(dir / "images.manifest", dir / "sub/m");
                      },
                      "sub/m", "sub/m: cannot be written: it is the input images.manifest"}),
    [](const testing::TestParamInfo<InputAsOutput>& info) { return std::string(info.param.name); });

// An output that cannot be made says why and leaves neither an output nor a temporary file.
struct UnwritableOutput {
  const char* name;
  std::function<void(const fs::path& dir)> make;
  const char* output;
  const char* shellSetup;
  const char* message;
  bool rootWritesAnyway;
  bool posixLimit;  // a limit of the process, which under Wine holds Wine's own files too
};

class KestrelImageUnwritableOutput : public KestrelImage,
                                     public testing::WithParamInterface<UnwritableOutput> {};

TEST_P(KestrelImageUnwritableOutput, GivesTheReason) {
  const UnwritableOutput& output = GetParam();
  if (output.rootWritesAnyway && geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
  if (output.posixLimit && OnWindows) GTEST_SKIP() << "Windows has no such limit";
  Write("images.manifest", "0 8 placeholder\n");
  output.make(dir_);
  const std::set<std::string> before = Files();

  const ToolRun run = Generate(0, output.output, output.shellSetup);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, std::string(output.message) + "\n");
  EXPECT_EQ(Files(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, KestrelImageUnwritableOutput,
    testing::Values(
        UnwritableOutput{"ReadOnlyFolder",
                         [](const fs::path& dir) {
                           fs::create_directory(dir / "locked");
                           fs::permissions(dir / "locked", fs::perms::owner_write,
                                           fs::perm_options::remove);
                         },
                         "locked/out.cpp", "",
                         "locked/out.cpp: cannot be written: Permission denied", true, false},
        UnwritableOutput{"NoSuchFolder", [](const fs::path&) {}, "missing/out.cpp", "",
                         "missing/out.cpp: cannot be written: No such file or directory", false,
                         false},
        UnwritableOutput{"FolderInPlaceOfTheOutput",
                         [](const fs::path& dir) { fs::create_directory(dir / "out.cpp"); },
                         "out.cpp", "", "out.cpp: cannot be written: not a regular file (a folder)",
                         false, false},
        UnwritableOutput{
            "LinkToADevice",
            [](const fs::path& dir) { fs::create_symlink("/dev/null", dir / "out.cpp"); },
            "out.cpp", "", "out.cpp: cannot be written: not a regular file (a character device)",
            false, false},
        UnwritableOutput{"FileSizeLimit", [](const fs::path&) {}, "out.cpp",
                         "trap '' XFSZ; ulimit -f 0;", "out.cpp: cannot be written: File too large",
                         false, true}),
    [](const testing::TestParamInfo<UnwritableOutput>& info) {
      return std::string(info.param.name);
    });

// The temporary output is created afresh, never opened through whatever lies at a predictable name
// beside the output; an output that is a link is replaced, not written through.
TEST_F(KestrelImage, LinksAtOrBesideTheOutputAreNotWrittenThrough) {
  Write("images.manifest", "0 8 placeholder\n");
  Write("victim.txt", "keep");
  fs::create_symlink("victim.txt", dir_ / "out.cpp.tmp");
  fs::create_symlink("victim.txt", dir_ / "out.cpp");
  const std::set<std::string> before = Files();

  const ToolRun run = Generate(0);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(Text("victim.txt"), "keep");
  EXPECT_TRUE(fs::is_symlink(dir_ / "out.cpp.tmp"));
  EXPECT_FALSE(fs::is_symlink(dir_ / "out.cpp"));
  EXPECT_TRUE(Contains("const int ImageDataSetCount = 1;"));
  EXPECT_EQ(Files(), before);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(static_cast<mode_t>(fs::status(dir_ / "out.cpp").permissions()), 0644 & ~mask);
}

TEST_F(KestrelImage, HelpDescribesTheCommand) {
  const ToolRun run = Tool("--help");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output.rfind("Usage: kestrel-image --key K --output FILE MANIFEST", 0), 0u);
}

TEST_F(KestrelImage, BadUsageExitsWithTwo) {
  EXPECT_EQ(Tool("--key 300 --output x.cpp images.manifest").exitCode, 2);
  EXPECT_EQ(Tool("--key 0x5A --output x.cpp").exitCode, 2);
  EXPECT_EQ(Tool("--key 0x5A --output x.cpp --frobnicate m").exitCode, 2);
}

}  // namespace
