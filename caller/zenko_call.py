#!/usr/bin/python3
"""zenko call: a telnet caller for a BBS, with ZMODEM downloads.

    ./zenko call [HOST:PORT] [--folder DIR] [--protect] [--rz PATH] [--zmodem-wait S]

It connects to HOST:PORT (default 127.0.0.1:2323), puts your terminal in raw
mode and passes every key on; the BBS echoes. It tells the BBS your window
size (NAWS), again whenever the window changes. When the BBS starts a ZMODEM
send, the stream goes to lrzsz's rz in binary mode, IAC doubled both ways,
and the file lands in the folder you choose (default run/received/ of the
source tree), with a progress line while it arrives; every file it writes gets
mode 0644 less your umask. A folder with symbolic links that lead out of it
takes no file, and a transfer that hears nothing from the BBS for
--zmodem-wait seconds is given up. Ctrl-X during a transfer cancels it; Ctrl-]
hangs up.
"""

import argparse
import os
import re
import select
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import time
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
SEND_AGAIN = b"Send it again (Y/N)? "  # the BBS offers a broken send again, resumed
SEND_AGAIN_LINES = 3  # line ends after a break by which the BBS has asked, if it asks
TEXT_AGAIN = None  # in the decoded pieces: the BBS has left binary mode
OUTPUT_BOUND = 256 * 1024  # bytes waiting for the BBS (or rz) before the BBS is read again
DEFAULT_ZMODEM_WAIT = 30.0  # seconds a transfer may hear nothing from the BBS
BBS_GONE_WAIT = 3.0  # seconds rz has to finish what it holds once the BBS has closed
HUNG_UP_WHY = "you hung up"
UMASK = os.umask(0o022)  # read once: setting it is the only way to learn it
os.umask(UMASK)


def parse_address(text):
    host, _, port = text.rpartition(":")
    if not host or not port.isdigit() or not 1 <= int(port) <= 65535:
        raise argparse.ArgumentTypeError(f"wants HOST:PORT with a port 1 to 65535, not {text!r}")
    return host, int(port)


def seconds(text):
    try:
        value = float(text)
    except ValueError:
        value = 0
    if not 0 < value <= 3600:
        raise argparse.ArgumentTypeError(f"wants seconds, more than 0 and at most 3600, not {text!r}")
    return value


class Telnet:
    """The telnet side: takes commands out of what the BBS sends, answers its
    negotiation, and encodes what goes back. Options it agrees to: the BBS's
    ECHO and SGA, its own SGA and NAWS, and BINARY both ways.

    A request is answered only when it changes an option's state, and each
    refusal is sent once, so a BBS that floods negotiation gets a bounded
    number of answers. Nothing here writes to the socket: what goes to the
    BBS waits in `out` until the loop finds the socket writable, so a BBS that
    never reads cannot block the caller."""

    HIS = (ECHO, SGA, BINARY)  # options the BBS may turn on at its side

    def __init__(self, sock, window):
        self.sock = sock
        self.window = window  # a function giving (columns, rows), or None
        self.his = set()      # options on at the BBS's side
        self.mine = set()     # options on at ours
        self.refused = set()  # (verb, option) that has had its one refusal
        self.reader = TelnetReader()
        self.out = bytearray()

    @property
    def binary_in(self):
        return BINARY in self.his

    @property
    def binary_out(self):
        return BINARY in self.mine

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
        if verb in (WILL, DO):
            states, agree, refuse = ((self.his, DO, DONT) if verb == WILL
                                     else (self.mine, WILL, WONT))
            wanted = option in self.HIS if verb == WILL else \
                option in (SGA, BINARY) or (option == NAWS and self.window)
            if not wanted:
                if (verb, option) not in self.refused:
                    self.refused.add((verb, option))
                    self.send_command(refuse, option)
            elif option not in states:
                states.add(option)
                self.send_command(agree, option)
                if option == NAWS:
                    self.send_window()
        else:  # WONT or DONT: an option that was on goes off, and says so
            states, reply = (self.his, DONT) if verb == WONT else (self.mine, WONT)
            if option in states:
                states.discard(option)
                self.send_command(reply, option)

    def send_command(self, verb, option):
        self.out += bytes([IAC, verb, option])

    def send_window(self):
        if NAWS not in self.mine:
            return
        size = b"".join(min(n, 65535).to_bytes(2, "big") for n in self.window())
        self.out += (bytes([IAC, SB, NAWS]) + size.replace(b"\xff", b"\xff\xff")
                     + bytes([IAC, SE]))

    def send_keys(self, keys):
        """Keys as a telnet client sends them: Enter as CR NUL (an LF from a
        pipe as CR LF), 255 doubled."""
        out = keys.replace(b"\xff", b"\xff\xff")
        if not self.binary_out:
            out = out.replace(b"\r", b"\r\0").replace(b"\n", b"\r\n")
        self.out += out

    def send_binary(self, data):
        self.out += data.replace(b"\xff", b"\xff\xff")

    def flush(self):
        """Sends what the socket takes now, without waiting."""
        try:
            sent = self.sock.send(self.out)
        except (BlockingIOError, InterruptedError):
            return
        del self.out[:sent]


