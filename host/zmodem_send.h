// SendFile by ZMODEM: Debian's lrzsz `sz` does the protocol, and the host relays
// its bytes through the caller's telnet connection in binary mode. The caller's
// visit waits on its fiber while the loop serves the other nodes.
#pragma once
#include <stddef.h>

#include "core/arguments.h"
#include "node_table.h"

// Sends the file at path (a Windows path) to the caller under its base name,
// tells the caller how it went and logs the outcome. Only on the node's visit.
void SendFileByZmodem(Node &node, const HostOptions &options, const char *path, const char *name);

// At start-up: a log line when sz is not where --sz says.
void CheckZmodemSender(const HostOptions &options);

// The transfer's hooks in the caller's connection, while node.relay is set.
// What the caller sent goes to sz.
void RelayCallerBytes(Node &node, const unsigned char *bytes, size_t length);