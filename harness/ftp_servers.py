"""Real FTP servers on 127.0.0.1 for the system tests, and their pytest fixtures.

Four servers behind one interface: vsftpd, pyftpdlib, ProFTPD and Pure-FTPd
(SERVER_KINDS), and five more (MORE_SERVER_KINDS): Twisted, aioftp, GridFTP, GNU
inetutils' ftpd and netkit's ftpd.

    server = start_server("proftpd", root, display_login=path)
    ... connect to server.host, server.port ...
    server.stop()

Each start picks a free control port and a free passive range, writes the
configuration into a scratch folder (which also gets the logs), starts the
server in a process group of its own and returns once the server's greeting
has been read from a real connection. stop() ends that process group by its
id. A server that cannot start raises ServerStartError with its log; nothing
is ever skipped.

vsftpd is installed by apt; ProFTPD and Pure-FTPd conflict with it as
packages, so harness/setup-peers unpacks them under build/peers/root.

Fixtures (import them into a test module):
    ftp_tree          the shared test tree (the sample archive plus a few
                      awkward names), root-owned, folders 755, files 644
    ftp_tree_files    {relative path: bytes} of every file in ftp_tree
    ftp_server        one running server per kind over ftp_tree, parametrised
    start_ftp_server  factory for a server with options, stopped after the test
"""

import ftplib
import os
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parent))
import make_sample  # noqa: E402

HOST = "127.0.0.1"
REPO = Path(__file__).resolve().parents[1]
PEERS_ROOT = REPO / "build" / "peers" / "root"
PASSIVE_PORT_COUNT = 40
START_TIMEOUT = 15.0
STOP_TIMEOUT = 5.0

# Ports are picked below the Linux ephemeral range (32768 and up), so an
# outgoing connection elsewhere on the machine cannot take one between the
# check and the server's bind.
PORT_LOW, PORT_HIGH = 20000, 32000


class ServerStartError(RuntimeError):
    pass


def _port_is_free(port):
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        try:
            s.bind((HOST, port))
        except OSError:
            return False
    return True


def free_port_block(count):
    """First port of `count` consecutive ports that are free on 127.0.0.1."""
    rng = random.SystemRandom()
    for _ in range(200):
        first = rng.randrange(PORT_LOW, PORT_HIGH - count)
        if all(_port_is_free(p) for p in range(first, first + count)):
            return first
    raise ServerStartError(f"no {count} consecutive free ports on {HOST}")


def listening_socket_inode(port):
    """The inode of the socket that listens on HOST:port, from /proc/net/tcp;
    None when nothing listens there."""
    local = "0100007F:%04X" % port  # 127.0.0.1 as the kernel writes it
    for line in Path("/proc/net/tcp").read_text().splitlines()[1:]:
        fields = line.split()
        if fields[1] == local and fields[3] == "0A":  # TCP_LISTEN
            return fields[9]
    return None


def read_reply(sock_file):
    """Reads one FTP reply, multi-line included; returns its lines as text.

    A multi-line reply starts with "NNN-" and ends with a line "NNN " of the
    same code; the lines between may start with anything (ProFTPD starts them
    with a space).
    """
    first = sock_file.readline()
    if not first:
        raise ConnectionError("connection closed before a reply")
    lines = [first.decode("latin-1").rstrip("\r\n")]
    match = re.match(r"(\d{3})([- ]?)", lines[0])
    if not match:
        raise ConnectionError(f"not an FTP reply: {lines[0]!r}")
    code, mark = match.groups()
    if mark == "-":
        while True:
            line = sock_file.readline()
            if not line:
                raise ConnectionError("connection closed inside a multi-line reply")
            text = line.decode("latin-1").rstrip("\r\n")
            lines.append(text)
            if text == code or text.startswith(code + " "):
                break
    return lines


def server_listing_bytes(server, directory="/"):
    """The LIST of directory as the server sends it, fetched by a client of
    our own (ftplib), to compare with what the door shows."""
    with ftplib.FTP() as ftp:
        ftp.connect(server.host, server.port, timeout=10)
        ftp.login()
        ftp.cwd(directory)
        chunks = []
        ftp.retrbinary("LIST", chunks.append)
    return b"".join(chunks)


