#!/usr/bin/python3
"""zenko call: a telnet caller for a BBS, with ZMODEM downloads.

    ./zenko call [HOST:PORT] [--folder DIR] [--protect] [--rz PATH]

It connects to HOST:PORT (default 127.0.0.1:2323), puts your terminal in raw
mode and passes every key on; the BBS echoes. It tells the BBS your window
size (NAWS), again whenever the window changes. When the BBS starts a ZMODEM
send, the stream goes to lrzsz's rz in binary mode, IAC doubled both ways,
and the file lands in the folder you choose (default run/received/ of the
source tree), with a progress line while it arrives. Ctrl-X during a transfer
cancels it; Ctrl-] hangs up.
"""

import argparse
import os
import re
import select
import signal
import socket
import subprocess
import sys
import threading
from pathlib import Path

from telnet_stream import BINARY, DO, DONT, ECHO, IAC, NAWS, SB, SE, SGA, WILL, WONT, TelnetReader

REPO = Path(__file__).resolve().parents[1]
DEFAULT_ADDRESS = "127.0.0.1:2323"
DEFAULT_FOLDER = REPO / "run" / "received"
DEFAULT_RZ = "/usr/bin/rz"

ZRQINIT = b"**\x18B00"  # how a ZMODEM sender's first header begins
CAN, CTRL_X, HANG_UP = 0x18, 0x18, 0x1d  # Ctrl-X, Ctrl-]
ABORT = bytes([CAN]) * 8 + b"\x08" * 8  # ZMODEM's abort, as rz sends it
PROGRESS = re.compile(rb"Bytes received:\s*(\d+)/\s*(\d+)")
RECEIVING = re.compile(rb"Receiving: ([^\r\n]+)")
TEXT_AGAIN = None  # in the decoded pieces: the BBS has left binary mode


def parse_address(text):
    host, _, port = text.rpartition(":")
    if not host or not port.isdigit() or not 1 <= int(port) <= 65535:
        raise argparse.ArgumentTypeError(f"wants HOST:PORT with a port 1 to 65535, not {text!r}")
    return host, int(port)


class Telnet:
    """The telnet side: takes commands out of what the BBS sends, answers its
    negotiation, and encodes what goes back. Options it agrees to: the BBS's
    ECHO and SGA, its own SGA and NAWS, and BINARY both ways."""

    def __init__(self, sock, window):
        self.sock = sock
        self.window = window  # a function giving (columns, rows), or None
        self.naws = False     # the BBS asked for the window size
        self.binary_in = self.binary_out = False
        self.reader = TelnetReader()

    def decode(self, chunk):
        """The data bytes in chunk, as a list of pieces; negotiation is answered
        on the way, and where the BBS leaves binary mode, TEXT_AGAIN stands
        between the pieces."""
        pieces = []
        data = b""
        for item in self.reader.feed(chunk):
            if not isinstance(item, tuple):
                data += item
                continue
            was_binary = self.binary_in
            self.answer(*item)
            if was_binary and not self.binary_in:
                pieces += [data, TEXT_AGAIN]
                data = b""
        return pieces + [data]

    def answer(self, verb, option):
        if verb == WILL:
            if option == BINARY:
                self.binary_in = True
            self.send_command(DO if option in (ECHO, SGA, BINARY) else DONT, option)
        elif verb == DO:
            if option == BINARY:
                self.binary_out = True
            agreed = option in (SGA, BINARY) or (option == NAWS and self.window)
            self.send_command(WILL if agreed else WONT, option)
            if option == NAWS and self.window:
                self.naws = True
                self.send_window()
        elif verb == WONT and option == BINARY and self.binary_in:
            self.binary_in = False
            self.send_command(DONT, option)
        elif verb == DONT and option == BINARY and self.binary_out:
            self.binary_out = False
            self.send_command(WONT, option)

    def send_command(self, verb, option):
        self.sock.sendall(bytes([IAC, verb, option]))

    def send_window(self):
        if not self.naws:
            return
        size = b"".join(min(n, 65535).to_bytes(2, "big") for n in self.window())
        self.sock.sendall(bytes([IAC, SB, NAWS]) + size.replace(b"\xff", b"\xff\xff")
                          + bytes([IAC, SE]))

    def send_keys(self, keys):
        """Keys as a telnet client sends them: Enter as CR NUL (an LF from a
        pipe as CR LF), 255 doubled."""
        out = keys.replace(b"\xff", b"\xff\xff")
        if not self.binary_out:
            out = out.replace(b"\r", b"\r\0").replace(b"\n", b"\r\n")
        self.sock.sendall(out)

    def send_binary(self, data):
        self.sock.sendall(data.replace(b"\xff", b"\xff\xff"))


