// Damage on the simulated serial line between the updater and the bootloader: bytes of frames and
// answers dropped, changed or doubled, at a given frame or at random from a seed, late duplicate
// acknowledgements, and refusals that come late behind a stray K. The bootloader passes every
// frame byte and every answer through it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "device/device_options.h"

struct LineFaultCounts {
  int inDropped = 0;
  int inChanged = 0;
  int inDoubled = 0;
  int outDropped = 0;
  int outChanged = 0;
  int outDoubled = 0;
  int lateAcks = 0;
  int lateRefusals = 0;  // refusals sent late behind a stray K
  // K answers the bootloader never gave to the frame they seem to answer: an N changed into a K,
  // late duplicate Ks and the Ks before late refusals. No checksum guards an answer, so the
  // updater cannot tell them.
  int strayAcks = 0;

  int Total() const;
};

void StartLineFaults(const FaultPlan& plan);

// What reaches the bootloader for byte `index` (from 0) of the `sending`-th frame the updater sent
// (resends counted): nothing, the byte, another byte, or the byte twice. nominalLength is the
// frame's whole length as its first byte shows it.
std::vector<uint8_t> LineIn(uint8_t byte, int sending, size_t index, size_t nominalLength);

// Damages an answer on its way to the updater. `frame` is the frame it answers for the first
// time, 0 for the first identification, -1 for any other answer.
void LineOut(std::vector<uint8_t>& answer, int frame);

// The bootloader has just answered K to `frame` for the first time: how long after that K it goes
// out again, for each late duplicate timed after it (those timed by bytes wait for LateAckDue).
std::vector<std::chrono::microseconds> AckSent(int frame);
// One more byte arrived from the updater: true when a late duplicate K goes out now.
bool LateAckDue();

// How late the refusal of `frame` (on its first sending) comes behind a stray K; none when it
// comes as it should.
std::optional<std::chrono::microseconds> LateRefusalOf(int frame);
// A stray K went out with a refusal to follow.
void LateRefusalSent();

const LineFaultCounts& LineFaultTotals();
void ResetLineFaults();
