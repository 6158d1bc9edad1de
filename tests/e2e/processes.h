// Child processes of the end-to-end tests: started with extra environment and their output in a
// file, waited for with a time-out so that a stuck program fails its test instead of hanging it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// Own: the program leads a session of its own, without a controlling terminal, as a service or
// a production-line script runs it; a terminal it opens may then become its controlling one.
enum class Session : uint8_t { Shared, Own };

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const std::string& outputPath, Session session = Session::Shared);
// The exit status, or -1 when the process was still running at the time-out (it is then killed).
int WaitExit(pid_t pid, std::chrono::milliseconds timeout);
std::string ReadFile(const std::string& path);
