#include "ftp/socket_api.h"

// The 16-bit hostent holds far pointers: the list of addresses, and in it the
// first address, may lie in WinSock's own segment as well as in the buffer.
void CopyFirstHostAddress(const char *buffer, struct in_addr *address) {
  const struct hostent *entry = (const struct hostent *)buffer;
  farptr first = 0;
  w16_far_read(&first, entry->h_addr_list, sizeof first);
  w16_far_read(address, first, sizeof *address);
}
