"""The scripted FTP server, driven by Python's ftplib and by bare sockets."""

import ftplib
import io
import re
import socket
import time

import pytest

from scripted_ftp import (
    Accept, Close, CloseData, Delay, Expect, Pasv, ScenarioError, ScriptedFtpServer,
    Send, SendData, WaitDataClose, login_and_list, parse_scenario, unescape,
)

LISTING = (b"drwxr-xr-x    2 0        0            4096 Oct 21  1996 docs\r\n"
           b"-rw-r--r--    1 0        0             258 Oct 02  1996 README\r\n")
PAYLOAD = bytes(range(256)) * 20

FTPLIB_VISIT = r"""
# What ftplib does for login(), pwd(), dir() and retrbinary().
[server]
reply 220 Scripted.
expect USER anonymous
reply 331 Password?
expect-prefix PASS\s
reply 230 In.
expect PWD
reply 257 "/pub" is the current directory
expect TYPE A
reply 200 A.
expect PASV
pasv
expect LIST
accept
reply 150 Listing.
data-line drwxr-xr-x    2 0        0            4096 Oct 21  1996 docs
data-line -rw-r--r--    1 0        0             258 Oct 02  1996 README
close-data
reply 226 Done.
"""


def control_to(server):
    sock = socket.create_connection((server.host, server.port), timeout=10)
    return sock, sock.makefile("rb")


def finish(server, client=None):
    """Closes the client's control connection, then checks the script ran."""
    if isinstance(client, socket.socket):
        # A makefile() reader would keep the descriptor open after close().
        client.shutdown(socket.SHUT_RDWR)
    if client is not None:
        client.close()
    assert server.wait(15), server.describe()
    server.check()


def test_a_visit_with_ftplib_is_recorded_byte_for_byte():
    # ftplib asks for type A without the format parameter.
    steps = login_and_list(b"220 Scripted.", "/pub", "TYPE A") + [
        Send(b"150 Listing.\r\n"),
        SendData(LISTING), CloseData(), Send(b"226 Done.\r\n"),
        Expect("TYPE I"), Send(b"200 I.\r\n"),
        Expect("PASV"), Pasv(b"227 Entering Passive Mode ({h1},{h2},{h3},{h4},{p1},{p2})\r\n"),
        Expect("RETR pub/data.bin"), Accept(),
        Send(b"150 Opening.\r\n"), SendData(PAYLOAD), CloseData(), Send(b"226 Done.\r\n"),
        Expect("QUIT"), Send(b"221 Bye.\r\n"),
    ]
    with ScriptedFtpServer(steps) as server:
        client = ftplib.FTP()
        assert client.connect(server.host, server.port, timeout=10) == "220 Scripted."
        client.login()
        assert client.pwd() == "/pub"
        lines = []
        client.dir(lines.append)
        assert lines == LISTING.decode().splitlines()
        received = io.BytesIO()
        client.retrbinary("RETR pub/data.bin", received.write)
        assert received.getvalue() == PAYLOAD
        client.quit()
        finish(server)
        assert server.transcript == [
            b"USER anonymous\r\n", b"PASS anonymous@\r\n", b"PWD\r\n", b"TYPE A\r\n",
            b"PASV\r\n", b"LIST\r\n", b"TYPE I\r\n", b"PASV\r\n",
            b"RETR pub/data.bin\r\n", b"QUIT\r\n"]
        assert server.data_connections() == 2


def test_a_scenario_text_plays_to_ftplib():
    scenario = parse_scenario(FTPLIB_VISIT, "ftplib-visit")
    assert scenario.description == "What ftplib does for login(), pwd(), dir() and retrbinary()."
    with ScriptedFtpServer(scenario) as server:
        client = ftplib.FTP()
        client.connect(server.host, server.port, timeout=10)
        client.login(passwd="zenko@example.org")
        assert client.pwd() == "/pub"
        lines = []
        client.dir(lines.append)
        assert lines == LISTING.decode().splitlines()
        finish(server, client)
        assert server.commands[:2] == ["USER anonymous", "PASS zenko@example.org"]


def test_reply_split_across_sends_and_replies_joined_in_one():
    steps = [Send(b"220-Wel"), Delay(0.3), Send(b"come\r\n220 Ready.\r\n230 Also this.\r\n")]
    with ScriptedFtpServer(steps) as server:
        sock, _ = control_to(server)
        first = sock.recv(4096)
        rest = b""
        while len(rest) < 31:
            rest += sock.recv(4096)
        assert first == b"220-Wel"
        assert rest == b"come\r\n220 Ready.\r\n230 Also this.\r\n"
        finish(server, sock)


def test_a_reply_line_longer_than_4096_bytes_is_sent_whole():
    long_line = "220-" + "0123456789" * 500
    scenario = parse_scenario(
        "[server]\nreply 220-%repeat[500 x 0123456789]%\nreply 220 Ready.\n")
    with ScriptedFtpServer(scenario) as server:
        client = ftplib.FTP()
        welcome = client.connect(server.host, server.port, timeout=10)
        assert welcome == long_line + "\n220 Ready."
        assert len(long_line) > 4096
        finish(server, client)


