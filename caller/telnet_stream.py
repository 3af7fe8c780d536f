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

# Where the last byte read left off.
DATA, COMMAND, OPTION, SUB, SUB_COMMAND = range(5)


class TelnetReader:
    """A state machine over the stream: a command cut between two reads goes
    on with the next, and nothing is kept of a subnegotiation, however long,
    so a server that opens one and never closes it costs neither memory nor
    a rescan of what came before."""

    def __init__(self):
        self.state = DATA
        self.verb = None  # the WILL, WONT, DO or DONT whose option is still to come

    def feed(self, chunk):
        """The items of chunk in order: runs of data bytes (bytes) and
        negotiations ((verb, option)); subnegotiations and the other commands
        are passed over."""
        items = []
        data = bytearray()
        i, end = 0, len(chunk)
        while i < end:
            if self.state == DATA:
                at = chunk.find(IAC, i)
                if at < 0:
                    data += chunk[i:]
                    break
                data += chunk[i:at]
                i = at + 1
                self.state = COMMAND
            elif self.state == COMMAND:
                byte = chunk[i]
                i += 1
                if byte == IAC:
                    data.append(IAC)
                    self.state = DATA
                elif byte in (WILL, WONT, DO, DONT):
                    self.verb, self.state = byte, OPTION
                elif byte == SB:
                    self.state = SUB
                else:
                    self.state = DATA
            elif self.state == OPTION:
                if data:
                    items.append(bytes(data))
                    data = bytearray()
                items.append((self.verb, chunk[i]))
                i += 1
                self.state = DATA
            elif self.state == SUB:
                at = chunk.find(IAC, i)
                if at < 0:
                    break
                i = at + 1
                self.state = SUB_COMMAND
            else:  # SUB_COMMAND: IAC SE ends the subnegotiation, IAC IAC is a byte of it
                self.state = DATA if chunk[i] == SE else SUB
                i += 1
        if data:
            items.append(bytes(data))
        return items

    @property
    def between_commands(self):
        """Whether the last byte read ended whatever it belonged to."""
        return self.state == DATA
