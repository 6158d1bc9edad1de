// Reader of Intel HEX files: record syntax, checksums and the address records that extend the
// 16-bit record offsets.
#include "tools/intel_hex.h"

#include <cctype>
#include <sstream>

#include "tools/file_access.h"
#include "tools/input_error.h"

namespace {

// A start address (CS:IP, or a linear address) says where a program begins; on the device the
// reset vector leads into the bootloader whatever the file says, so it is checked and not used.
enum RecordType : uint8_t {
  DataRecord = 0x00,
  EndOfFileRecord = 0x01,
  SegmentAddressRecord = 0x02,  // base = value * 16
  StartSegmentAddressRecord = 0x03,
  LinearAddressRecord = 0x04,  // base = value * 65536
  StartLinearAddressRecord = 0x05,
};

constexpr uint8_t StartAddressLength = 4;

constexpr size_t RecordOverhead = 5;
constexpr char CommentStart = ';';  // length, two address bytes, type, checksum

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string TrimEnd(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

class RecordReader {
 public:
  RecordReader(const std::string& path, int line) : path_(path), line_(line) {}

  std::vector<uint8_t> Bytes(const std::string& text) const {
    if (text.empty() || text[0] != ':') Fail("a record must start with ':'");
    if ((text.size() - 1) % 2 != 0) Fail("odd number of hex digits");
    std::vector<uint8_t> bytes;
    for (size_t i = 1; i < text.size(); i += 2) {
      const int high = HexDigit(text[i]);
      const int low = HexDigit(text[i + 1]);
      if (high < 0 || low < 0) Fail(std::string("'").append(text, i, 2) + "' is not a hex byte");
      bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    if (bytes.size() < RecordOverhead) Fail("record too short");
    if (bytes.size() != RecordOverhead + bytes[0]) {
      Fail("record holds " + std::to_string(bytes.size() - RecordOverhead) +
           " data bytes, its length field says " + std::to_string(bytes[0]));
    }
    uint8_t sum = 0;
    for (uint8_t b : bytes) sum += b;
    if (sum != 0) {
      const uint8_t expected = static_cast<uint8_t>(bytes.back() - sum);
      Fail("wrong checksum " + Hex(bytes.back()) + ", the record needs " + Hex(expected));
    }
    return bytes;
  }

  [[noreturn]] void Fail(const std::string& what) const { throw InputError(path_, line_, what); }

 private:
  const std::string& path_;
  int line_;
};

}  // namespace

HexFile ReadIntelHex(const std::string& path, const std::string& namedAt) {
  std::istringstream in(ReadInputFile(path, namedAt));
  HexFile file{path, {}, 0};
  uint32_t base = 0;
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    text = TrimEnd(text);
    if (text.empty()) continue;
    const RecordReader reader(path, line);
    if (file.endLine) {
      // Some compilers close their files with comment lines (";PIC18F25J50", ";CRC=...").
      if (text[0] == CommentStart) continue;
      reader.Fail("record after the end-of-file record");
    }
    const std::vector<uint8_t> bytes = reader.Bytes(text);
    const uint8_t length = bytes[0];
    const uint32_t offset = bytes[1] << 8 | bytes[2];
    const uint8_t type = bytes[3];
    const auto value = [&] {
      if (length != 2) reader.Fail("an address record must hold 2 bytes");
      return static_cast<uint32_t>(bytes[4] << 8 | bytes[5]);
    };
    switch (type) {
      case DataRecord:
        file.data.push_back({base + offset, {bytes.begin() + 4, bytes.end() - 1}, line});
        break;
      case EndOfFileRecord:
        if (length != 0) reader.Fail("the end-of-file record must hold no data");
        file.endLine = line;
        break;
      case SegmentAddressRecord:
        base = value() << 4;
        break;
      case LinearAddressRecord:
        base = value() << 16;
        break;
      case StartSegmentAddressRecord:
      case StartLinearAddressRecord:
        if (length != StartAddressLength) reader.Fail("a start-address record must hold 4 bytes");
        break;
      default:
        reader.Fail("unsupported record type " + Hex(type));
    }
  }
  if (!file.endLine) throw InputError(path, line > 0 ? line : 1, "no end-of-file record");
  return file;
}
