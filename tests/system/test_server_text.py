"""What a server sends reaches a text caller's screen as text only: the scripted
server of scenarios/server-text-controls.txt sends every C0 and C1 control and
known hostile sequences in a greeting, a login reply, a PWD, a listing line's
file name, a 250- folder message, a 550 and a shown file, to a caller of the
real door in the host over telnet. None of them reaches the screen raw; each
shows as its stand-ins. The door's own screen sequences stay, the download is
the server's bytes exactly, and with ShowColours=1 only the colour sequences of
the shown file pass. (The same server in GUI mode is the scenario's [driver]
case; below, every frame of it is checked for control bytes too.)"""

import re

import pytest

from engine_driver import engine, run_scripted  # noqa: F401 (fixture)
from scripted_ftp import ScriptedFtpServer, SendData, load_scenario
from text_visit import BROWSE_MENU, CANCEL_HINT, SERVER_TIMEOUT, text_door  # noqa: F401

SCENARIO = "server-text-controls"

# Each hostile sequence as the server sends it, and as the caller must see it.
HOSTILE = [
    (b"\x1b]0;owned\x07", b"^[]0;owned^G"),                                # window title
    (b"\x1b]52;c;cm0gLXJmIH4=\x07", b"^[]52;c;cm0gLXJmIH4=^G"),            # clipboard
    (b"evil\x1b[?1049halt.txt", b"evil^[[?1049halt.txt"),                  # other screen
    (b"\x1bP0;1|17/72756D\x1b\\keys", b"^[P0;1|17/72756D^[\\keys"),        # key redefinition
    (b"\x1b[8mconceal", b"^[[8mconceal"),                                  # hidden text
    (b"\x9b2J c1 \x9d0;t\x9c", b"M-^[2J c1 M-^]0;tM-^\\"),                 # C1 controls
    (b"\x1b[2J\x1b[Hfake menu", b"^[[2J^[[Hfake menu"),                    # a fake menu
    (b"C0 " + bytes(range(1, 9)) + b"\t\x0b\x0c" + bytes(range(0x0e, 0x20)) + b" end",
     b"C0 ^A^B^C^D^E^F^G^H\t^K^L^N^O^P^Q^R^S^T^U^V^W^X^Y^Z^[^\\^]^^^_ end"),
    (b"C1 " + bytes(range(0x7f, 0xa0)) + b" end",
     b"C1 ^?" + b"".join(b"M-^" + bytes([c - 0x40]) for c in range(0x80, 0xa0)) + b" end"),
    (b"\x00\x01\x7f\x9f bytes", b"^@^A^?M-^_ bytes"),                      # in the file
]
ART = (b"\x1b[1;33mstar\x1b[0m", b"^[[1;33mstar^[[0m")

# The door's and the host's own screen sequences: colours, the cleared screen,
# the line blanked after a Pause, the counter's cursor moves.
OWN_SEQUENCES = re.compile(rb"\x1b\[[0-9;]*[mJHKD]")


def raw_controls(screen):
    """The control bytes on the screen that are none of the door's own."""
    rest = OWN_SEQUENCES.sub(b"", screen)
    return sorted({c for c in rest
                   if (c < 0x20 and c not in b"\t\r\n") or 0x7f <= c < 0xa0})


def served_file(scenario):
    return next(step.data for step in scenario.scripts[0] if isinstance(step, SendData)
                and step.data.startswith(b"art "))


@pytest.mark.parametrize("colours", ["0", "1"])
def test_a_text_caller_sees_the_servers_controls_only_as_text(text_door, colours):
    scenario = load_scenario(SCENARIO)
    server = ScriptedFtpServer(*scenario.scripts).start()
    try:
        door = text_door(ShowColours=colours)
        visit = door.visit()
        visit.connect(f"127.0.0.1:{server.port}")
        visit.pass_login()
        assert b"evil^[[?1049halt.txt" in visit.directory_screen().listing.encode("latin-1")
        assert visit.change_dir("pub").said == ("250-^[[2J^[[Hfake menu",
                                                "250-^[P0;1|17/72756D^[\\keys", "250 Changed.")
        assert visit.change_dir("nowhere").said == ("550 M-^[2J c1 M-^]0;tM-^\\ no such folder",)

        visit.choose("S")
        visit.answer("Name: ", "art.txt")
        visit.expect(CANCEL_HINT + "\r\n")
        shown = visit.expect(BROWSE_MENU, timeout=SERVER_TIMEOUT).encode("latin-1")
        assert b"fake menu" in shown
        visit.download("art.txt")
        visit.caller.send("n")
        visit.browse_menu()
        visit.back_to_server_menu()
        visit.leave()
    finally:
        server.stop()
    server.check()

    screen = bytes(visit.caller.data)
    assert raw_controls(screen) == []
    for raw, stand_in in HOSTILE:
        assert raw not in screen, raw
        assert stand_in in screen, stand_in
    # Only a Show passes colours, and only with ShowColours=1.
    art_raw, art_shown = ART
    assert (art_raw in shown, art_shown in shown) == ((True, False) if colours == "1"
                                                      else (False, True))
    # The door's own colours are on the screen all the same (its banner).
    assert re.search(rb"\x1b\[[0-9;]*mZENKO", screen)
    # The download is the server's bytes, untouched.
    downloads = {name: data for name, data in door.transfer_files().items()
                 if not name.startswith("LIST")}
    assert list(downloads.values()) == [served_file(scenario)]


def test_gui_frames_carry_no_control_bytes(engine):
    scenario = load_scenario(SCENARIO)
    server = ScriptedFtpServer(*scenario.scripts).start()
    try:
        run = run_scripted(engine, server, scenario.driver, settings=scenario.settings)
    finally:
        server.stop()
    server.check()
    frames = run.frames()
    assert frames, run
    for kind, payload in frames:
        text = payload.encode("latin-1")
        # A command's status line ends in the CR LF it went out with.
        if kind == "1200202" and text.endswith(b"\r\n"):
            text = text[:-2]
        assert not any(c < 0x20 or 0x7f <= c < 0xa0 for c in text), (kind, payload)
    assert run.payloads("1200204") == ["/^[]52;c;cm0gLXJmIH4=^Gclip", "/pub", "/pub"]