def make_tree(root, files, links=None):
    """Writes a served tree: {relative path: bytes or str} (a path ending in
    "/" is an empty folder) and {link path: target} symbolic links. Folders get
    mode 755, files 644. Returns root."""
    root = Path(root)
    contents = {}
    folders = []
    for rel, data in files.items():
        if rel.endswith("/"):
            folders.append(rel)
        else:
            contents[rel] = data.encode("latin-1") if isinstance(data, str) else data
    make_sample.write_tree(root, contents)
    for rel in folders:
        (root / rel).mkdir(parents=True, exist_ok=True)
        os.chmod(root / rel, 0o755)
    for rel, target in (links or {}).items():
        link = root / rel
        link.parent.mkdir(parents=True, exist_ok=True)
        if link.is_symlink():
            link.unlink()
        link.symlink_to(target)
    return root


class FtpServer:
    """One running server. Subclasses say how to configure and start it."""

    kind = ""
    options = {}  # option name -> default
    messages_on_stdin = False

    def __init__(self, root, workdir, options):
        self.root = Path(root).resolve()
        self.workdir = Path(workdir)
        self.options = options
        self.host = HOST
        self.port = None
        self.passive_ports = None
        self.process = None
        self.greeting = None
        self.stderr_path = self.workdir / "server.out"
        self._made_workdir = False

    # -- the common interface ------------------------------------------------

    @classmethod
    def start(cls, root_folder, workdir=None, **options):
        unknown = set(options) - set(cls.options)
        if unknown:
            raise TypeError(f"{cls.kind} has no option {', '.join(sorted(unknown))}")
        merged = dict(cls.options, **options)
        made_workdir = workdir is None
        if made_workdir:
            workdir = tempfile.mkdtemp(prefix=f"zenko-{cls.kind}-")
        Path(workdir).mkdir(parents=True, exist_ok=True)
        server = cls(root_folder, workdir, merged)
        server._made_workdir = made_workdir
        server._start_with_retries()
        return server

    @property
    def pid(self):
        return self.process.pid if self.process else None

    def log_text(self):
        """Everything the server wrote: its own output and its log files."""
        parts = []
        for path in sorted(self.workdir.iterdir()):
            if path.suffix in (".out", ".log") and path.is_file():
                text = path.read_text("latin-1", errors="replace")
                parts.append(f"--- {path.name}\n{text}")
        return "\n".join(parts)

    def stop(self):
        """Ends the server and the session processes it forked, by group id."""
        self._end_process()
        if self._made_workdir:
            shutil.rmtree(self.workdir, ignore_errors=True)

    def _end_process(self):
        proc, self.process = self.process, None
        if proc is None:
            return
        if proc.poll() is None:
            self._signal_group(proc, signal.SIGTERM)
            try:
                proc.wait(STOP_TIMEOUT)
            except subprocess.TimeoutExpired:
                self._signal_group(proc, signal.SIGKILL)
                proc.wait(STOP_TIMEOUT)
        # Session processes may outlive the master (vsftpd leaves them to the
        # client); the group was made for this server alone. Wait until the
        # last has gone, so that the next test finds the ports free.
        self._signal_group(proc, signal.SIGKILL)
        deadline = time.monotonic() + STOP_TIMEOUT
        while self._group_exists(proc) and time.monotonic() < deadline:
            time.sleep(0.01)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def __repr__(self):
        return f"<{self.kind} {self.host}:{self.port} root={self.root}>"

    # -- the parts each server fills in ---------------------------------------

    def command(self):
        raise NotImplementedError

    def write_config(self):
        pass

    # -- start-up --------------------------------------------------------------

    @staticmethod
    def _group_exists(proc):
        try:
            os.killpg(proc.pid, 0)
        except ProcessLookupError:
            return False
        except PermissionError:
            pass
        return True

    @staticmethod
    def _signal_group(proc, sig):
        try:
            os.killpg(proc.pid, sig)
        except (ProcessLookupError, PermissionError):
            pass

    def _start_with_retries(self):
        # Another program may bind a port between our check and the server's
        # bind; the server then exits at once, and new ports are picked.
        last_error = None
        for _ in range(3):
            block = free_port_block(1 + PASSIVE_PORT_COUNT)
            self.port = block
            self.passive_ports = (block + 1, block + PASSIVE_PORT_COUNT)
            self.write_config()
            try:
                self._launch()
                return
            except ServerStartError as error:
                last_error = error
                self._end_process()
        raise last_error

    def _launch(self):
        with open(self.stderr_path, "ab") as out:
            self.process = subprocess.Popen(
                self.command(), stdout=out, stderr=out, cwd=self.workdir,
                stdin=out if self.messages_on_stdin else subprocess.DEVNULL,
                start_new_session=True)
        deadline = time.monotonic() + START_TIMEOUT
        while True:
            if self.process.poll() is not None:
                raise ServerStartError(
                    f"{self.kind} exited with status {self.process.returncode} "
                    f"before serving a greeting\n{self.log_text()}")
            try:
                greeting = self._read_greeting()
            except OSError:
                greeting = None
            if greeting is not None:
                # Another program may have taken the port first and greeted in
                # its place: the server is up only when the listener is its own.
                if not self._listener_is_ours():
                    raise ServerStartError(f"another program listens on {HOST}:{self.port}")
                self.greeting = greeting
                return
            if time.monotonic() > deadline:
                raise ServerStartError(
                    f"{self.kind} served no greeting on {HOST}:{self.port} "
                    f"within {START_TIMEOUT} s\n{self.log_text()}")
            time.sleep(0.05)

    def _listener_is_ours(self):
        """Whether a process of the server's own group holds the socket that
        listens on its port (from /proc)."""
        inode = listening_socket_inode(self.port)
        if inode is None:
            return False
        target = f"socket:[{inode}]"
        for entry in Path("/proc").iterdir():
            if not entry.name.isdigit():
                continue
            try:
                group = int((entry / "stat").read_text().rsplit(")", 1)[1].split()[2])
                if group == self.process.pid and any(
                        os.readlink(fd) == target for fd in (entry / "fd").iterdir()):
                    return True
            except (OSError, ValueError, IndexError):
                continue
        return False

    def _read_greeting(self):
        with socket.create_connection((HOST, self.port), timeout=5) as s:
            lines = read_reply(s.makefile("rb"))
            try:
                s.sendall(b"QUIT\r\n")
            except OSError:
                pass
        if not lines[-1].startswith("220"):
            raise ServerStartError(f"{self.kind} greeted with {lines!r}")
        return lines