@pytest.mark.parametrize("sent, step, error", [
    (b"USER bob\r\n", Expect("USER anonymous"), "got b'USER bob\\r\\n'"),
    (b"USER anonymous\n", Expect("USER anonymous"), "got b'USER anonymous\\n'"),
    (b"USER anonymousX\r\n", Expect("USER anonymous"), "got"),
    (b"PASX x\r\n", Expect("PASS ", prefix=True), "got b'PASX x\\r\\n'"),
    (b"", Expect("USER anonymous", timeout=0.5), "no command within 0.5 s"),
])
def test_a_command_that_does_not_match_fails_the_script(sent, step, error):
    with ScriptedFtpServer([Send(b"220 Ready.\r\n"), step, Send(b"230 In.\r\n")]) as server:
        sock, replies = control_to(server)
        assert replies.readline() == b"220 Ready.\r\n"
        sock.sendall(sent)
        # The failed step closes the control connection; nothing after it is sent.
        assert replies.read() == b""
        assert server.wait(15)
        with pytest.raises(AssertionError, match=re.escape(error)):
            server.check()
        sock.close()


def test_commands_after_the_script_are_recorded_until_the_client_leaves():
    with ScriptedFtpServer([Send(b"220 Ready.\r\n")]) as server:
        sock, replies = control_to(server)
        replies.readline()
        sock.sendall(b"NOOP\r\nQU")
        time.sleep(0.2)
        sock.sendall(b"IT\r\nhalf a line")
        finish(server, sock)
        assert server.transcript == [b"NOOP\r\n", b"QUIT\r\n", b"half a line"]
        assert server.received() == b"NOOP\r\nQUIT\r\nhalf a line"


def test_pasv_naming_another_address_listens_on_loopback_only():
    steps = [Send(b"220 Ready.\r\n"), Expect("PASV"), Pasv(address="127.0.0.2"),
             Accept(), SendData(b"hello"), CloseData()]
    with ScriptedFtpServer(steps) as server:
        sock, replies = control_to(server)
        replies.readline()
        sock.sendall(b"PASV\r\n")
        reply = replies.readline()
        numbers = [int(n) for n in re.search(rb"\((.*)\)", reply).group(1).split(b",")]
        assert reply.startswith(b"227 Entering Passive Mode (127,0,0,2,")
        port = numbers[4] * 256 + numbers[5]
        with pytest.raises(ConnectionRefusedError):
            socket.create_connection(("127.0.0.2", port), timeout=5)
        data = socket.create_connection(("127.0.0.1", port), timeout=5)
        assert data.makefile("rb").read() == b"hello"
        data.close()
        finish(server, sock)


def passive_data(server, sock, replies):
    replies.readline()
    sock.sendall(b"PASV\r\n")
    numbers = re.findall(rb"\d+", replies.readline())[1:]
    port = int(numbers[4]) * 256 + int(numbers[5])
    return socket.create_connection((server.host, port), timeout=5)


def test_data_connection_reset():
    steps = [Send(b"220 Ready.\r\n"), Expect("PASV"), Pasv(), Accept(),
             Delay(0.2), CloseData(reset=True), Send(b"550 No such file.\r\n")]
    with ScriptedFtpServer(steps) as server:
        sock, replies = control_to(server)
        data = passive_data(server, sock, replies)
        with pytest.raises(ConnectionResetError):
            data.recv(10)
        assert replies.readline() == b"550 No such file.\r\n"
        data.close()
        finish(server, sock)


def test_data_kept_open_until_the_client_closes_it():
    steps = [Send(b"220 Ready.\r\n"), Expect("PASV"), Pasv(), Accept(),
             SendData(b"listing\r\n"), WaitDataClose(), Send(b"226 Now.\r\n")]
    with ScriptedFtpServer(steps) as server:
        sock, replies = control_to(server)
        data = passive_data(server, sock, replies)
        assert data.makefile("rb").read() == b"listing\r\n"  # the server's FIN
        sock.settimeout(0.5)
        with pytest.raises(socket.timeout):
            sock.recv(100)  # no 226 while the client's end is open
        data.close()
        sock.settimeout(10)
        assert replies.readline() == b"226 Now.\r\n"
        finish(server, sock)


def test_wait_data_close_fails_when_the_client_keeps_it_open():
    steps = [Send(b"220 Ready.\r\n"), Expect("PASV"), Pasv(), Accept(),
             WaitDataClose(timeout=0.5), Send(b"226 Never.\r\n")]
    with ScriptedFtpServer(steps) as server:
        sock, replies = control_to(server)
        data = passive_data(server, sock, replies)
        assert replies.read() == b""
        assert server.wait(15)
        with pytest.raises(AssertionError, match="kept the data connection open"):
            server.check()
        data.close()
        sock.close()


def test_close_ends_the_control_connection():
    with ScriptedFtpServer([Send(b"421 Going away.\r\n"), Close()]) as server:
        sock, replies = control_to(server)
        assert replies.read() == b"421 Going away.\r\n"
        finish(server, sock)


