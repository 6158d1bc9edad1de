// Fuzz target of the reply parser: any byte stream a device may send, fed byte by byte, keeps the
// parser's state in range and every field of the release record zero-terminated within its size.
#include <cstring>

#include "engine/reply.h"
#include "fuzz/fuzz_check.h"

namespace {

bool ZeroWithin(const uint8_t* field, size_t size) {
  return std::memchr(field, 0, size) != nullptr;
}

bool IsFlag(int value) {
  return value == 0 || value == 1;
}

void CheckState(const DeviceInfoRecord& d, const ReplyParserState& p) {
  FUZZ_CHECK(p.recordState >= 0 && p.recordState <= 3);
  FUZZ_CHECK(p.recordLength >= 0 && p.recordLength <= 255);
  FUZZ_CHECK(p.recordIndex >= 0 && p.recordIndex <= p.recordLength);
  FUZZ_CHECK(ZeroWithin(d.releaseText, sizeof d.releaseText));
  FUZZ_CHECK(ZeroWithin(d.skipStartBytes, sizeof d.skipStartBytes));
  FUZZ_CHECK(ZeroWithin(d.skipLengthBytes, sizeof d.skipLengthBytes));
  FUZZ_CHECK(d.identPosition <= 3 || d.identPosition == 255);
  FUZZ_CHECK(IsFlag(d.versionSeen) && IsFlag(d.recordComplete));
  FUZZ_CHECK(IsFlag(p.ackReceived) && IsFlag(p.refusalReceived));
  // The skip range is worked out by the programming run, never by the parser.
  FUZZ_CHECK(d.skipStart == 0 && d.skipLength == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DeviceInfoRecord device{};
  ReplyParserState parser{};
  for (size_t i = 0; i < size; ++i) {
    ParseReplyByte(device, parser, data[i]);
    CheckState(device, parser);
  }
  return 0;
}
