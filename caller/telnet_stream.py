"""What a telnet server sends, split into data and option negotiation.

zenko_call.py reads the BBS with it; the test harness's callers do too. It
needs nothing beside itself.

    reader = TelnetReader()
    for item in reader.feed(chunk):
        if isinstance(item, tuple):   # (verb, option): WILL, WONT, DO or DONT
            ...
        else:                         # data bytes, IAC IAC as one 255
            ...
"""

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
BINARY, ECHO, SGA, NAWS = 0, 1, 3, 31


class TelnetReader:
    """Keeps a command cut between two reads for the next one."""

    def __init__(self):
        self.pending = b""

    def feed(self, chunk):
        """The items of chunk in order: runs of data bytes (bytes) and
        negotiations ((verb, option)); subnegotiations and the other commands
        are passed over."""
        buffer, self.pending = self.pending + chunk, b""
        items = []
        data = bytearray()
        i = 0
        while i < len(buffer):
            byte = buffer[i]
            if byte != IAC:
                data.append(byte)
                i += 1
                continue
            if i + 1 >= len(buffer):
                self.pending = buffer[i:]
                break
            verb = buffer[i + 1]
            if verb == IAC:
                data.append(IAC)
                i += 2
            elif verb in (WILL, WONT, DO, DONT):
                if i + 2 >= len(buffer):
                    self.pending = buffer[i:]
                    break
                if data:
                    items.append(bytes(data))
                    data = bytearray()
                items.append((verb, buffer[i + 2]))
                i += 3
            elif verb == SB:
                end = buffer.find(bytes([IAC, SE]), i + 2)
                if end < 0:
                    self.pending = buffer[i:]
                    break
                i = end + 2
            else:
                i += 2
        if data:
            items.append(bytes(data))
        return items
