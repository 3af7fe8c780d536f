// Where a caller may make the BBS machine connect. A caller types any server name,
// and without a rule the door would dial the BBS's own network for them (the
// machine itself, the router, a file server) and send FTP commands into whatever
// answers: a port scanner and a relay. So the addresses that are not the public
// internet's are refused unless the sysop lists their block (ReachNetworks), and
// only the ports in ReachPorts are dialled. Portable: no Windows header.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum ReachLimits {
  REACH_BLOCKS_MOST = 16,       // blocks kept from ReachNetworks
  REACH_PORT_RANGES_MOST = 16,  // ports and ranges kept from ReachPorts
  REACH_LIST_WIDTH = 400,       // 399 characters of either setting
  DOTTED_ADDRESS_WIDTH = 16,    // "255.255.255.255"
};

// Addresses are in host byte order: 127.0.0.1 is 0x7F000001.
struct AddressBlock {
  uint32_t network;
  uint32_t mask;
};

struct PortRange {
  long lowest;
  long highest;
};

struct ReachRules {
  AddressBlock blocks[REACH_BLOCKS_MOST];
  int blockCount;
  PortRange ports[REACH_PORT_RANGES_MOST];
  int portCount;
};

// The server port and the passive ports of FTP; the ports below 1024 are where
// the BBS machine's and its network's other services listen.
extern const char REACH_PORTS_DEFAULT[];

// Both lists: entries apart by commas, spaces or both. ReachNetworks takes
// blocks "a.b.c.d/n" (n 0 to 32; bits past n are cleared, so 10.1.2.3/8 is
// 10.0.0.0/8) and bare addresses (/32); each part is decimal, 0 to 255, without
// leading zeros. ReachPorts takes ports "n" and ranges "n-m", 1 to 65535, n at
// most m; an empty ReachPorts is REACH_PORTS_DEFAULT. An entry that is not
// understood, or one past the most kept, is left out, which refuses more and
// never less; rejected gets the entries left out, apart by spaces, for the log.
void ParseReachNetworks(const char *text, ReachRules &rules, char *rejected, size_t width);
void ParseReachPorts(const char *text, ReachRules &rules, char *rejected, size_t width);

// Loopback and "this network" (127/8, 0/8), private (10/8, 172.16/12,
// 192.168/16), shared (100.64/10), link-local (169.254/16), multicast (224/4) and
// reserved with the broadcast address (240/4).
bool IsInternalAddress(uint32_t address);
// False for an internal address outside every listed block.
bool MayReachAddress(const ReachRules &rules, uint32_t address);
bool MayReachPort(const ReachRules &rules, long port);

// "10.0.0.5".
void FormatDottedAddress(char (&text)[DOTTED_ADDRESS_WIDTH], uint32_t address);