class Vsftpd(FtpServer):
    """vsftpd, anonymous and read-only.

    no_anon_password: answer USER anonymous with 230 and ask no password.
    banner_file: a file whose lines become the greeting (220- lines and a
        bare "220 " at the end).
    extra: further configuration lines.
    """

    kind = "vsftpd"
    options = {"no_anon_password": False, "banner_file": None, "extra": ()}
    # It writes its fatal "500 OOPS" messages to descriptor 0, the control
    # connection when run from inetd.
    messages_on_stdin = True

    def write_config(self):
        low, high = self.passive_ports
        lines = [
            "listen=YES", "listen_ipv6=NO", f"listen_address={HOST}",
            f"listen_port={self.port}", "background=NO",
            "anonymous_enable=YES", "local_enable=NO", "write_enable=NO",
            f"anon_root={self.root}",
            "pasv_enable=YES", f"pasv_address={HOST}",
            f"pasv_min_port={low}", f"pasv_max_port={high}",
            "connect_from_port_20=NO", "secure_chroot_dir=/var/run/vsftpd/empty",
            "seccomp_sandbox=NO", "max_clients=50", "max_per_ip=50",
            # The protocol log: every command and reply, for failing tests.
            "xferlog_enable=YES", "xferlog_std_format=NO", "log_ftp_protocol=YES",
            f"vsftpd_log_file={self.workdir / 'vsftpd.log'}",
        ]
        if self.options["no_anon_password"]:
            lines.append("no_anon_password=YES")
        if self.options["banner_file"]:
            lines.append(f"banner_file={Path(self.options['banner_file']).resolve()}")
        if os.geteuid() != 0:
            # Without this a non-root vsftpd exits at once with status 2.
            lines.append("run_as_launching_user=YES")
        lines.extend(self.options["extra"])
        self.config_path = self.workdir / "vsftpd.conf"
        self.config_path.write_text("\n".join(lines) + "\n")
        os.chmod(self.config_path, 0o600)

    def command(self):
        return [shutil.which("vsftpd") or "/usr/sbin/vsftpd", str(self.config_path)]


