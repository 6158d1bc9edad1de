// What every fuzz target shares: a property check that fails like a crash (so libFuzzer keeps the
// input that broke it, also under NDEBUG), and a private folder for inputs read from files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

[[noreturn]] void FuzzCheckFailed(const char* condition, const char* file, int line);

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : FuzzCheckFailed(#condition, __FILE__, __LINE__))

// A folder of this process's own, made on first use and removed at exit.
const std::string& FuzzFolder();

// Replaces the file at FuzzFolder()/relativePath (its folders made as needed) by the bytes and
// returns its path.
std::string WriteFuzzFile(const std::string& relativePath, const uint8_t* data, size_t size);
