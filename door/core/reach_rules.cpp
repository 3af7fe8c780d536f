#include "core/reach_rules.h"

#include <string.h>

#include "common/fixed_text.h"

const char REACH_PORTS_DEFAULT[] = "21,1024-65535";

namespace {

enum { ENTRY_WIDTH = 40 };  // longer than any entry that can be understood

const char SEPARATORS[] = ", \t";

struct InternalBlock {
  uint32_t network;
  int prefix;
};

const InternalBlock INTERNAL_BLOCKS[] = {
    {0x00000000, 8},  {0x7F000000, 8},  {0x0A000000, 8},  {0xAC100000, 12}, {0xC0A80000, 16},
    {0x64400000, 10}, {0xA9FE0000, 16}, {0xE0000000, 4},  {0xF0000000, 4},
};

uint32_t PrefixMask(int prefix) { return prefix == 0 ? 0 : 0xFFFFFFFFu << (32 - prefix); }

// Decimal digits from at, at most largest, no leading zero; at moves past them.
bool ReadNumber(const char *&at, long largest, long &value) {
  if (*at < '0' || *at > '9') return false;
  if (at[0] == '0' && at[1] >= '0' && at[1] <= '9') return false;
  value = 0;
  while (*at >= '0' && *at <= '9') {
    value = value * 10 + (*at - '0');
    if (value > largest) return false;
    at++;
  }
  return true;
}

bool ParseBlock(const char *entry, AddressBlock &block) {
  const char *at = entry;
  uint32_t address = 0;
  for (int part = 0; part < 4; part++) {
    long value;
    if (part > 0 && *at++ != '.') return false;
    if (!ReadNumber(at, 255, value)) return false;
    address = (address << 8) | (uint32_t)value;
  }
  long prefix = 32;
  if (*at == '/') {
    at++;
    if (!ReadNumber(at, 32, prefix)) return false;
  }
  if (*at != '\0') return false;
  block.mask = PrefixMask((int)prefix);
  block.network = address & block.mask;
  return true;
}

bool ParsePortRange(const char *entry, PortRange &range) {
  const char *at = entry;
  if (!ReadNumber(at, 65535, range.lowest)) return false;
  range.highest = range.lowest;
  if (*at == '-') {
    at++;
    if (!ReadNumber(at, 65535, range.highest)) return false;
  }
  return *at == '\0' && range.lowest >= 1 && range.lowest <= range.highest;
}

void NoteRejected(char *rejected, size_t width, const char *entry) {
  if (rejected[0] != '\0') AppendText(rejected, width, " ");
  AppendText(rejected, width, entry);
}

// Calls take(entry) for each entry of the list; an entry that it does not take,
// or that is too long to be one, goes to rejected.
template <typename Take>
void ForEachEntry(const char *text, char *rejected, size_t width, Take take) {
  rejected[0] = '\0';
  const char *at = text;
  for (;;) {
    at += strspn(at, SEPARATORS);
    if (*at == '\0') return;
    size_t length = strcspn(at, SEPARATORS);
    char entry[ENTRY_WIDTH];
    bool whole = CopyTextPart(entry, sizeof entry, at, length) && length < sizeof entry;
    if (!whole || !take(entry)) NoteRejected(rejected, width, entry);
    at += length;
  }
}

}  // namespace

void ParseReachNetworks(const char *text, ReachRules &rules, char *rejected, size_t width) {
  rules.blockCount = 0;
  ForEachEntry(text, rejected, width, [&](const char *entry) {
    AddressBlock block;
    if (rules.blockCount == REACH_BLOCKS_MOST || !ParseBlock(entry, block)) return false;
    rules.blocks[rules.blockCount++] = block;
    return true;
  });
}

void ParseReachPorts(const char *text, ReachRules &rules, char *rejected, size_t width) {
  rules.portCount = 0;
  if (text[strspn(text, SEPARATORS)] == '\0') text = REACH_PORTS_DEFAULT;
  ForEachEntry(text, rejected, width, [&](const char *entry) {
    PortRange range;
    if (rules.portCount == REACH_PORT_RANGES_MOST || !ParsePortRange(entry, range)) return false;
    rules.ports[rules.portCount++] = range;
    return true;
  });
}

bool IsInternalAddress(uint32_t address) {
  for (const InternalBlock &block : INTERNAL_BLOCKS)
    if ((address & PrefixMask(block.prefix)) == block.network) return true;
  return false;
}

bool MayReachAddress(const ReachRules &rules, uint32_t address) {
  if (!IsInternalAddress(address)) return true;
  for (int i = 0; i < rules.blockCount; i++)
    if ((address & rules.blocks[i].mask) == rules.blocks[i].network) return true;
  return false;
}

bool MayReachPort(const ReachRules &rules, long port) {
  for (int i = 0; i < rules.portCount; i++)
    if (port >= rules.ports[i].lowest && port <= rules.ports[i].highest) return true;
  return false;
}

void FormatDottedAddress(char (&text)[DOTTED_ADDRESS_WIDTH], uint32_t address) {
  FormatText(text, sizeof text, "%u.%u.%u.%u", (unsigned)(address >> 24),
             (unsigned)(address >> 16) & 255, (unsigned)(address >> 8) & 255,
             (unsigned)address & 255);
}