class Receiver:
    """One run of rz: the ZMODEM stream from the BBS goes to its input, its
    answers to the BBS; what it says becomes a progress line."""

    def __init__(self, telnet, folder, rz, protect, screen):
        self.telnet = telnet
        self.folder = folder
        self.screen = screen
        self.before = self.snapshot()
        options = ["-p"] if protect else ["-E"]  # keep, or rename beside, a file you have
        self.process = subprocess.Popen([rz, "-vv", "-R", *options], cwd=folder,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, start_new_session=True)
        self.name = None
        self.size = None
        self.got = 0
        self.said = bytearray()
        self.cancelled = False
        self.reader = threading.Thread(target=self.read_said, daemon=True)
        self.reader.start()

    def snapshot(self):
        return {p.name: (p.stat().st_size, p.stat().st_mtime_ns)
                for p in self.folder.iterdir() if p.is_file()}

    def read_said(self):
        # rz's verbose lines, ended by CR or LF: the file's name and the count.
        while True:
            chunk = self.process.stderr.read1(4096)
            if not chunk:
                return
            self.said += chunk
            for match in RECEIVING.finditer(chunk):
                self.name = match[1].decode("latin-1").strip()
            for match in PROGRESS.finditer(chunk):
                self.got, self.size = int(match[1]), int(match[2])
            self.show_progress()

    def show_progress(self):
        if self.name:
            of = f" of {self.size}" if self.size else ""
            self.screen(f"\r\x1b[K[zmodem] receiving {self.name}: {self.got}{of} bytes")

    def feed(self, data):
        if self.process.poll() is None and data:
            try:
                self.process.stdin.write(data)
                self.process.stdin.flush()
            except BrokenPipeError:
                pass

    def cancel(self):
        """Stops rz and tells the sender with ZMODEM's abort."""
        self.cancelled = True
        if self.process.poll() is None:
            self.process.kill()
        self.telnet.send_binary(ABORT)

    def finish(self):
        """Waits for rz; returns the line that says what came of it."""
        try:
            self.process.stdin.close()
        except BrokenPipeError:
            pass
        try:
            status = self.process.wait(10)
        except subprocess.TimeoutExpired:  # the sender has gone quiet for good
            self.process.kill()
            status = self.process.wait()
        self.reader.join(5)
        changed = [name for name, stamp in self.snapshot().items()
                   if self.before.get(name) != stamp]
        if status == 0 and not self.cancelled:
            if not changed:
                return "[zmodem] nothing received: you have that file already (--protect)"
            return "".join(f"[zmodem] received {name} ({(self.folder / name).stat().st_size} "
                           f"bytes) in {self.folder}" for name in changed)
        for name in changed:  # what a broken transfer left is no file
            if name not in self.before:
                (self.folder / name).unlink(missing_ok=True)
        why = "you cancelled it" if self.cancelled else f"rz exit status {status}"
        return f"[zmodem] transfer broken off ({why}): no file kept"


