"""The real FTP server fixtures: each of the four serves the shared tree to a
passive-mode client on 127.0.0.1, byte for byte, and the options the door's
tests rely on give the replies they are meant to give."""

import ftplib
import io
import os
import re
import socket
import subprocess
import threading

import pytest

import ftp_servers
from ftp_servers import (  # noqa: F401  (fixtures)
    REPO, SERVER_KINDS, ServerStartError, make_tree, read_reply, start_server,
    ftp_server, ftp_tree, ftp_tree_files, served_folder, start_ftp_server,
)

RETRIEVED = ["pub/software/demo-data.bin", "extra/all-bytes.bin", "extra/empty.txt",
             "extra/lone-cr-lf.txt", "pub/docs/ftp-howto.txt", "extra/name with spaces.txt"]


def login(server):
    client = ftplib.FTP()
    client.connect(server.host, server.port, timeout=15)
    client.login()
    return client


class Control:
    """A bare control connection, to see replies exactly as they are sent."""

    def __init__(self, server):
        self.sock = socket.create_connection((server.host, server.port), timeout=15)
        self.file = self.sock.makefile("rb")
        self.greeting = read_reply(self.file)

    def ask(self, command):
        self.sock.sendall(command.encode("latin-1") + b"\r\n")
        return read_reply(self.file)

    def close(self):
        self.file.close()
        self.sock.close()


def passive_port(reply):
    numbers = re.search(r"(\d+),(\d+),(\d+),(\d+),(\d+),(\d+)", reply).groups()
    return ".".join(numbers[:4]), int(numbers[4]) * 256 + int(numbers[5])


def test_serves_listing_and_exact_files(ftp_server, ftp_tree_files):
    client = login(ftp_server)
    try:
        assert client.pwd() == "/"
        top = []
        client.dir(top.append)
        assert any(line.startswith("d") and line.endswith(" pub") for line in top), top
        assert any(line.startswith("-") and line.endswith(" README.TXT") for line in top), top

        extra = []
        client.dir("extra", extra.append)
        assert any(line.endswith(" name with spaces.txt") for line in extra), extra
        assert any(line.startswith("l") and "readme-link -> ../README.TXT" in line
                   for line in extra), extra

        for name in RETRIEVED:
            received = io.BytesIO()
            client.retrbinary(f"RETR {name}", received.write)
            assert received.getvalue() == ftp_tree_files[name], name
    finally:
        client.quit()