class Pyftpdlib(FtpServer):
    """pyftpdlib's stand-alone anonymous server (Debian's, under /usr/bin/python3).

    nat_address: the address its 227 replies name (it still listens on
        127.0.0.1), e.g. "127.0.0.2".
    """

    kind = "pyftpdlib"
    options = {"nat_address": None}

    def command(self):
        low, high = self.passive_ports
        cmd = ["/usr/bin/python3", "-m", "pyftpdlib", "-i", HOST, "-p", str(self.port),
               "-d", str(self.root), "-r", f"{low}-{high}", "-D"]
        if self.options["nat_address"]:
            cmd += ["-n", self.options["nat_address"]]
        return cmd


class Proftpd(FtpServer):
    """ProFTPD (unpacked by setup-peers), standalone, anonymous and read-only.

    display_login: a file inside the served tree ("welcome.txt", or its full
        path) shown in a multi-line 230 after login; ProFTPD reads it after
        entering the anonymous root, so a file outside the tree is refused.
    display_chdir: a file name (".message") shown in a multi-line 250 when a
        folder that holds it is entered.
    extra: further configuration lines, at server level.
    """

    kind = "proftpd"
    options = {"display_login": None, "display_chdir": None, "extra": ()}
    binary = PEERS_ROOT / "usr" / "sbin" / "proftpd"

    def write_config(self):
        low, high = self.passive_ports
        w = self.workdir
        lines = [
            "ServerType standalone", 'ServerName "ZENKO test"',
            f"DefaultAddress {HOST}", "SocketBindTight on", f"Port {self.port}",
            "UseIPv6 off", "User nobody", "Group nogroup",
            f"PidFile {w / 'proftpd.pid'}", f"ScoreboardFile {w / 'proftpd.scoreboard'}",
            f"DelayTable {w / 'proftpd.delay'}", f"SystemLog {w / 'proftpd.log'}",
            "WtmpLog off", "TransferLog none", "UseReverseDNS off",
            f"PassivePorts {low} {high}", "RequireValidShell off",
            "MaxInstances 50",
            f"ExtendedLog {w / 'commands.log'} ALL",
        ]
        lines.extend(self.options["extra"])
        lines += [
            f"<Anonymous {self.root}>",
            "  User ftp", "  Group nogroup", "  UserAlias anonymous ftp",
        ]
        if self.options["display_login"]:
            lines.append(f"  DisplayLogin {self._path_in_tree(self.options['display_login'])}")
        if self.options["display_chdir"]:
            lines.append(f"  DisplayChdir {self.options['display_chdir']}")
        lines += ["  <Limit WRITE>", "    DenyAll", "  </Limit>", "</Anonymous>"]
        self.config_path = w / "proftpd.conf"
        self.config_path.write_text("\n".join(lines) + "\n")

    def _path_in_tree(self, name):
        path = Path(name)
        if not path.is_absolute():
            return "/" + path.as_posix()
        try:
            return "/" + path.resolve().relative_to(self.root).as_posix()
        except ValueError:
            raise ValueError(f"display_login {name} is outside the served tree {self.root}")

    def command(self):
        _require_unpacked(self.binary)
        return [str(self.binary), "-n", "-c", str(self.config_path)]


class PureFtpd(FtpServer):
    """Pure-FTPd (unpacked by setup-peers), anonymous only, no uploads.

    Its anonymous root is always the home of the user ftp (/srv/ftp), so it
    runs in a private mount namespace in which the served tree is bound over
    /srv/ftp; the system's /srv/ftp is never touched.
    """

    kind = "pure-ftpd"
    options = {}
    binary = PEERS_ROOT / "usr" / "sbin" / "pure-ftpd"

    def command(self):
        _require_unpacked(self.binary)
        low, high = self.passive_ports
        home = Path(os.path.expanduser("~ftp"))
        server = (f"exec {self.binary} -S {HOST},{self.port} -e -i -H -4 "
                  f"-p {low}:{high} -c 50 -C 50")
        script = (f"mount --make-rprivate / && mount --bind '{self.root}' '{home}' "
                  f"&& {server}")
        return ["unshare", "-m", "sh", "-c", script]


