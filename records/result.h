// What a write of a record gives its caller: written, refused for want of space (stop before the
// next device), or failed for another reason, with a message to show.
#pragma once

#include <string>
#include <vector>

namespace records {

enum class WriteStatus { Written, DiskFull, Failed };

struct WriteResult {
  WriteStatus status = WriteStatus::Written;
  std::string message;  // empty when written

  explicit operator bool() const { return status == WriteStatus::Written; }
};

// A question's answer as text, from the local store or the server alike.
struct Table {
  std::vector<std::string> headings;
  std::vector<std::vector<std::string>> rows;
};

}  // namespace records