def printable(text):
    """text with every control character shown as a caret pair (ESC as ^[),
    so that a name chosen by the BBS cannot drive the caller's terminal."""
    return "".join(f"^{chr(ord(c) ^ 0x40)}" if ord(c) < 0x20 or ord(c) == 0x7f
                   else "?" if 0x80 <= ord(c) < 0xa0 else c for c in text)


def links_out(folder):
    """The symbolic links under folder whose target lies outside it."""
    found = []
    for top, folders, files in os.walk(folder):  # links are listed, not followed
        for name in folders + files:
            path = Path(top, name)
            if path.is_symlink() and not path.resolve().is_relative_to(folder):
                found.append(path)
    return found


def file_stamps(folder):
    """Every regular file under folder (by its path inside it), with what
    changes when it is written."""
    stamps = {}
    for top, _, files in os.walk(folder):
        for name in files:
            path = Path(top, name)
            status = path.lstat()
            if stat.S_ISREG(status.st_mode):
                stamps[path.relative_to(folder)] = (status.st_ino, status.st_size,
                                                    status.st_mtime_ns)
    return stamps


class Receiver:
    """One run of rz: the ZMODEM stream from the BBS goes to its input, its
    answers to the BBS; what it says becomes a progress line. Both of rz's
    pipes are read and written without waiting, as the socket is."""

    def __init__(self, telnet, folder, rz, protect, screen, resuming=None):
        self.telnet = telnet
        self.home = self.folder = folder
        self.screen = screen
        self.protect = protect
        self.resuming = resuming  # the part of a broken send that this one may go on from
        self.part = None          # the part this one leaves for a send again
        if resuming:
            # -R refuses to open a file that exists, so a send again runs rz -r in
            # a folder of its own that holds the part alone: nothing else of the
            # caller's can be resumed into, and finish() brings back what came.
            self.folder = Path(tempfile.mkdtemp(prefix=".send-again-", dir=folder))
            (folder / resuming).rename(self.folder / resuming)
            options = ["-r"]
        else:
            options = ["-R", "-p" if protect else "-E"]  # keep, or rename beside, a file you have
        self.before = file_stamps(self.folder)
        self.process = subprocess.Popen([rz, "-vv", *options], cwd=self.folder,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, start_new_session=True)
        os.set_blocking(self.process.stdin.fileno(), False)
        self.to_rz = bytearray()
        self.heard = time.monotonic()  # when the BBS last sent a byte of the stream
        self.name = None
        self.size = None
        self.got = 0
        self.said = bytearray()
        self.stopped = None  # why the caller's side ended the transfer
        self.whole = []      # files of the batch that rz closed before it began the next
                             # (the one it names may be open already, as NAME or NAME.N)
        self.reader = threading.Thread(target=self.read_said, daemon=True)
        self.reader.start()

    def read_said(self):
        # rz's verbose lines, ended by CR or LF: the file's name and the count.
        while True:
            chunk = self.process.stderr.read1(4096)
            if not chunk:
                return
            self.said += chunk
            for match in RECEIVING.finditer(chunk):
                # rz names the next file only once it has closed the last one and
                # given it the sender's mode: that one is made plain at once, so
                # a setuid file does not wait for the end of the batch.
                coming = match[1].decode("utf-8", "replace").strip()
                self.whole = [path for path in self.make_plain() if not
                              re.fullmatch(re.escape(coming) + r"(\.\d+)?", str(path))]
                self.name = printable(coming)
            for match in PROGRESS.finditer(chunk):
                self.got, self.size = int(match[1]), int(match[2])
            self.show_progress()

    def show_progress(self):
        if self.name:
            of = f" of {self.size}" if self.size else ""
            self.screen(f"\r\x1b[K[zmodem] receiving {self.name}: {self.got}{of} bytes")

    @property
    def running(self):
        return self.process.poll() is None

    def feed(self, data):
        if data:
            self.heard = time.monotonic()
        if self.running:
            self.to_rz += data
            self.flush()
        else:
            self.to_rz.clear()  # rz has ended: nothing will read it

    def flush(self):
        try:
            written = os.write(self.process.stdin.fileno(), self.to_rz)
        except (BlockingIOError, InterruptedError):
            return
        except BrokenPipeError:  # rz has ended; what it did not read is of no use
            written = len(self.to_rz)
        del self.to_rz[:written]

    def stop(self, why):
        """Stops rz and tells the sender with ZMODEM's abort."""
        self.stopped = why
        if self.running:
            self.process.kill()
        self.telnet.send_binary(ABORT)

    def settle(self, seconds):
        """Until rz ends, for at most seconds: the rest of the stream goes to
        rz and then its input ends; its answers go on to the BBS."""
        deadline = time.monotonic() + seconds
        while self.running:
            left = deadline - time.monotonic()
            if left <= 0:
                return
            if not self.to_rz and not self.process.stdin.closed:
                try:
                    self.process.stdin.close()
                except OSError:
                    pass
            writing = [self.process.stdin] if self.to_rz else []
            readable, writable, _ = select.select([self.process.stdout], writing, [],
                                                  min(left, 0.2))
            if readable and (answer := os.read(self.process.stdout.fileno(), 65536)):
                self.telnet.send_binary(answer)
            if writable:
                self.flush()

    def finish(self, wait=10):
        try:
            return self.end(wait)
        finally:
            self.bring_back()

    def bring_back(self):
        """Moves what a send again wrote into the caller's folder, under a new
        name beside a file of the same name (as rz -E does); a hidden name, which
        rz -R refuses, is not kept."""
        if self.folder == self.home:
            return
        for path in sorted(self.folder.iterdir()):
            target = self.home / path.name
            number = 0
            while target.exists() or target.is_symlink():
                number += 1
                target = self.home / f"{path.name}.{number}"
            if path.is_file() and not path.is_symlink() and not path.name.startswith("."):
                path.rename(target)
                if self.part == Path(path.name):
                    self.part = Path(target.name)
        shutil.rmtree(self.folder, ignore_errors=True)
        self.folder = self.home

    def end(self, wait):
        """Lets rz end (waiting up to wait seconds); returns the line that says
        what came of it. Every file rz wrote is given plain permissions (0644
        less the umask), whatever mode the sender named. A broken transfer
        leaves none of its files but the part of the one it was on, held as
        self.part in case the BBS sends it again (never after a hang-up)."""
        self.settle(wait)
        if self.running:  # the sender has gone quiet for good
            self.process.kill()
        status = self.process.wait()
        self.reader.join(5)
        if status != 0 and not self.stopped and self.size and self.got == self.size:
            status = 0  # rz had the whole file, and waited only for the sender's last word
        changed = self.make_plain()
        said = self.said.decode("utf-8", "replace")
        if status == 0 and not self.stopped:
            if self.resuming and self.resuming not in changed:
                (self.folder / self.resuming).unlink(missing_ok=True)  # another file came
            if not changed:
                return f"[zmodem] nothing received: {self.why_nothing(said)}"
            return "\r\n".join(f"[zmodem] received {printable(str(path))} "
                               f"({(self.folder / path).stat().st_size} bytes) in "
                               f"{printable(str(self.home))}" for path in changed)
        broken = [path for path in changed if path not in self.before and path not in self.whole]
        if self.resuming and self.resuming not in broken and (self.folder / self.resuming).exists():
            broken.append(self.resuming)
        if broken and self.stopped != HUNG_UP_WHY and "Security Violation" not in said:
            self.part = broken.pop(0)
        for path in broken:  # the file a broken transfer was on is no file
            (self.folder / path).unlink(missing_ok=True)
        if not self.stopped:
            self.telnet.send_binary(ABORT)  # so that the sender need not wait for rz
        if "Security Violation" in said:
            return (f"[zmodem] rz refused the name {self.name}: it leads out of the folder or "
                    "names a hidden file; no file kept")
        why = self.stopped or f"rz exit status {status}"
        if self.part:
            return (f"[zmodem] transfer broken off ({why}): "
                    f"{(self.folder / self.part).stat().st_size} bytes of "
                    f"{printable(str(self.part))} kept, in case the BBS sends it again")
        kept = [path for path in self.whole if (self.folder / path).exists()]
        if kept:
            return (f"[zmodem] transfer broken off ({why}): the file it was on is not kept; "
                    f"kept whole before it: {printable(', '.join(map(str, kept)))}")
        return f"[zmodem] transfer broken off ({why}): no file kept"

    def make_plain(self):
        """Gives every file rz has written so far plain permissions (0644 less
        the umask); returns them, by their paths inside the folder."""
        changed = [path for path, stamp in file_stamps(self.folder).items()
                   if self.before.get(path) != stamp]
        for path in changed:
            try:
                os.chmod(self.folder / path, 0o644 & ~UMASK)
            except FileNotFoundError:
                pass  # rz has renamed or removed it since
        return changed

    def why_nothing(self, said):
        """What rz said about a transfer that wrote no file."""
        if match := re.search(r"file exists, skipped: ([^\r\n]+)", said):
            return (f"you have {printable(match[1])} already"
                    + (" (--protect)" if self.protect else ""))
        if match := re.search(r"remote command execution requested\s+rz: ([^\r\n]*)", said):
            return (f"the BBS asked rz to run a command ({printable(match[1])}), "
                    "which was not run")
        if match := re.search(r"cannot open ([^\r\n]+)", said):
            return f"rz could not write {printable(match[1])}"
        own = [line for line in re.split(r"[\r\n]+", said) if line.startswith("rz: ")]
        return printable(own[-1][4:]) if own else "the BBS sent no file"