PEER_SCRIPTS = Path(__file__).resolve().parent / "peers"


class TwistedFtp(FtpServer):
    """Twisted's anonymous FTP service (python3-twisted), read-only."""

    kind = "twisted"

    def command(self):
        low, high = self.passive_ports
        return ["/usr/bin/python3", str(PEER_SCRIPTS / "twisted_ftpd.py"), str(self.root),
                str(self.port), str(low), str(high)]


class Aioftp(FtpServer):
    """aioftp's stand-alone server (python3-aioftp), one anonymous user."""

    kind = "aioftp"

    def command(self):
        return ["/usr/bin/python3", "-m", "aioftp", "--host", HOST, "--port", str(self.port),
                "-d", str(self.root), "--family", "ipv4", "-q"]


class GridFtp(FtpServer):
    """The GridFTP server (unpacked by setup-peers), anonymous as nobody; its
    folders are the machine's own, starting at the served tree."""

    kind = "gridftp"
    binary = PEERS_ROOT / "usr" / "sbin" / "globus-gridftp-server"

    def command(self):
        _require_unpacked(self.binary)
        low, high = self.passive_ports
        return [str(self.binary), "-aa", "-anonymous-user", "nobody", "-p", str(self.port),
                "-control-interface", HOST, "-data-interface", HOST,
                "-port-range", f"{low},{high}", "-home-dir", str(self.root),
                "-s", "-exec", str(self.binary), "-l", str(self.workdir / "gridftp.log")]


class InetdFtpd(FtpServer):
    """An ftpd of one process per connection (unpacked by setup-peers), started
    for each connection by peers/inetd_loop.py. Its anonymous root is the home
    of the user ftp, into which it chroots: it runs in a private mount namespace
    whose /etc/passwd names the served tree as that home, and the tree gets the
    static ls it runs there (bin/ls). It shows etc/motd at login and a folder's
    .message at CWD."""

    binary = None
    arguments = ()

    def write_config(self):
        lines = []
        for line in Path("/etc/passwd").read_text().splitlines():
            fields = line.split(":")
            if fields[0] == "ftp" and len(fields) == 7:
                fields[5] = str(self.root)
                line = ":".join(fields)
            lines.append(line)
        (self.workdir / "passwd").write_text("\n".join(lines) + "\n")
        ls = self.root / "bin" / "ls"
        if not ls.exists():
            ls.parent.mkdir(parents=True, exist_ok=True)
            shutil.copy(PEERS_ROOT / "bin" / "busybox", ls)
            os.chmod(ls, 0o755)

    def mounts(self):
        return [f"mount --bind '{self.workdir / 'passwd'}' /etc/passwd"]

    def command(self):
        _require_unpacked(self.binary)
        _require_unpacked(PEERS_ROOT / "bin" / "busybox")
        loop = (f"exec /usr/bin/python3 '{PEER_SCRIPTS / 'inetd_loop.py'}' {self.port} "
                f"'{self.binary}' " + " ".join(self.arguments))
        script = " && ".join(["mount --make-rprivate /", *self.mounts(), loop])
        return ["unshare", "-m", "sh", "-c", script]


class InetutilsFtpd(InetdFtpd):
    """GNU inetutils' ftpd, anonymous only."""

    kind = "inetutils-ftpd"
    binary = PEERS_ROOT / "usr" / "sbin" / "ftpd"
    arguments = ("-A",)


class NetkitFtpd(InetdFtpd):
    """netkit's ftpd (ftpd-ssl); its PAM service ftp lets pam_ftp log the
    anonymous user in (a pam.d of its own is bound over the system's)."""

    kind = "netkit-ftpd"
    binary = PEERS_ROOT / "usr" / "sbin" / "in.ftpd"

    def write_config(self):
        super().write_config()
        pam = self.workdir / "pam.d"
        if not pam.exists():
            shutil.copytree("/etc/pam.d", pam)
        (pam / "ftp").write_text("auth sufficient pam_ftp.so\nauth required pam_unix.so\n"
                                 "account required pam_permit.so\n"
                                 "session required pam_permit.so\n")

    def mounts(self):
        return super().mounts() + [f"mount --bind '{self.workdir / 'pam.d'}' /etc/pam.d"]


