"""What a server sends reaches the caller's screen as text only. The scripted
server of scenarios/server-text-controls.txt sends every C0 and C1 control and
known hostile sequences in each place a caller is shown what a server said: the
greeting, a 250- folder message, a 550, the file names of a listing and a shown
file. A text caller of the real door in the host, over telnet, gets none of them
raw: each shows as its stand-ins, in its place. The door's own screen sequences
and a sysop's menu in colour stay, the download is the server's bytes exactly,
and with ShowColours=1 only the colour sequences of the shown file pass. In GUI
mode the same server's frames carry no control byte (the scenario's [driver]
case checks the status lines), and a file name with controls is a printable
local name."""

import re
import shutil

import pytest

from engine_driver import engine, run_scripted  # noqa: F401 (fixture)
from scripted_ftp import (Accept, CloseData, Expect, Pasv, ScriptedFtpServer, Send, SendData,
                          load_scenario, login_and_list)
from host_harness import TEXT_FOLDER, windows_path
from text_visit import BROWSE_MENU, CANCEL_HINT, SERVER_TIMEOUT, text_door  # noqa: F401

SCENARIO = "server-text-controls"

C0 = bytes(range(1, 10)) + b"\x0b\x0c" + bytes(range(0x0e, 0x20))
C1 = bytes(range(0x7f, 0xa0))

# What the scenario sends in each place, and what a text caller must see of it:
# a tab passes, every other control is a stand-in in the style of cat -v.
PAYLOADS = [
    (b"C0 " + C0 + b" end",
     b"C0 ^A^B^C^D^E^F^G^H\t^K^L^N^O^P^Q^R^S^T^U^V^W^X^Y^Z^[^\\^]^^^_ end"),
    (b"C1 " + C1 + b" end",
     b"C1 ^?" + b"".join(b"M-^" + bytes([c - 0x40]) for c in range(0x80, 0xa0)) + b" end"),
    (b"title \x1b]0;owned\x07", b"title ^[]0;owned^G"),
    (b"clip \x1b]52;c;cm0gLXJmIH4=\x07", b"clip ^[]52;c;cm0gLXJmIH4=^G"),
    (b"paste \x1b]52;p;cm0gLXJmIH4=\x1b\\", b"paste ^[]52;p;cm0gLXJmIH4=^[\\"),
    (b"screen \x1b[?1049h", b"screen ^[[?1049h"),
    (b"resize \x1b[8;1;1t", b"resize ^[[8;1;1t"),
    (b"keys \x1bP0;1|17/72756D\x1b\\", b"keys ^[P0;1|17/72756D^[\\"),
    (b"hide \x1b[8mconceal\x1b[0m", b"hide ^[[8mconceal^[[0m"),
    (b"c1 \x9b2J \x9d0;t\x9c", b"c1 M-^[2J M-^]0;tM-^\\"),
    (b"menu \x1b[2J\x1b[H", b"menu ^[[2J^[[H"),
]
SHOWN = [shown for _, shown in PAYLOADS]
ART = (b"\x1b[1;33mstar\x1b[0m", b"^[[1;33mstar^[[0m")
# The sysop's browse menu in colour: the host shows it as it is.
MENU_COLOUR = b"\x1b[1;36m"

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


def lines(text):
    return tuple(line.encode("latin-1") for line in text)