class Call:
    def __init__(self, args):
        self.args = args
        self.keys_in = sys.stdin.buffer.fileno()
        self.screen_out = sys.stdout.buffer
        self.tty = os.isatty(self.keys_in)
        window = (lambda: os.get_terminal_size(sys.stdout.fileno())) \
            if os.isatty(sys.stdout.fileno()) else None
        self.sock = socket.create_connection(args.address, timeout=30)
        self.sock.setblocking(False)
        self.telnet = Telnet(self.sock, window)
        self.receiver = None
        self.resized = False   # the window has changed since the BBS was told
        self.draining = False  # rz has ended before the BBS left binary mode
        self.part = None       # a broken send's part, kept while the BBS may send it again
        self.since_break = bytearray()  # the BBS's text since that break, until it asks
        self.asked = False     # the BBS has asked whether to send it again
        self.stream = bytearray()  # received data that may begin a ZMODEM header

    def screen(self, text):
        self.screen_out.write(text.encode("utf-8", "replace") if isinstance(text, str)
                              else text)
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
        if self.part and not self.asked:
            self.watch_for_send_again(data)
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
        folder = self.args.folder
        folder.mkdir(parents=True, exist_ok=True)
        links = links_out(folder)
        if links:
            # rz would write through them, so that the BBS could reach beyond the folder.
            self.note(f"[zmodem] file refused: {printable(str(folder))} holds links that lead "
                      f"out of it ({printable(', '.join(str(p) for p in links[:3]))}); "
                      "remove them or choose another --folder")
            self.telnet.send_binary(ABORT)
            self.draining = self.telnet.binary_in
            return
        self.note(f"[zmodem] a file is coming; it goes to {printable(str(folder))} "
                  "(Ctrl-X cancels)")
        self.receiver = Receiver(self.telnet, folder, self.args.rz, self.args.protect,
                                 self.screen, resuming=self.part)
        self.part = None
        self.receiver.feed(rest)

    def end_receiving(self, wait=10):
        if not self.receiver:
            return
        line = self.receiver.finish(wait)
        self.part = self.receiver.part
        self.since_break.clear()
        self.asked = False
        self.receiver = None
        self.draining = self.telnet.binary_in
        self.note(line)

    def watch_for_send_again(self, data):
        """The part is kept while the BBS asks whether to send it again; a BBS
        that goes on to other lines has not asked, and the part goes."""
        self.since_break += data
        if SEND_AGAIN in self.since_break:
            self.asked = True
        elif self.since_break.count(b"\n") >= SEND_AGAIN_LINES:
            self.drop_part()

    def drop_part(self):
        if self.part:
            (self.args.folder / self.part).unlink(missing_ok=True)
            self.part = None
        self.asked = False

    def keys(self, keys):
        if HANG_UP in keys:
            raise EOFError
        if self.receiver:
            if CTRL_X in keys:
                self.receiver.stop("you cancelled it")
            return  # other keys would only disturb the stream
        if self.asked:
            answers = [key for key in keys.upper() if key in b"YN"]
            if answers and answers[0] == ord("N"):
                self.drop_part()
                self.note("[zmodem] the part of the broken send is removed")
            elif answers:
                self.asked = False  # kept for the send that comes
        self.telnet.send_keys(keys)

    def backed_up(self):
        """Whether what waits to go out (to the BBS, or to rz) is past its
        bound: the BBS is then not read until it has taken some."""
        return (len(self.telnet.out) > OUTPUT_BOUND
                or bool(self.receiver and len(self.receiver.to_rz) > OUTPUT_BOUND))

    def run(self):
        keys_open = True
        while True:
            receiver = self.receiver
            wait = 0.5
            if self.receiver:
                silent = time.monotonic() - self.receiver.heard
                if silent >= self.args.zmodem_wait:
                    self.receiver.stop(f"the BBS sent nothing for {self.args.zmodem_wait:g} s")
                    self.end_receiving()
                    continue
                wait = min(wait, self.args.zmodem_wait - silent)
            reading = [self.keys_in] if keys_open else []
            if not self.backed_up():
                reading.append(self.sock)
            if receiver and len(self.telnet.out) <= OUTPUT_BOUND:
                reading.append(receiver.process.stdout)  # rz's answers, and its end
            writing = [self.sock] if self.telnet.out else []
            if receiver and receiver.to_rz and receiver.running:
                writing.append(receiver.process.stdin)
            readable, writable, _ = select.select(reading, writing, [], wait)
            # Keys first: a hang-up is served whatever the BBS is doing.
            if self.keys_in in readable:
                keys = os.read(self.keys_in, 4096)
                if keys:
                    self.keys(keys)
                else:
                    keys_open = False  # the keys' pipe has ended; the call goes on
            if receiver and receiver.process.stdin in writable:
                receiver.flush()
            if self.resized:
                self.resized = False
                self.telnet.send_window()
            if self.sock in readable:
                try:
                    chunk = self.sock.recv(65536)
                except (BlockingIOError, InterruptedError):
                    chunk = None
                if chunk == b"":
                    self.end_receiving(BBS_GONE_WAIT)  # nothing more will come for rz
                    self.screen(bytes(self.stream))
                    return "the BBS closed the connection"
                for piece in self.telnet.decode(chunk or b""):
                    if piece is TEXT_AGAIN:
                        self.end_receiving()  # the send is over: what follows is text
                        self.draining = False
                    else:
                        self.take(piece)
            if receiver and receiver.process.stdout in readable and self.receiver is receiver:
                answer = os.read(receiver.process.stdout.fileno(), 65536)
                if answer:
                    self.telnet.send_binary(answer)
                else:
                    self.end_receiving()  # rz has ended
            if self.telnet.out:
                self.telnet.flush()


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
    parser.add_argument("--zmodem-wait", type=seconds, default=DEFAULT_ZMODEM_WAIT,
                        metavar="SECONDS",
                        help="how long a transfer may hear nothing from the BBS before it "
                             f"is given up (default {DEFAULT_ZMODEM_WAIT:g})")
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
        if call.receiver:  # a hang-up in a transfer: rz stops and its file goes
            call.receiver.stop(HUNG_UP_WHY)
            line = call.receiver.finish()
            call.screen(f"\r\n{line}")
        call.drop_part()  # no send again after the call
        try:
            call.telnet.flush()  # the abort, if the socket takes it now
        except OSError:
            pass
        call.sock.close()
    print(f"\r\nzenko call: {why}.")


if __name__ == "__main__":
    main()