def test_seven_sessions_at_once(ftp_server):
    # The door serves up to seven callers at the same time, each with its own
    # control and data connection to the server.
    results, errors = [], []

    def visit():
        try:
            client = login(ftp_server)
            results.append(sorted(client.nlst("pub")))
            client.quit()
        except Exception as error:
            errors.append(repr(error))

    threads = [threading.Thread(target=visit) for _ in range(7)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(30)
    assert not errors
    assert len(results) == 7 and all(r == results[0] for r in results)
    assert any(name.endswith("software") for name in results[0])


# The replies the door's tests count on, as each server gives them here.
TYPE_A_N_REPLY = {"vsftpd": "200", "pyftpdlib": "504", "proftpd": "200", "pure-ftpd": "200"}


def test_type_a_n_and_passive_address(ftp_server):
    control = Control(ftp_server)
    try:
        control.ask("USER anonymous")
        control.ask("PASS zenko@example.org")
        assert control.ask("TYPE A N")[-1][:3] == TYPE_A_N_REPLY[ftp_server.kind]
        reply = control.ask("PASV")[-1]
        address, port = passive_port(reply)
        assert reply.startswith("227 ") and address == "127.0.0.1"
        low, high = ftp_server.passive_ports
        assert low <= port <= high
    finally:
        control.close()


def test_missing_file_gets_550_on_control(ftp_server):
    control = Control(ftp_server)
    try:
        control.ask("USER anonymous")
        control.ask("PASS zenko@example.org")
        control.ask("TYPE I")
        _, port = passive_port(control.ask("PASV")[-1])
        data = socket.create_connection((ftp_server.host, port), timeout=15)
        try:
            assert control.ask("RETR no-such-file.bin")[-1].startswith("550")
        finally:
            data.close()
    finally:
        control.close()


def test_vsftpd_login_without_password_and_banner(start_ftp_server, tmp_path):
    banner = tmp_path / "banner.txt"
    banner.write_text("Welcome to the test archive\nSecond line\n")
    server = start_ftp_server("vsftpd", no_anon_password=True, banner_file=banner)
    assert server.greeting == ["220-Welcome to the test archive", "220-Second line", "220 "]
    control = Control(server)
    try:
        assert control.ask("USER anonymous")[0].startswith("230")
        assert control.ask("PWD") == ['257 "/" is the current directory']
    finally:
        control.close()


def test_proftpd_display_login_and_chdir(start_ftp_server, served_folder):
    root = make_tree(served_folder / "root", {
        "welcome.txt": "Welcome, archive user.\nLine two.\n",
        "pub/.message": "This is pub.\nIt holds nothing.\n",
        "pub/file.txt": "x\n",
    })
    server = start_ftp_server("proftpd", root, display_login="welcome.txt",
                              display_chdir=".message")
    control = Control(server)
    try:
        control.ask("USER anonymous")
        assert control.ask("PASS zenko@example.org") == [
            "230-Welcome, archive user.", " Line two.",
            "230 Anonymous access granted, restrictions apply"]
        assert control.ask("CWD pub") == [
            "250-This is pub.", " It holds nothing.", "250 CWD command successful"]
    finally:
        control.close()


def test_proftpd_refuses_a_login_file_outside_the_tree(start_ftp_server, tmp_path):
    outside = tmp_path / "welcome.txt"
    outside.write_text("never shown\n")
    with pytest.raises(ValueError, match="outside the served tree"):
        start_ftp_server("proftpd", display_login=outside)


def test_pyftpdlib_advertises_another_address(start_ftp_server):
    server = start_ftp_server("pyftpdlib", nat_address="127.0.0.2")
    control = Control(server)
    try:
        control.ask("USER anonymous")
        control.ask("PASS zenko@example.org")
        control.ask("TYPE I")
        address, port = passive_port(control.ask("PASV")[-1])
        assert address == "127.0.0.2"
        # It still listens on 127.0.0.1 only: a client that follows the 227
        # gets nowhere, one that keeps to the control address gets the file.
        with pytest.raises(ConnectionRefusedError):
            socket.create_connection(("127.0.0.2", port), timeout=5).close()
        data = socket.create_connection((server.host, port), timeout=15)
        assert control.ask("RETR README.TXT")[0][:3] in ("125", "150")
        received = b""
        while chunk := data.recv(65536):
            received += chunk
        data.close()
        assert received == (server.root / "README.TXT").read_bytes()
    finally:
        control.close()


@pytest.mark.parametrize("kind", SERVER_KINDS)
def test_stop_ends_server_and_sessions(kind, ftp_tree, tmp_path):
    server = start_server(kind, ftp_tree, workdir=tmp_path / "work")
    pid = server.pid
    session = login(server)  # a session process of its own on the forking servers
    server.stop()
    assert server.pid is None
    with pytest.raises(ProcessLookupError):
        os.killpg(pid, 0)
    with pytest.raises(OSError):
        socket.create_connection((server.host, server.port), timeout=5).close()
    session.close()


@pytest.mark.parametrize("kind, options", [
    ("vsftpd", {"extra": ["no_such_setting=YES"]}),
    ("proftpd", {"extra": ["IdentLookups off"]}),
])
def test_a_server_that_cannot_start_fails_with_its_log(kind, options, ftp_tree, tmp_path):
    with pytest.raises(ServerStartError) as failure:
        start_server(kind, ftp_tree, workdir=tmp_path / "work", **options)
    message = str(failure.value)
    assert "exited with status" in message
    assert options["extra"][0].split()[0].split("=")[0] in message


@pytest.mark.parametrize("kind", SERVER_KINDS)
def test_a_port_another_program_took_is_not_taken_for_the_server(kind, ftp_tree, tmp_path,
                                                                   monkeypatch):
    # Another program takes the picked port between the check and the server's
    # bind, and greets there: the start goes on to other ports, and the server
    # that comes up is the one started.
    other = socket.socket()
    other.bind(("127.0.0.1", 0))
    other.listen()
    taken = other.getsockname()[1]

    def greet():
        while True:
            try:
                connection, _ = other.accept()
            except OSError:
                return
            connection.sendall(b"220 Another program.\r\n")
            connection.close()

    threading.Thread(target=greet, daemon=True).start()
    blocks = iter([taken])
    real_block = ftp_servers.free_port_block
    monkeypatch.setattr(ftp_servers, "free_port_block",
                        lambda count: next(blocks, None) or real_block(count))
    try:
        server = start_server(kind, ftp_tree, workdir=tmp_path / "work")
        try:
            assert server.port != taken
            assert server.greeting != ["220 Another program."]
            login(server).close()
        finally:
            server.stop()
    finally:
        other.close()


@pytest.mark.parametrize("kind", SERVER_KINDS)
def test_unknown_option_is_refused(kind, ftp_tree):
    with pytest.raises(TypeError, match="no option"):
        start_server(kind, ftp_tree, no_such_option=True)


def test_served_tree_is_root_owned_and_read_only(ftp_tree):
    for path in [ftp_tree, *ftp_tree.rglob("*")]:
        info = path.lstat()
        if os.geteuid() == 0:
            assert (info.st_uid, info.st_gid) == (0, 0), path
        if path.is_symlink():
            continue
        assert oct(info.st_mode & 0o7777) == ("0o755" if path.is_dir() else "0o644"), path
    # Every folder up to / can be walked by the servers' unprivileged users.
    for folder in ftp_tree.parents:
        assert folder.stat().st_mode & 0o005 == 0o005, folder


def test_setup_peers_is_idempotent():
    script = str(REPO / "harness" / "setup-peers")
    if os.geteuid() != 0:
        pytest.fail("setup-peers installs packages and must run as root")
    first = subprocess.run([script], capture_output=True, text=True, timeout=280)
    assert first.returncode == 0, first.stderr
    second = subprocess.run([script], capture_output=True, text=True, timeout=280)
    assert second.returncode == 0, second.stderr
    # Nothing is downloaded, unpacked or installed the second time.
    assert second.stdout.splitlines() == [line for line in second.stdout.splitlines()
                                          if line.startswith("setup-peers: ready:")]
    assert "ProFTPD Version" in second.stdout
