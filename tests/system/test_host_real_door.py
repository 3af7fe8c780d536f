"""The real door, zenko32.dll, inside the host: what a text caller sees first,
the busy message of a full session table, and the visit's lines in the host log."""

from host_harness import windows_path

CLEAR_SCREEN = "\x1b[2J\x1b[H"
DISPLAY_CODE_7 = "\x1b[0;37m"
BUSY = "Too many ZENKO users currently online, try again later"
DOOR_SESSIONS = 7


def enter(host, name):
    caller = host.call(name)
    caller.expect("ZENKO 1.5")
    return caller


def still_inside(caller, seconds=0.05):
    """The connection is still open: the door's server menu waits for a key."""
    caller.read_for(seconds)
    return not caller.closed


def test_banner_after_a_clear_screen_and_the_visit_in_the_log(start_host, door_build):
    host = start_host(door=door_build.real_door)
    caller = host.call("John Smith")
    # ClearScreen, then the expanded display code, then the banner line.
    caller.expect(CLEAR_SCREEN + DISPLAY_CODE_7 + "ZENKO 1.5")
    caller.expect("\r\n")
    host.wait_for_log("* ZENKO - start", node=1)
    host.wait_for_log("activity: Internet: FTP", node=1)

    caller.send("B")  # the server menu's Back key, when the menu is there
    assert "Goodbye, thank you for calling." in caller.wait_closed(timeout=20)
    host.wait_for_log("connection closed, node free", node=1)
    texts = host.log_texts(node=1)
    start, stop = texts.index("* ZENKO - start"), texts.index("* ZENKO - stop")
    assert texts.index(f"John Smith enters {door_build.title(host.door)}") < start < stop
    assert stop < texts.index("John Smith left the door")


def test_an_eighth_caller_gets_the_doors_busy_message(start_host, door_build):
    host = start_host(door=door_build.real_door)  # 8 nodes: one more than the door's sessions
    inside = [enter(host, f"Caller {n}") for n in range(1, DOOR_SESSIONS + 1)]
    assert still_inside(inside[0], seconds=0.5)

    eighth = host.call("Caller 8")
    seen = eighth.wait_closed(timeout=20)
    assert BUSY + "\r\n" in seen
    assert "ZENKO 1.5" not in seen
    texts = host.log_texts(node=8)
    assert texts.index("* ZENKO - start") < texts.index(BUSY) < texts.index("* ZENKO - stop")
    assert all(still_inside(caller) for caller in inside)

    # Those inside leave by hanging up; each visit still ends in the log.
    for caller in inside:
        caller.hang_up()
    for node in range(1, DOOR_SESSIONS + 1):
        host.wait_for_log("* ZENKO - stop", node=node, timeout=20)


def test_a_missing_transfer_folder_ends_the_visit(start_host, door_build, zenko_ini, tmp_path):
    zenko_ini({"Folder": windows_path(tmp_path / "no-such-folder")})
    host = start_host(door=door_build.real_door)
    caller = enter(host, "John Smith")
    caller.expect("local configuration error\r\n")
    assert "Goodbye, thank you for calling." in caller.wait_closed()
    texts = host.log_texts(node=1)
    assert "Transfer Folder does not exist" in texts
    assert texts.index("Transfer Folder does not exist") < texts.index("* ZENKO - stop")