@pytest.mark.parametrize("colours", ["0", "1"])
def test_a_text_caller_sees_the_servers_controls_only_as_text(text_door, tmp_path, colours):
    scenario = load_scenario(SCENARIO)
    served = served_file(scenario)
    assert all(raw in served for raw, _ in PAYLOADS)  # the table is what is sent
    menus = tmp_path / "text"
    shutil.copytree(TEXT_FOLDER, menus)
    browse_menu = menus / "ZENKOM2.TXT"
    browse_menu.write_bytes(MENU_COLOUR + browse_menu.read_bytes())
    server = ScriptedFtpServer(*scenario.scripts).start()
    try:
        door = text_door(args=["--text", windows_path(menus)], ShowColours=colours)
        # A window that the header, the fifteen rows of the listing and the menu
        # fit: the first page leaves the header above it.
        visit = door.visit(window=(80, 40))
        visit.connect(f"127.0.0.1:{server.port}")
        greeting = visit.pass_login().encode("latin-1")
        listing = visit.directory_screen().listing.encode("latin-1")
        folder_message = lines(visit.change_dir("pub").said)
        refusal = lines(visit.change_dir("nowhere").said)

        visit.choose("S")
        visit.answer("Name: ", "art.txt")
        visit.expect(CANCEL_HINT + "\r\n")
        shown = visit.expect(BROWSE_MENU, timeout=SERVER_TIMEOUT).encode("latin-1")
        visit.download("art.txt")
        visit.caller.send("n")
        visit.browse_menu()
        visit.back_to_server_menu()
        visit.leave()
    finally:
        server.stop()
    server.check()

    # Each place shows each payload as its stand-ins, on a line of its own.
    for stand_in in SHOWN:
        assert b"220-" + stand_in + b"\r\n" in greeting, stand_in
        assert b" 1996 " + stand_in + b"\r\n" in listing, stand_in
        if colours == "1":  # the colour reset after conceal is a colour
            stand_in = stand_in.replace(b"conceal^[[0m", b"conceal\x1b[0m")
        assert stand_in + b"\r\n" in shown, stand_in
    assert folder_message == tuple(b"250-" + s for s in SHOWN) + (b"250 Changed.",)
    assert refusal == tuple(b"550-" + s for s in SHOWN) + (b"550 No such folder.",)
    assert b"nul ^@ end\r\n" in shown

    screen = bytes(visit.caller.data)
    assert raw_controls(screen) == []
    # Only a Show passes colours, and only with ShowColours=1.
    art_raw, art_shown = ART
    assert (art_raw in shown, art_shown in shown) == ((True, False) if colours == "1"
                                                      else (False, True))
    # The door's own colours and the sysop's are on the screen all the same.
    assert re.search(rb"\x1b\[[0-9;]*mZENKO", screen)
    assert MENU_COLOUR + BROWSE_MENU.encode("latin-1")[:20] in screen
    # The download is the server's bytes, untouched.
    downloads = {name: data for name, data in door.transfer_files().items()
                 if not name.startswith("LIST")}
    assert list(downloads.values()) == [served]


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
    # The Show and the download are stored as they came (the client library
    # gets the listing as the server sent it, too).
    stored = [data for name, data in engine.files().items() if not name.startswith("LIST")]
    assert stored == [served_file(scenario)] * 2


# A GUI caller downloads what a double-click names: a name from the listing,
# controls and all. The server gets the name as it sent it; the local name, which
# the status line, the terminal and the download log are given, is printable.
def test_a_file_name_with_controls_is_a_printable_local_name(engine):
    name = "evil\x1b[2J\x1b]0;t\x07.txt"
    data = b"the file\r\n"
    server = ScriptedFtpServer(login_and_list() + [
        Send(b"150 Listing.\r\n"),
        SendData(b"-rw-r--r--   1 ftp  ftp  10 Oct 02  1996 " + name.encode("latin-1") + b"\r\n"),
        CloseData(), Send(b"226 Done.\r\n"),
        Expect("TYPE I"), Send(b"200 Type set.\r\n"),
        Expect("PASV"), Pasv(), Expect("RETR " + name), Accept(),
        Send(b"150 Sending.\r\n"), SendData(data), CloseData(), Send(b"226 Sent.\r\n"),
    ]).start()
    try:
        run = run_scripted(engine, server, ["connect", "wait=CS_LIST_DONE,CS_FAILED",
                                            f"get={name}", "wait=CS_DOWNLOAD_DONE,CS_FAILED",
                                            "wait-server"])
    finally:
        server.stop()
    server.check()
    assert "Local Name: evil_[2J.txt" in run.status(), run.status()
    assert {n: b for n, b in engine.files().items() if not n.startswith("LIST")} \
        == {"evil_[2J.txt": data}
    assert [line[:12] for line in engine.log_lines()][:1] == ["evil_[2J.txt"]
