"""Callers side by side on one host thread: the node limit, callers who hang up
while the door waits for them, and callers who wait without holding up the
others."""

import pytest

from host_harness import dialer, windows_path

PROMPT = "testdoor> "
BUSY = "All nodes are busy, please try again later.\r\n"


def enter(host, name):
    caller = host.call(name)
    caller.expect(PROMPT)
    return caller


def ask(caller, key, *answers):
    caller.send(key)
    for answer in answers:
        caller.expect("? ")
        caller.send_line(answer)
    seen = caller.expect(">>")
    caller.expect(PROMPT)
    return seen


@pytest.mark.parametrize("args, nodes", [([], 8), (["--nodes", "3"], 3)], ids=["default", "three"])
def test_nodes_callers_inside_at_once_and_the_next_turned_away(start_host, door_build, args, nodes):
    host = start_host(args=args)
    callers = [enter(host, f"Caller {n}") for n in range(1, nodes + 1)]
    for n in range(1, nodes + 1):
        host.wait_for_log(f"Caller {n} enters {door_build.title(host.door)}", node=n)

    extra = host.call()
    assert extra.wait_closed() == BUSY
    host.wait_for_log(f"all {nodes} nodes busy: caller from 127.0.0.1:")
    # The nodes are the graphical terminals' too: the link's end message says so.
    terminal = host.terminal()
    assert terminal.expect_end() == BUSY.rstrip()
    terminal.wait_closed()
    host.wait_for_log(f"all {nodes} nodes busy: graphical terminal from 127.0.0.1:")

    # Everyone inside is still served, the last first.
    for caller in reversed(callers):
        assert "<<gone:N>>" in ask(caller, "X")

    # One leaves; the node is free for the next caller.
    callers[1].send("Q")
    assert "Goodbye, thank you for calling." in callers[1].wait_closed()
    host.wait_for_log("connection closed, node free", node=2)
    again = enter(host, "Late Comer")
    host.wait_for_log("Late Comer enters", node=2)
    assert "<<gone:N>>" in ask(again, "X")


@pytest.mark.parametrize("key, answers, waiting_for, logged", [
    ("L", ["5"], "line? ", "testdoor: line |0 gone=Y"),
    ("K", [], "K\r\n", "testdoor: key empty gone=Y"),
    ("P", [], "Press any key to continue", "testdoor: paused  gone=Y"),
    ("Y", [], "Y\r\n", "testdoor: yesno empty gone=Y"),
    ("M", ["AB"], "AB\r\n", "testdoor: menukey empty gone=Y"),
    ("W", [], "W\r\n", "testdoor: yielded gone gone=Y"),
    ("D", [dialer(4, 0)], " 4 0\r\n", f'DialUp "{dialer(4, 0)}": caller gone while it ran'),
], ids=["GetLine", "GetKey", "Pause", "AskYesNo", "GetMenuKey", "Yield", "RunDialUp"])
def test_hang_up_while_the_door_waits(start_host, key, answers, waiting_for, logged):
    host = start_host()
    caller = enter(host, "John Smith")
    caller.send(key)
    for answer in answers:
        caller.expect("? ")
        caller.send_line(answer)
    caller.expect(waiting_for)
    caller.hang_up()

    host.wait_for_log(logged, node=1)
    host.wait_for_log("testdoor - stop", node=1)
    host.wait_for_log("John Smith left the door", node=1)
    host.wait_for_log("connection closed, node free", node=1)
    # The node serves the next caller.
    assert "<<gone:N>>" in ask(enter(host, "Next One"), "X")


def test_hang_up_at_the_name_prompt(start_host):
    host = start_host()
    caller = host.call()
    caller.expect("Name: ")
    caller.send("Jo")
    caller.hang_up()
    host.wait_for_log("connection closed, node free", node=1)
    assert not any("enters" in text for text in host.log_texts(node=1))


def test_callers_waiting_do_not_hold_up_another(start_host):
    host = start_host()
    yielding = enter(host, "Yield Loop")   # the door yields in a loop for it
    in_menu = enter(host, "Menu Sitter")   # waits in GetMenuKey
    dialing = enter(host, "Dial Up")       # waits for a dial-up command
    served = enter(host, "Served Caller")

    yielding.send("W")
    yielding.expect("W\r\n")
    dialing.send("D")
    dialing.expect("? ")
    dialing.send_line(dialer(2, 0))

    for _ in range(3):
        assert "<<line:abc|3>>" in ask(served, "L", "10", "abc")
        served.send("M")
        served.expect("? ")
        served.send_line("AB")
        served.send("b")
        assert "<<menukey:B>>" in served.expect(">>")
        served.expect(PROMPT)

    host.wait_for_log(f'DialUp "{dialer(2, 0)}" ended with exit status 0', node=3)
    dialing.expect(PROMPT)
    yielding.send("k")
    assert "<<yielded:107 after" in yielding.expect(">>")
    assert "<<gone:N>>" in ask(in_menu, "X")


def test_a_caller_who_does_not_read_holds_up_nobody(start_host, tmp_path):
    # Much more than the host's output queue and the socket buffers hold: the
    # visit that shows it must wait for its caller, and only that visit. The
    # file comes whole, not a page at a time, so that it is the output that waits.
    text = tmp_path / "text"
    text.mkdir()
    lines = [f"line {n:06d}" for n in range(400000)]
    (text / "BIG.TXT").write_bytes(("\n".join(lines) + "\n").encode())
    host = start_host(args=["--text", windows_path(text), "--paging", "off"])

    slow = host.call("Slow Reader", receive_buffer=4096)
    slow.expect(PROMPT)
    other = enter(host, "Quick Caller")
    slow.send("F")
    slow.expect("? ")
    slow.send_line("BIG.TXT")
    # The slow caller reads nothing now; the other is served throughout.
    for n in range(5):
        assert f"<<line:x{n}|2>>" in ask(other, "L", "5", f"x{n}")

    seen = slow.expect("<<shown:BIG.TXT>>", timeout=120)
    assert seen.endswith("\r\n".join(lines) + "\r\n<<shown:BIG.TXT>>")


def test_a_caller_who_leaves_the_host_waiting_is_warned_and_then_let_go(start_host):
    host = start_host(args=["--idle-limit", "4"])
    sitter = enter(host, "Idle Sitter")    # the door waits at its menu for a key
    woken = enter(host, "Woken Caller")    # presses one after the warning
    warning = "No key for a while: the call ends in 2 seconds unless you press one."

    woken.expect(warning)
    assert "<<gone:N>>" in ask(woken, "X")
    assert warning in sitter.expect(warning)
    assert "No key for 4 seconds: the call ends. Goodbye." in sitter.wait_closed()
    host.wait_for_log("idle for 2 seconds: warned", node=1)
    host.wait_for_log("idle for 4 seconds: the call ends", node=1)
    host.wait_for_log("testdoor - stop", node=1)  # the door ends as for a hang-up
    host.wait_for_log("Idle Sitter left the door", node=1)
    host.wait_for_log("connection closed, node free", node=1)
    # The key began a fresh count: a second warning, and the call still there.
    woken.expect(warning)
    host.wait_for_log("idle for 2 seconds: warned", node=2, count=2)
    assert "<<gone:N>>" in ask(woken, "X")