class Call:
    def __init__(self, args):
        self.args = args
        self.keys_in = sys.stdin.buffer.fileno()
        self.screen_out = sys.stdout.buffer
        self.tty = os.isatty(self.keys_in)
        window = (lambda: os.get_terminal_size(sys.stdout.fileno())) \
            if os.isatty(sys.stdout.fileno()) else None
        self.sock = socket.create_connection(args.address, timeout=30)
        self.sock.settimeout(None)
        self.telnet = Telnet(self.sock, window)
        self.receiver = None
        self.resized = False   # the window has changed since the BBS was told
        self.draining = False  # rz has ended before the BBS left binary mode
        self.stream = bytearray()  # received data that may begin a ZMODEM header

    def screen(self, text):
        self.screen_out.write(text.encode("latin-1") if isinstance(text, str) else text)
        self.screen_out.flush()

    def note(self, text):
        """A line of the caller's own, on a line of its own."""
        self.screen(f"\r\n{text}\r\n")

    def take(self, data):
        if self.receiver:
            self.receiver.feed(data)
            return
        if self.draining:
            return  # the rest of a stream that rz no longer reads is not for the screen
        self.stream += data
        at = self.stream.find(ZRQINIT)
        if at < 0:
            # All but a tail that could be the start of a header goes to the screen.
            keep = next((n for n in range(len(ZRQINIT) - 1, 0, -1)
                         if self.stream.endswith(ZRQINIT[:n])), 0)
            self.screen(bytes(self.stream[:len(self.stream) - keep]))
            del self.stream[:len(self.stream) - keep]
            return
        self.screen(bytes(self.stream[:at]))
        rest = bytes(self.stream[at:])
        self.stream.clear()
        self.args.folder.mkdir(parents=True, exist_ok=True)
        self.note(f"[zmodem] a file is coming; it goes to {self.args.folder} (Ctrl-X cancels)")
        self.receiver = Receiver(self.telnet, self.args.folder, self.args.rz, self.args.protect,
                                 self.screen)
        self.receiver.feed(rest)

    def end_receiving(self):
        if not self.receiver:
            return
        line = self.receiver.finish()
        self.receiver = None
        self.draining = self.telnet.binary_in
        self.note(line)

    def keys(self, keys):
        if HANG_UP in keys:
            raise EOFError
        if self.receiver:
            if CTRL_X in keys:
                self.receiver.cancel()
            return  # other keys would only disturb the stream
        self.telnet.send_keys(keys)

    def run(self):
        watched = [self.sock, self.keys_in]
        while True:
            rz_out = self.receiver.process.stdout if self.receiver else None
            readable, _, _ = select.select(watched + ([rz_out] if rz_out else []), [], [], 0.5)
            if self.resized:
                self.resized = False
                self.telnet.send_window()
            if self.sock in readable:
                chunk = self.sock.recv(65536)
                if not chunk:
                    if self.receiver:
                        self.end_receiving()
                    self.screen(bytes(self.stream))
                    return "the BBS closed the connection"
                for piece in self.telnet.decode(chunk):
                    if piece is TEXT_AGAIN:
                        self.end_receiving()  # the send is over: what follows is text
                        self.draining = False
                    else:
                        self.take(piece)
            if rz_out and self.receiver and rz_out in readable:
                answer = os.read(rz_out.fileno(), 65536)
                if answer:
                    self.telnet.send_binary(answer)
                else:
                    self.end_receiving()  # rz has ended
            if self.keys_in in readable:
                keys = os.read(self.keys_in, 4096)
                if not keys:
                    watched.remove(self.keys_in)  # the keys' pipe has ended; the call goes on
                    continue
                self.keys(keys)


def main():
    parser = argparse.ArgumentParser(
        prog="./zenko call", description=__doc__.split("\n\n", 2)[2],
        formatter_class=argparse.RawDescriptionHelpFormatter,
        epilog="Ctrl-X during a transfer cancels it; Ctrl-] hangs up.")
    parser.add_argument("address", nargs="?", type=parse_address, default=DEFAULT_ADDRESS,
                        metavar="HOST:PORT", help=f"the BBS (default {DEFAULT_ADDRESS})")
    parser.add_argument("--folder", type=Path, default=DEFAULT_FOLDER,
                        help=f"where files received by ZMODEM go (default {DEFAULT_FOLDER})")
    parser.add_argument("--protect", action="store_true",
                        help="refuse a file you have already (default: the new one is "
                             "stored beside it under a new name)")
    parser.add_argument("--rz", default=DEFAULT_RZ,
                        help=f"lrzsz's rz, which receives ZMODEM (default {DEFAULT_RZ})")
    args = parser.parse_args()
    if isinstance(args.address, str):
        args.address = parse_address(args.address)
    args.folder = args.folder.resolve()
    if not os.access(args.rz, os.X_OK):
        print(f"zenko call: no rz at {args.rz} (install lrzsz): files cannot be received",
              file=sys.stderr)
    try:
        call = Call(args)
    except OSError as error:
        raise SystemExit(f"zenko call: cannot reach {args.address[0]}:{args.address[1]}: "
                         f"{error.strerror or error}")
    saved = None
    if call.tty:
        import termios
        import tty
        saved = termios.tcgetattr(call.keys_in)
        tty.setraw(call.keys_in)
        # Sent from the loop, never between two halves of a doubled IAC.
        signal.signal(signal.SIGWINCH, lambda *_: setattr(call, "resized", True))
    why = "you hung up"
    try:
        why = call.run()
    except EOFError:
        pass
    except OSError as error:
        why = f"the connection broke ({error.strerror or error})"
    finally:
        if saved is not None:
            termios.tcsetattr(call.keys_in, termios.TCSADRAIN, saved)
        if call.receiver:
            call.receiver.cancel()
        call.sock.close()
    print(f"\r\nzenko call: {why}.")


if __name__ == "__main__":
    main()
