"""Every scenario file in scenarios/ loads and plays: a bare-socket client
that follows the file's own script sends the expected commands, opens the data
connections, and must see the server send exactly the file's bytes."""

import re
import socket
import threading

import pytest

from scripted_ftp import (
    Accept, CloseData, Expect, Pasv, Quiet, ScriptedFtpServer, Send, SendData, WaitDataClose,
    load_scenario, scenario_names,
)

_227_NUMBERS = re.compile(rb"227[^\r\n]*?(\d+),(\d+),(\d+),(\d+),(\d+),(\d+)[^\r\n]*\r\n")


class Reader(threading.Thread):
    """Collects what arrives on a socket until the peer closes or resets it."""

    def __init__(self, sock):
        super().__init__(daemon=True)
        self.sock = sock
        self.bytes = bytearray()
        self.reset = False
        self.ended = False
        self.changed = threading.Condition()
        self.start()

    def run(self):
        try:
            while chunk := self.sock.recv(65536):
                with self.changed:
                    self.bytes += chunk
                    self.changed.notify_all()
        except ConnectionResetError:
            self.reset = True
        except OSError:
            pass
        with self.changed:
            self.ended = True
            self.changed.notify_all()

    def wait_for(self, predicate, timeout=10):
        with self.changed:
            assert self.changed.wait_for(lambda: predicate(bytes(self.bytes)) or self.ended,
                                         timeout), "nothing more arrived"
            return predicate(bytes(self.bytes))


def expected_control_bytes(script):
    """A pattern for the bytes the script sends: literal bytes, with each 227
    filled in from its template (the port is not known in advance)."""
    pattern = b""
    for step in script:
        if isinstance(step, Send):
            pattern += re.escape(step.data)
        elif isinstance(step, Pasv):
            template = re.escape(step.template)
            for n, part in enumerate(step.address.split("."), 1):
                template = template.replace(re.escape(b"{h%d}" % n), part.encode())
            for key in (b"{p1}", b"{p2}", b"{port}"):
                template = template.replace(re.escape(key), rb"\d+")
            pattern += template
    return pattern


def play(scenario):
    script = scenario.scripts[0]
    sent = []
    data_readers, data_expected = [], []
    with ScriptedFtpServer(scenario) as server:
        control = socket.create_connection((server.host, server.port), timeout=10)
        replies = Reader(control)
        pasv_seen = 0
        quiet = False
        for number, step in enumerate(script):
            if isinstance(step, Quiet):
                quiet = True
            elif isinstance(step, Expect):
                if quiet:
                    # A client that waits: the next command only after the
                    # server's replies up to here have come.
                    before = expected_control_bytes(script[:number])
                    assert replies.wait_for(lambda b: re.match(before, b) is not None)
                    quiet = False
                # The file's own command where it has one (a password), else
                # the text the step expects.
                if scenario.commands is not None and len(sent) < len(scenario.commands):
                    command = scenario.commands[len(sent)]
                else:
                    command = (step.text.encode("latin-1") + (b"x" if step.prefix else b"")
                               + b"\r\n")
                control.sendall(command)
                sent.append(command)
            elif isinstance(step, Pasv):
                pasv_seen += 1
            elif isinstance(step, Accept):
                count = pasv_seen
                assert replies.wait_for(lambda b: len(_227_NUMBERS.findall(b)) >= count)
                numbers = [int(n) for n in _227_NUMBERS.findall(bytes(replies.bytes))[count - 1]]
                # The data connection goes to the control connection's address.
                data = socket.create_connection((server.host, numbers[4] * 256 + numbers[5]),
                                                timeout=10)
                data_readers.append(Reader(data))
                data_expected.append(b"")
            elif isinstance(step, SendData):
                data_expected[-1] += step.data
            elif isinstance(step, WaitDataClose):
                reader = data_readers[-1]
                reader.wait_for(lambda b: False)
                reader.sock.close()
        if scenario.commands is not None:
            for command in scenario.commands[len(sent):]:
                control.sendall(command)
                sent.append(command)
        replies.wait_for(lambda b: re.fullmatch(expected_control_bytes(script), b) is not None)
        control.shutdown(socket.SHUT_RDWR)
        control.close()
        assert server.wait(20), server.describe()
        server.check()
        transcript = server.transcript
    for reader in data_readers:
        reader.join(10)
        reader.sock.close()
    return sent, transcript, replies, data_readers, data_expected


def test_there_are_scenarios():
    assert "login-list" in scenario_names()


@pytest.mark.parametrize("name", scenario_names())
def test_scenario_file_plays(name):
    scenario = load_scenario(name)
    script = scenario.scripts[0]
    sent, transcript, replies, data_readers, data_expected = play(scenario)

    assert transcript == sent
    assert re.fullmatch(expected_control_bytes(script), bytes(replies.bytes)), bytes(replies.bytes)
    assert [bytes(r.bytes) for r in data_readers] == data_expected
    resets = [s.reset for s in script if isinstance(s, CloseData)]
    assert any(r.reset for r in data_readers) == any(resets)
    if scenario.commands is not None:
        expects = [s for s in script if isinstance(s, Expect)]
        assert len(scenario.commands) >= len(expects)
        for step, command in zip(expects, scenario.commands):
            text = command[:-2].decode("latin-1")
            assert text.startswith(step.text) if step.prefix else text == step.text
        assert transcript == scenario.commands


def test_scenario_by_path_and_by_name(tmp_path):
    own = tmp_path / "own.txt"
    own.write_text("# Mine.\n[server]\nreply 220 Mine.\n")
    assert load_scenario(own).description == "Mine."
    assert load_scenario("pasv-broken").name == load_scenario("pasv-broken.txt").name
