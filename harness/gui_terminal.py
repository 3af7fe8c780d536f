"""A scripted graphical terminal: it speaks zenko-host.exe's link for
graphical terminals as zenko-term.exe does, and keeps everything it received.

    terminal = host.terminal("Ada Lovelace")   # connected, hello sent
    terminal.send_frame(ASK_SERVER_LIST)
    name, data = terminal.expect_file()
    terminal.expect_frame(SERVER_LIST)
    terminal.send_frame(CONNECT, "127.0.0.1:2121")
    directory = terminal.expect_frame(DIRECTORY)

The link's messages are a kind byte, the body's length in four bytes (most
significant first) and the body: "H" hello (the caller's name), "F" frame
("TYPE;PAYLOAD"), "S" file (a byte with the name's length, the name, the
bytes), "E" end (a reason). A thread reads the socket and parses what comes
into Message records; expect_*() wait for the next message of a kind after
what the last expect consumed, and fail with everything received so far.
"""

import socket
import struct
import threading
import time
from dataclasses import dataclass

LOCALHOST = "127.0.0.1"
READ_TIMEOUT = 20.0

# Frames from the client to the door.
CLOSE_BROWSER, CONNECT, CANCEL, CHANGE_DIRECTORY = 1200201, 1200202, 1200203, 1200204
UP_DIRECTORY, DOWNLOAD, POLL, ASK_SERVER_LIST = 1200205, 1200206, 1200207, 1200208
# Frames from the door to the client.
STATUS, CLOSED, DIRECTORY, LISTING, PROGRESS, SERVER_LIST = (
    1200202, 1200203, 1200204, 1200205, 1200207, 1200208)


def link_message(kind, body):
    return kind.encode() + struct.pack(">I", len(body)) + body


@dataclass
class Message:
    kind: str             # "F", "S" (a file for the client), "D" (a download) or "E"
    type: int = 0         # a frame's type
    payload: str = ""     # a frame's payload, or an end's reason
    name: str = ""        # a file's name as the door gave it
    data: bytes = b""     # a file's bytes

    def __str__(self):
        if self.kind == "F":
            return f"frame {self.type};{self.payload!r}"
        if self.kind in "SD":
            what = "file" if self.kind == "S" else "download"
            return f"{what} {self.name!r} ({len(self.data)} bytes)"
        return f"end {self.payload!r}"


class Terminal:
    def __init__(self, port, name=None, host=LOCALHOST, timeout=READ_TIMEOUT,
                 receive_buffer=None):
        """receive_buffer sets SO_RCVBUF before the connect, so that a terminal
        that stops reading (pause_reading) soon leaves the host's output waiting."""
        self.timeout = timeout
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if receive_buffer:
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
        self.sock.settimeout(timeout)
        self.sock.connect((host, port))
        self.sock.settimeout(None)
        self._reading = threading.Event()
        self._reading.set()
        self.received = []    # every Message, in order
        self.position = 0     # how far expect_*() have consumed self.received
        self.closed = False   # the host closed the link
        self.error = None     # a message the host sent that does not parse
        self._buffer = b""
        self._lock = threading.Condition()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        if name is not None:
            self.hello(name)

    # Sending

    def send_raw(self, data):
        self.sock.sendall(data)

    def hello(self, name):
        self.send_raw(link_message("H", name.encode("latin-1")))

    def send_frame(self, frame_type, payload=" "):
        body = f"{frame_type};{payload}".encode("latin-1")
        self.send_raw(link_message("F", body))

    def end(self, reason=""):
        self.send_raw(link_message("E", reason.encode("latin-1")))

    def close(self):
        """Drops the link, as a terminal that is closed or loses its network.
        The shutdown sends the close at once even while the reader waits in
        recv, which would otherwise hold the socket open."""
        for action in (lambda: self.sock.shutdown(socket.SHUT_RDWR), self.sock.close):
            try:
                action()
            except OSError:
                pass

    # Receiving

    def _parse(self):
        while len(self._buffer) >= 5:
            kind = chr(self._buffer[0])
            length = struct.unpack(">I", self._buffer[1:5])[0]
            if len(self._buffer) < 5 + length:
                return
            body = self._buffer[5:5 + length]
            self._buffer = self._buffer[5 + length:]
            if kind == "F":
                text = body.decode("latin-1")
                frame_type, separator, payload = text.partition(";")
                if not separator or not frame_type.isdigit():
                    self.error = f"frame without a type: {text!r}"
                    return
                self.received.append(Message("F", type=int(frame_type), payload=payload))
            elif kind in ("S", "D"):
                size = body[0]
                self.received.append(Message(kind, name=body[1:1 + size].decode("latin-1"),
                                             data=body[1 + size:]))
            elif kind == "E":
                self.received.append(Message("E", payload=body.decode("latin-1")))
            else:
                self.error = f"message of unknown kind {kind!r}"
                return

    def pause_reading(self):
        """The terminal reads nothing more (beyond a read already begun)."""
        self._reading.clear()

    def _read(self):
        while True:
            self._reading.wait()
            try:
                chunk = self.sock.recv(65536)
            except OSError:
                chunk = b""
            with self._lock:
                if not chunk:
                    # The host has closed the link: so does the terminal.
                    self.closed = True
                    self.close()
                    self._lock.notify_all()
                    return
                self._buffer += chunk
                self._parse()
                self._lock.notify_all()

    def describe(self, since=0):
        shown = "\n".join(f"  {m}" for m in self.received[since:])
        state = " (link closed)" if self.closed else ""
        return f"received{state}:\n{shown}" + (f"\nerror: {self.error}" if self.error else "")

    def expect(self, test, what, timeout=None):
        """The next message after the last one consumed that passes test;
        those in between stay in received."""
        deadline = time.monotonic() + (timeout or self.timeout)
        with self._lock:
            while True:
                assert self.error is None, self.describe()
                for index in range(self.position, len(self.received)):
                    if test(self.received[index]):
                        self.position = index + 1
                        return self.received[index]
                left = deadline - time.monotonic()
                if self.closed or left <= 0:
                    raise AssertionError(f"no {what} came:\n{self.describe(self.position)}")
                self._lock.wait(left)

    def expect_frame(self, frame_type, payload=None, timeout=None):
        """The payload of the next frame of the type (and payload, if given)."""
        found = self.expect(lambda m: m.kind == "F" and m.type == frame_type and
                            (payload is None or m.payload == payload),
                            f"frame {frame_type}" + (f";{payload!r}" if payload else ""), timeout)
        return found.payload

    def expect_file(self, timeout=None):
        found = self.expect(lambda m: m.kind == "S", "file", timeout)
        return found.name, found.data

    def expect_end(self, timeout=None):
        """The end message's reason; the host closes the link after it."""
        return self.expect(lambda m: m.kind == "E", "end", timeout).payload

    def wait_closed(self, timeout=None):
        deadline = time.monotonic() + (timeout or self.timeout)
        with self._lock:
            while not self.closed:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"the host did not close the link:\n{self.describe()}")
                self._lock.wait(left)

    def since(self, index):
        return list(self.received[index:])

    def frames(self, frame_type=None, since=0):
        """(type, payload) of every frame received (of the type, if given)."""
        with self._lock:
            return [(m.type, m.payload) for m in self.received[since:]
                    if m.kind == "F" and (frame_type is None or m.type == frame_type)]

    def payloads(self, frame_type, since=0):
        return [payload for _, payload in self.frames(frame_type, since)]

    def mark(self):
        """The index of the next message to come, for frames(since=...)."""
        with self._lock:
            return len(self.received)
