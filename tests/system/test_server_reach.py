"""Where a caller may make the door connect, through the host and the real door:
with the door's true defaults (no ReachNetworks) 127.0.0.1 is refused, and so is
a name that leads there, and with ReachPorts a port outside it; the caller is
told in one line, the host log keeps it, and a listener on the refused address
sees no connection at all. Then the visit goes on to a server that may be
reached."""

import re
import socket

import pytest

from ftp_servers import ftp_tree, start_ftp_server  # noqa: F401 (fixtures)
from gui_terminal import CONNECT, STATUS
from gui_visit import gui_door  # noqa: F401
from host_harness import LOCALHOST
from text_visit import (BANNER, CLEAR_SCREEN, PAUSE_PROMPT, SERVER_TIMEOUT,  # noqa: F401
                        text_door)


@pytest.fixture
def listener():
    """A listening socket on 127.0.0.1; connections() says how many came."""
    sock = socket.socket()
    sock.bind((LOCALHOST, 0))
    sock.listen(8)
    sock.setblocking(False)

    class Listener:
        port = sock.getsockname()[1]

        @staticmethod
        def connections():
            count = 0
            while True:
                try:
                    sock.accept()[0].close()
                except BlockingIOError:
                    return count
                count += 1

    yield Listener
    sock.close()


# The settings (GOOD stands for the port of a server that may be reached), the
# name the caller types for the listener, the line that refuses it (PORT for its
# port), and what the host log adds.
REFUSALS = [
    ("default", {"ReachNetworks": None}, "127.0.0.1",
     "Error: 127.0.0.1 is not a server callers may reach", ""),
    ("port", {"ReachPorts": "21 GOOD"}, "127.0.0.1",
     "Error: 127.0.0.1:PORT is not a server callers may reach", ""),
    # A name is looked up by Wine's real resolver; its address is refused.
    ("name", {"ReachNetworks": None}, "localhost",
     "Error: localhost is not a server callers may reach", " (127.0.0.1)"),
]


@pytest.mark.parametrize("settings, name, line, logged", [r[1:] for r in REFUSALS],
                         ids=[r[0] for r in REFUSALS])
def test_a_refused_server_is_one_line_and_never_dialled(text_door, start_ftp_server, listener,
                                                        settings, name, line, logged):
    good = start_ftp_server("pyftpdlib")
    settings = {key: value and value.replace("GOOD", str(good.port))
                for key, value in settings.items()}
    line = line.replace("PORT", str(listener.port))
    door = text_door(**settings)
    visit = door.visit()
    visit.connect(f"{name}:{listener.port}")
    seen = visit.expect(PAUSE_PROMPT, timeout=SERVER_TIMEOUT)
    # The banner, the refusal and the Pause: no "connecting", no second word
    # (a name is looked up first, and says so).
    looking = r"looking up host name\r\n" if logged else ""
    assert re.fullmatch(re.escape(CLEAR_SCREEN) + r"\x1b\[[0-9;]*m" + BANNER + r"[^\r\n]*\r\n\r\n"
                        + looking + re.escape(line) + r"\r\n" + PAUSE_PROMPT, seen), seen
    assert line + logged in door.host.log_texts(node=1)
    assert listener.connections() == 0
    visit.caller.send(" ")
    visit.expect(CLEAR_SCREEN)
    visit.server_menu()

    # The visit goes on: the server on a port ReachPorts lists is reached, and
    # with 127.0.0.1 refused it is refused as well.
    if "ReachNetworks" in settings:
        visit.connect(f"127.0.0.1:{good.port}")
        assert "Error: 127.0.0.1 is not a server callers may reach" in visit.expect(
            PAUSE_PROMPT, timeout=SERVER_TIMEOUT)
        visit.caller.send(" ")
        visit.expect(CLEAR_SCREEN)
        visit.server_menu()
    else:
        assert visit.enter_server(f"127.0.0.1:{good.port}").directory == "/"
        visit.back_to_server_menu()
    visit.leave()
    assert listener.connections() == 0


def test_a_graphical_terminal_gets_the_refusal_as_a_status_line(gui_door, start_ftp_server,
                                                                listener):
    door = gui_door(ReachNetworks=None)
    session = door.session()
    session.terminal.send_frame(CONNECT, f"127.0.0.1:{listener.port}")
    line = "Error: 127.0.0.1 is not a server callers may reach"
    session.terminal.expect_frame(STATUS, line, timeout=SERVER_TIMEOUT)
    door.host.wait_for_log(line, node=1)
    assert listener.connections() == 0
    session.close(connected=False)
