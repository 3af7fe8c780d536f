// ReachNetworks and ReachPorts on any setting texts. What is kept stays within
// the most kept, every kept block is a block (no bits past its prefix) and every
// kept range a range of real ports, the rejected entries stay within their
// buffer, and an address or port is let through exactly when the rule says:
// a public address always, an internal one only inside a kept block, a port only
// inside a kept range.
//
// Input: up to the first LF the ReachNetworks text, up to the second the
// ReachPorts text; then four bytes of an address and two of a port.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "core/reach_rules.h"
#include "fuzz_check.h"

namespace {

enum { REJECTED_WIDTH = 24 };

// The internal blocks, written out by their octets rather than by masks.
bool Internal(const uint8_t *a) {
  return a[0] == 0 || a[0] == 127 || a[0] == 10 || (a[0] == 172 && (a[1] & 0xF0) == 16) ||
         (a[0] == 192 && a[1] == 168) || (a[0] == 100 && (a[1] & 0xC0) == 64) ||
         (a[0] == 169 && a[1] == 254) || a[0] >= 224;
}

void CheckRejected(const char *rejected) {
  FUZZ_CHECK(memchr(rejected, '\0', REJECTED_WIDTH) != nullptr);
  for (size_t i = REJECTED_WIDTH; i < REJECTED_WIDTH + 8; i++)
    FUZZ_CHECK((uint8_t)rejected[i] == CANARY);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string parts[2];
  size_t at = 0;
  for (int part = 0; part < 2; part++) {
    while (at < size && data[at] != '\n') parts[part] += (char)data[at++];
    if (at < size) at++;
  }
  uint8_t tail[6] = {0};
  memcpy(tail, data + at, size - at < sizeof tail ? size - at : sizeof tail);
  uint32_t address = ((uint32_t)tail[0] << 24) | ((uint32_t)tail[1] << 16) |
                     ((uint32_t)tail[2] << 8) | tail[3];
  long port = (tail[4] << 8) | tail[5];

  ReachRules rules;
  char rejected[REJECTED_WIDTH + 8];
  memset(rejected, CANARY, sizeof rejected);
  ParseReachNetworks(parts[0].c_str(), rules, rejected, REJECTED_WIDTH);
  CheckRejected(rejected);
  memset(rejected, CANARY, sizeof rejected);
  ParseReachPorts(parts[1].c_str(), rules, rejected, REJECTED_WIDTH);
  CheckRejected(rejected);

  FUZZ_CHECK(rules.blockCount >= 0 && rules.blockCount <= REACH_BLOCKS_MOST);
  FUZZ_CHECK(rules.portCount >= 0 && rules.portCount <= REACH_PORT_RANGES_MOST);
  bool inBlock = false;
  for (int i = 0; i < rules.blockCount; i++) {
    const AddressBlock &block = rules.blocks[i];
    FUZZ_CHECK((block.network & ~block.mask) == 0);
    FUZZ_CHECK((~block.mask & (~block.mask + 1)) == 0);  // a prefix's mask
    // A kept block is one the text names: its address is in the text.
    char dotted[DOTTED_ADDRESS_WIDTH];
    FormatDottedAddress(dotted, block.network);
    FUZZ_CHECK(block.mask != 0xFFFFFFFFu || parts[0].find(dotted) != std::string::npos);
    if ((address & block.mask) == block.network) inBlock = true;
  }
  bool inRange = false;
  for (int i = 0; i < rules.portCount; i++) {
    const PortRange &range = rules.ports[i];
    FUZZ_CHECK(range.lowest >= 1 && range.lowest <= range.highest && range.highest <= 65535);
    if (port >= range.lowest && port <= range.highest) inRange = true;
  }
  FUZZ_CHECK(IsInternalAddress(address) == Internal(tail));
  FUZZ_CHECK(MayReachAddress(rules, address) == (!Internal(tail) || inBlock));
  FUZZ_CHECK(MayReachPort(rules, port) == inRange);
  return 0;
}