def test_one_script_per_connection_and_no_more_connections():
    first = [Send(b"220 First.\r\n"), Expect("QUIT"), Close()]
    second = [Send(b"220 Second.\r\n"), Expect("QUIT"), Close()]
    with ScriptedFtpServer(first, second) as server:
        for greeting in (b"220 First.\r\n", b"220 Second.\r\n"):
            sock, replies = control_to(server)
            assert replies.readline() == greeting
            sock.sendall(b"QUIT\r\n")
            assert replies.read() == b""
            sock.close()
        finish(server)
        assert server.transcript_of(1) == [b"QUIT\r\n"]
        with pytest.raises(ConnectionRefusedError):
            socket.create_connection((server.host, server.port), timeout=5)


@pytest.mark.parametrize("text, expected", [
    (r"220 Ready.", b"220 Ready."),
    (r"a\r\nb", b"a\r\nb"),
    (r"PASS\s", b"PASS "),
    (r"\x00\xff\t", b"\x00\xff\t"),
    (r"back\\r", b"back\\r"),
    ("%repeat[3 x ab]%!", b"ababab!"),
    ("%repeat[2 x a\\r\\n]%", b"a\r\na\r\n"),
])
def test_unescape(text, expected):
    assert unescape(text) == expected


@pytest.mark.parametrize("text, error", [
    ("reply 220 x\n", "text before the first section"),
    ("[server]\nshout 220\n", "unknown step"),
    ("[server]\ndelay soon\n", "needs a number"),
    ("[server]\nexpect\n", "needs a command"),
    ("[server]\naccept\n", "accepts with no pasv"),
    ("[server]\npasv\ndata x\n", "needs an accept"),
    ("[server]\npasv\naccept\nclose-data\ndata x\n", "needs an accept"),
    ("[caller]\nconnect\n", "no [server] section"),
    ("[server]\nreply 220\n[commands]\nQUIT\n[commands]\nQUIT\n", "second [commands]"),
    ("[server]\nreply 220\n[driver]\nconnect\n[driver]\nconnect\n", "second [driver]"),
    ("[server]\nreply 220\n[states]\nCS_GREETING CS_LOGGEDIN\n", "no state is named CS_LOGGEDIN"),
    ("[server]\nreply 220\n[states]\n4\n", "no state is named 4"),
    ("[server]\nreply 220\n[settings]\nReplyTimeout 2\n", "a setting is KEY=VALUE"),
    ("[server]\nreply 220\n[frames]\nstatus 220\n", "a frame is KIND PAYLOAD or no KIND"),
    ("[server]\nreply 220\n[frames]\nno status\n", "a frame is KIND PAYLOAD or no KIND"),
    ("[server]\nreply 220\n[final]\nstate CS_IDLE\n", "a final fact is KEY=VALUE"),
    ("[server]\nreply 220\n[final]\nstate=CS_IDLE\n[final]\n", "second [final]"),
])
def test_scenario_errors(text, error):
    with pytest.raises(ScenarioError, match=re.escape(error)):
        parse_scenario(text)


def test_scenario_sections():
    scenario = parse_scenario(
        "# Two connections.\n[server]\nreply 220 a\n[caller]\nconnect\n  keep  spaces \n"
        "[server]\nreply 220 b\n[commands]\nUSER anonymous\nCWD a\\x20b\n")
    assert len(scenario.scripts) == 2
    assert scenario.scripts[1] == [Send(b"220 b\r\n")]
    assert scenario.sections == {"caller": ["connect", "  keep  spaces "]}
    assert scenario.commands == [b"USER anonymous\r\n", b"CWD a b\r\n"]


def test_frames_and_final_keep_their_order_and_escapes():
    scenario = parse_scenario(
        "[server]\nreply 220\n[frames]\n1200202 USER anonymous\\r\\n\n1200207 \\s\n"
        "# a comment\nno 1200205\n[final]\nstate=CS_IDLE\nfile a.bin=data 1\nlog=x\\x3dy\n"
        "log=z\n")
    assert scenario.frames == [("1200202", "USER anonymous\r\n"), ("1200207", " "),
                               ("no", "1200205")]
    assert scenario.final == [("state", "CS_IDLE"), ("file a.bin", "data 1"), ("log", "x=y"),
                              ("log", "z")]


def test_a_scenario_is_a_whole_case():
    scenario = parse_scenario(
        "[server]\nreply 220 a\n[driver]\nconnect\n# a comment\nwait=CS_LIST_DONE,CS_FAILED\n"
        "[shown]\n220 a\nUSER anonymous\\r\\n\n continued\n"
        "[states]\nCS_GREETING CS_USER_SENT\nCS_FAILED\n[settings]\nReplyTimeout = 2\nDomain=\n")
    assert scenario.driver == ["connect", "wait=CS_LIST_DONE,CS_FAILED"]
    assert scenario.shown == ["220 a", "USER anonymous\r\n", " continued"]
    assert scenario.states == ["CS_GREETING", "CS_USER_SENT", "CS_FAILED"]
    assert scenario.settings == {"ReplyTimeout": "2", "Domain": ""}
    assert scenario.commands is None and scenario.sections == {}