def _require_unpacked(binary):
    if not binary.exists():
        raise ServerStartError(
            f"{binary} is missing: run harness/setup-peers (as root) first")


SERVERS = {cls.kind: cls for cls in (Vsftpd, Pyftpdlib, Proftpd, PureFtpd)}
SERVER_KINDS = tuple(SERVERS)
# Servers the door meets less often, each with its oddities; the tests of the
# door's whole visit run with them, and skip one that cannot start here.
MORE_SERVERS = {cls.kind: cls for cls in (TwistedFtp, Aioftp, GridFtp, InetutilsFtpd,
                                          NetkitFtpd)}
MORE_SERVER_KINDS = tuple(MORE_SERVERS)
SERVERS.update(MORE_SERVERS)


def start_server(kind, root_folder, workdir=None, **options):
    """Starts the server of this kind serving root_folder; see the classes."""
    return SERVERS[kind].start(root_folder, workdir=workdir, **options)


# -- the shared test tree -------------------------------------------------------

# Beside the sample archive: files whose names or contents trip up clients.
EXTRA_FILES = {
    "extra/empty.txt": b"",
    "extra/all-bytes.bin": bytes(range(256)) * 4,
    "extra/name with spaces.txt": b"a name with spaces\r\n",
    "extra/a-rather-long-file-name.tar.gz": b"\x1f\x8b" + bytes(100),
    "extra/lone-cr-lf.txt": b"one\rtwo\nthree\r\n\r\nfour",
    "extra/empty-folder/": None,
}
EXTRA_LINKS = {"extra/readme-link": "../README.TXT"}


def build_test_tree(root):
    """Writes the shared test tree into root; returns {relative path: bytes}."""
    contents = make_sample.make_sample(root)
    make_tree(root, EXTRA_FILES, EXTRA_LINKS)
    contents.update({k: v for k, v in EXTRA_FILES.items() if v is not None})
    return contents


def walkable_folder(prefix):
    """A new empty folder under the system's temporary folder that every
    server's ftp user can reach: ProFTPD enters its anonymous root as that
    user, so no folder on the way may be private (pytest's tmp_path is)."""
    path = Path(tempfile.mkdtemp(prefix=prefix))
    os.chmod(path, 0o755)
    return path


def _chown_to_root(root):
    if os.geteuid() == 0:
        for path in [root, *root.rglob("*")]:
            os.lchown(path, 0, 0)


@pytest.fixture(scope="session")
def ftp_tree():
    base = walkable_folder("zenko-ftp-tree-")
    root = base / "root"
    build_test_tree(root)
    _chown_to_root(root)
    yield root
    shutil.rmtree(base, ignore_errors=True)


@pytest.fixture(scope="session")
def ftp_tree_files(ftp_tree):
    return {path.relative_to(ftp_tree).as_posix(): path.read_bytes()
            for path in sorted(ftp_tree.rglob("*"))
            if path.is_file() and not path.is_symlink()}


@pytest.fixture
def served_folder():
    """An empty folder for a tree of the test's own (see make_tree), which
    every server can serve; removed after the test."""
    base = walkable_folder("zenko-ftp-own-")
    yield base
    shutil.rmtree(base, ignore_errors=True)


@pytest.fixture(scope="session", params=SERVER_KINDS)
def ftp_server(request, ftp_tree, tmp_path_factory):
    workdir = tmp_path_factory.mktemp(f"server-{request.param}")
    server = start_server(request.param, ftp_tree, workdir=workdir)
    yield server
    server.stop()


@pytest.fixture
def start_ftp_server(ftp_tree, tmp_path):
    """start_ftp_server(kind, root=None, **options): a server over root (the
    shared tree by default), stopped when the test ends."""
    started = []

    def start(kind, root=None, **options):
        workdir = tmp_path / f"server-{kind}-{len(started)}"
        server = start_server(kind, root or ftp_tree, workdir=workdir, **options)
        started.append(server)
        return server

    yield start
    for server in started:
        server.stop()
