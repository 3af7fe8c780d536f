"""A fake BBS for `./zenko call`: one connection on a free port of 127.0.0.1,
served by a script of the test's own, with lrzsz's sz behind a telnet
binary-mode relay for ZMODEM sends. It plays what the real host never does on
demand: hostile file modes and names, a negotiation flood, a subnegotiation
that never ends, silence after a ZMODEM start, a close right after a send."""

import select
import socket
import subprocess
import threading
import time

from host_harness import READ_TIMEOUT, BINARY, DO, DONT, IAC, WILL, WONT, TelnetReader

SZ = "/usr/bin/sz"


class Peer:
    """The BBS's side of the connection, as the script drives it."""

    def __init__(self, sock):
        self.sock = sock
        self.reader = TelnetReader()
        self.data = bytearray()  # what the caller typed or relayed, commands taken out
        self.negotiation = []    # the caller's (verb, option) answers, in order
        self.closed = False

    def send(self, data):
        self.sock.sendall(data)

    def receive(self, timeout=READ_TIMEOUT):
        """Reads what has come, waiting at most timeout for the first byte."""
        readable, _, _ = select.select([self.sock], [], [], timeout)
        if not readable:
            return
        try:
            chunk = self.sock.recv(65536)
        except ConnectionResetError:
            chunk = b""
        if not chunk:
            self.closed = True
        for item in self.reader.feed(chunk):
            (self.negotiation.append if isinstance(item, tuple) else self.data.extend)(item)

    def wait_for(self, condition, timeout=READ_TIMEOUT):
        deadline = time.monotonic() + timeout
        while not condition():
            if self.closed or time.monotonic() > deadline:
                raise AssertionError(f"the caller never did it; it sent {self.negotiation}")
            self.receive(max(0.0, deadline - time.monotonic()))

    def send_by_sz(self, folder, names, stall_after=None, then_close=False):
        """Sends files with sz run in folder (names as sz's arguments), in
        telnet binary mode as the host does: IAC doubled out, undoubled in.
        stall_after: stop relaying sz's output after that many bytes and wait
        for the caller to leave. then_close: close at once when sz ends, with
        no end of binary mode."""
        self.send(bytes([IAC, WILL, BINARY, IAC, DO, BINARY]))
        self.wait_for(lambda: {(DO, BINARY), (WILL, BINARY)} <= set(self.negotiation))
        sz = subprocess.Popen([SZ, *names], cwd=folder, stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        relay = threading.Thread(target=self._relay_out, args=(sz, stall_after), daemon=True)
        relay.start()
        self.data.clear()
        try:
            while sz.poll() is None and not self.closed:
                self.receive(0.2)
                if self.data:
                    sz.stdin.write(bytes(self.data))
                    sz.stdin.flush()
                    self.data.clear()
        except BrokenPipeError:
            pass
        finally:
            if sz.poll() is None:
                sz.kill()
            sz.wait()
            relay.join(READ_TIMEOUT)
        if then_close:
            self.sock.close()
            self.closed = True
        elif not self.closed:
            self.send(bytes([IAC, WONT, BINARY, IAC, DONT, BINARY]) + b"\r\nback to text\r\n")

    def _relay_out(self, sz, stall_after):
        sent = 0
        while chunk := sz.stdout.read1(65536):
            if stall_after is not None and sent + len(chunk) > stall_after:
                chunk = chunk[:stall_after - sent]
            try:
                self.sock.sendall(chunk.replace(b"\xff", b"\xff\xff"))
            except OSError:
                return
            sent += len(chunk)
            if stall_after is not None and sent >= stall_after:
                return  # sz waits for an answer that its stream never brought


class FakeBBS:
    """Serves one caller with script(peer) in a thread; errors in the script
    come out of finish()."""

    def __init__(self, script):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.error = None
        self.thread = threading.Thread(target=self._serve, args=(script,), daemon=True)
        self.thread.start()

    def _serve(self, script):
        try:
            sock, _ = self.listener.accept()
            with sock:
                script(Peer(sock))
        except Exception as error:  # noqa: BLE001 - handed to the test by finish()
            self.error = error
        finally:
            self.listener.close()

    def finish(self, timeout=READ_TIMEOUT):
        self.thread.join(timeout)
        if self.error:
            raise self.error
