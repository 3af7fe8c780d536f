"""A real session as a person sees it: telnet in a tmux pane, keys typed with
send-keys, and the screen read back with capture-pane. What is checked is the
screen itself after the terminal has carried out every cursor movement: the
aligned directory header with PleaseWait wiped, the listing in its place, the
byte counter redrawn in place as one number, the send offer."""

import re

from ftp_servers import (ftp_tree, ftp_tree_files, server_listing_bytes,  # noqa: F401 (fixtures)
                         start_ftp_server)
from make_sample import BINARY_PATH
from text_visit import TRANSFER_TIMEOUT, text_door, tmux  # noqa: F401

BANNER_ROW = "ZENKO 1.5 - anonymous FTP for callers of the BBS"


def listing_rows(server, directory):
    return server_listing_bytes(server, directory).decode("latin-1").splitlines()


def last_row(rows):
    filled = [row for row in rows if row]
    return filled[-1] if filled else ""


def at_menu(rows):
    """The screen ends in a menu that waits for a key."""
    return last_row(rows) == "  Your choice:"


def at_prompt(prompt):
    """The screen ends in prompt, waiting for an answer."""
    return lambda rows: last_row(rows) == prompt.rstrip()


def directory_screen(rows, directory):
    return at_menu(rows) and f"Directory: {directory}" in rows


def test_a_session_on_the_screen(text_door, start_ftp_server, ftp_tree_files, tmux):
    server = start_ftp_server("vsftpd")
    door = text_door(args=["--send", "outbox"])  # Debian's telnet has no ZMODEM
    pane = tmux(f"telnet 127.0.0.1 {door.host.port}")

    pane.wait_for(at_prompt("Name: "))
    pane.type("John Smith")
    pane.press("Enter")
    rows = pane.wait_for(at_menu)
    assert rows[0] == BANNER_ROW  # the screen was cleared before the banner
    assert "    E   Enter the name of an FTP server and connect" in rows

    pane.type("E")
    pane.wait_for(at_prompt("Server: "))
    pane.type(f"127.0.0.1:{server.port}")
    pane.press("Enter")
    rows = pane.wait_for("Press any key to continue")
    assert rows[:10] == [BANNER_ROW, "", "connecting", "connected to 127.0.0.1",
                         "220 (vsFTPd 3.0.3)", "USER anonymous",
                         "331 Please specify the password.", "PASS *****",
                         "230 Login successful.", "Press any key to continue"]

    pane.press("Space")
    rows = pane.wait_for(lambda rows: directory_screen(rows, "/"))
    listing = listing_rows(server, "/")
    # The header's two values line up; the listing starts where PleaseWait was,
    # which is wiped.
    assert rows[:4] == [BANNER_ROW, "", "Server:    127.0.0.1", "Directory: /"]
    assert rows[4:4 + len(listing)] == listing
    assert not any("please wait" in row for row in rows)

    pane.type("C")
    pane.wait_for(at_prompt("Directory: "))
    pane.type("pub/software")
    pane.press("Enter")
    rows = pane.wait_for(lambda rows: directory_screen(rows, "/pub/software"))
    assert rows[4:6] == listing_rows(server, "/pub/software")

    pane.type("D")
    pane.wait_for(at_prompt("Name: "))
    pane.type("demo-data.bin")
    pane.press("Enter")
    rows = pane.wait_for("(Y/N)?", timeout=TRANSFER_TIMEOUT)
    at = rows.index("Local Name: demo-dat.bin - <ctrl-c> = cancel")
    # One number on the counter's row: every redraw overwrote the one before.
    counter, done, empty, offer = rows[at + 1:at + 5]
    assert re.fullmatch(r"\d+", counter), rows
    assert 0 < int(counter) <= len(ftp_tree_files[BINARY_PATH])
    assert (done, empty, offer) == ("done", "", "  Send this file to you now (Y/N)?")

    pane.type("Y")
    rows = pane.wait_for(lambda rows: at_menu(rows) and "File sent to you: demo-dat.bin" in rows)
    # The answer stands after the question, on its line.
    assert rows[at + 4:at + 7] == ["  Send this file to you now (Y/N)? Yes", "",
                                   "File sent to you: demo-dat.bin"]
    binary = ftp_tree_files[BINARY_PATH]
    assert door.outbox_file("John_Smith", "demo-dat.bin").read_bytes() == binary

    # Back: the QUIT line is cleared at once by the banner and the server menu.
    pane.type("B")
    rows = pane.wait_for(lambda rows: at_menu(rows) and "    B   Back to the BBS" in rows)
    assert rows[0] == BANNER_ROW and not any("QUIT" in row for row in rows)

    pane.type("B")
    rows = pane.wait_finished()
    assert "Goodbye, thank you for calling." in rows
    assert "Connection closed by foreign host." in rows
