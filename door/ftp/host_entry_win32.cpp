#include <string.h>

#include "ftp/socket_api.h"

void CopyFirstHostAddress(const char *buffer, struct in_addr *address) {
  const struct hostent *entry = (const struct hostent *)buffer;
  memcpy(address, entry->h_addr_list[0], sizeof *address);
}
